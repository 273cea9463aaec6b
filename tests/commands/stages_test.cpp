// The confirmation stages of picked commands: the axis by three points, the
// curve choice, the split, curve creation and the process lists.
#include "panel_fixture.h"

#include <QListWidget>
#include <QTableWidget>
#include <functional>

#include "forms/side_forms.h"
#include "cad_io/curve_commands.h"
#include "commands/panel_correction.h"
#include "commands/panel_process.h"
#include "correction/asociar.h"
#include "correction/correction_menus.h"
#include "correction/state.h"
#include "geometry/records.h"
#include "geometry/registration.h"
#include "geometry/chaining.h"
#include "geometry/model.h"
#include "geometry/segments.h"
#include "machining/state.h"
#include "view/projection.h"

namespace {

TEST_F(PanelTest, AnAxisWithPointsMissingStaysArmed) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  arm(11, 17);  // 197
  ASSERT_EQ(c.pending_command, 197);
  EXPECT_EQ(shown(), (std::set<int>{13, 14, 15, 16, 17}));
  click(14);
  EXPECT_EQ(geometry::model().axis_point_step, 2);
  click(16);  // two points missing
  EXPECT_EQ(boxes_with(4516), 1u);
  EXPECT_EQ(c.pending_command, 197);
  EXPECT_EQ(c.command_panel_active, 1);
  EXPECT_EQ(caption(13), text_of(4439));
  click(17);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.menu_page, 11);
}

TEST_F(PanelTest, CurveStepsWalkFromThePickedCurveAndCancelKeepsTheCurrentCurve) {
  ASSERT_TRUE(started);
  auto& s = frame::state();
  auto& c = commands::state();
  auto& g = geometry::model();
  for (int i = 0; i < 5; ++i) add_curve({{{double(i), 0, 0}, {1, 1, 0}}});
  s.int_settings[frame::kRegisteredCurveCount] = 5;
  s.int_settings[frame::kCurrentCurve] = 1;
  g.geometry_loaded = 1;
  g.curve_table.at(4, 3) = 0;  // hidden
  arm(8, 7);                   // 133, explode
  ASSERT_EQ(c.pending_command, 133);
  c.picked_curve = 2;
  click(16);
  EXPECT_EQ(c.picked_curve, 4);  // passes over the hidden curve 3
  EXPECT_EQ(s.int_settings[frame::kCurrentCurve], 1);
  click(15);
  EXPECT_EQ(c.picked_curve, 2);
  click(13);
  EXPECT_EQ(c.hide_chained_curves, 0);
  EXPECT_EQ(caption(13), text_of(3419));
  c.minimisation_curve = 5;  // from an old 51
  click(14);
  EXPECT_EQ(s.int_settings[frame::kCurrentCurve], 1);
  EXPECT_EQ(c.menu_page, 8);
  // Under 51 the current curve itself moves.
  arm(3, 15);
  s.int_settings[frame::kCurrentCurve] = -2;
  click(16);
  EXPECT_EQ(s.int_settings[frame::kCurrentCurve], -4);
  click(14);
  EXPECT_EQ(s.int_settings[frame::kCurrentCurve], 1);  // the curve of the arming
}

// Each confirming button of a stage says what its press does: a caption of
// the cancelling kind exactly on the button that leaves no result.
TEST_F(PanelTest, TheConfirmButtonsSayWhatTheirPressDoes) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& s = frame::state();
  auto& g = geometry::model();
  g.geometry_loaded = 1;
  const int first = add_curve({{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 1, 0}}});
  const int second = add_curve({{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}});
  const std::set<QString> cancelling = {QStringLiteral("Anular"), QStringLiteral("Cancelar"),
                                        QStringLiteral("Abandonar")};
  struct Stage {
    const char* name;
    std::function<void()> arm;
    std::function<bool()> result;  // what the accepting button leaves behind
    std::vector<int> buttons;       // the buttons that end the stage
  };
  int count = 0;
  const Stage stages[] = {
      {"51, current curve",
       [&] {
         s.int_settings[frame::kCurrentCurve] = first;
         arm(3, 15);
         s.int_settings[frame::kCurrentCurve] = second;
       },
       [&] { return s.int_settings[frame::kCurrentCurve] == second; }, {14, 17}},
      {"133, explode", [&] { count = g.curve_count; arm(8, 7); c.picked_curve = first; },
       [&] { return g.curve_count > count; }, {14, 17}},
      {"31, create", [&] {
         count = g.curve_count;
         arm(2, 13);
         g.picked_points.assign(11, {});
         g.picked_points[1] = {0, 0, 0, 0};
         g.picked_points[2] = {0, 10, 5, 0};
         g.picked_points[3] = {0, 20, 0, 0};
         g.picked_point_count = 3;
         click(16);
       },
       [&] { return g.curve_count > count; }, {14, 17}},
      {"-140, split", [&] {
         count = g.curve_count;
         arm(8, 3);
         c.edited_curve = second;
         c.picked_curve_parameter = 0.5;
         s.int_settings[frame::kRegisteredCurveCount] = second;
       },
       [&] { return g.curve_count > count; }, {16, 17}},
  };
  for (const Stage& stage : stages) {
    for (int b : stage.buttons) {
      SCOPED_TRACE(std::string(stage.name) + ", button " + std::to_string(b));
      stage.arm();
      ASSERT_FALSE(forms::Vorlan().uno.at(b)->isHidden());
      const QString said = caption(b);
      click(b);
      EXPECT_EQ(stage.result(), !cancelling.count(said)) << said.toStdString();
      EXPECT_EQ(c.pending_command, 0);
      s.int_settings[frame::kRegisteredCurveCount] = 1;
    }
  }
  // The correction-point deletion selects, deselects, deletes or leaves.
  c = {};
  c.current_command = -134;
  c.arm_from_dos_bar = 1;
  click(0);
  ASSERT_EQ(shown(), (std::set<int>{13, 14, 16, 17}));
  EXPECT_EQ(caption(14), text_of(4513));
  EXPECT_EQ(caption(16), text_of(4514));
  EXPECT_EQ(caption(17), text_of(4515));
  EXPECT_TRUE(cancelling.count(caption(17)));
}

TEST_F(PanelTest, ExplodingACurveStoresEachSegment) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  const int n = add_curve({{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{1, 1, 0}, {1, 0, 0}}});
  arm(8, 7);
  c.picked_curve = n;
  click(17);
  EXPECT_EQ(geometry::model().curve_count, n + 3);
  EXPECT_EQ(c.menu_page, 8);
}

TEST_F(PanelTest, SplittingAtAHalfGivesTwoCurvesThatMeetThere) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& g = geometry::model();
  // x = 4s, y = 4s^2 over one segment.
  const int n = add_curve({{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}});
  arm(8, 3);
  ASSERT_EQ(c.pending_command, -140);
  c.edited_curve = n;
  c.picked_curve_parameter = 0.5;
  frame::state().int_settings[frame::kRegisteredCurveCount] = n;
  click(17);
  ASSERT_EQ(g.curve_count, n + 2);
  const auto first = geometry::read_segments(g.curve_table.at(10, n + 1));
  const auto second = geometry::read_segments(g.curve_table.at(10, n + 2));
  ASSERT_EQ(first.size(), 1u);
  auto at = [](const geometry::SegmentCoefficients& s, double u, int axis) {
    double v = 0, p = 1;
    for (const auto& k : s) v += k[size_t(axis)] * p, p *= u;
    return v;
  };
  EXPECT_NEAR(at(first[0], 1, 0), 2.0, 1e-12);
  EXPECT_NEAR(at(first[0], 1, 1), 1.0, 1e-12);
  EXPECT_NEAR(at(second[0], 0, 1), 1.0, 1e-12);
  EXPECT_NEAR(at(second[0], 1, 0), 4.0, 1e-12);
  EXPECT_NEAR(at(second[0], 0.5, 1), 4 * 0.75 * 0.75, 1e-12);
  EXPECT_EQ(g.curve_table.at(4, n), 0);  // the source is hidden
  EXPECT_EQ(c.menu_page, 8);
  // At the end point nothing is split.
  arm(8, 3);
  c.edited_curve = n;
  c.picked_curve_parameter = 1.0;
  click(17);
  EXPECT_EQ(boxes_with(3443), 1u);
  EXPECT_EQ(g.curve_count, n + 2);
}

TEST_F(PanelTest, ASplitPickedOnTheSurfaceCutsThePickedCurveAtThePickedPoint) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& g = geometry::model();
  // x = 400s, y = 400s^2 over one segment.
  const int n = add_curve({{{0, 0, 0}, {400, 0, 0}, {0, 400, 0}}});
  frame::state().int_settings[frame::kRegisteredCurveCount] = n;
  arm(8, 3);
  ASSERT_EQ(c.pending_command, -140);
  EXPECT_EQ(caption(16), text_of(4472));  // cancel reads as every cancel
  auto on_curve = [](double u) { return view::project(400 * u, 400 * u * u, 0); };
  click(13);
  const view::SurfacePoint curve_at = on_curve(0.8);
  click_on_surface(curve_at.x, curve_at.y);
  ASSERT_EQ(std::abs(c.edited_curve), n);
  click(14);
  // The point is taken on the curve itself, with no snap to the screen plane.
  const view::SurfacePoint point_at = on_curve(0.5);
  frame::state().snap_screen = 0;
  view::Picture1_MouseMove(0, 0, float(point_at.x), float(point_at.y));
  view::Picture1_MouseDown(1, 0, float(point_at.x), float(point_at.y));
  view::Picture1_MouseUp(1, 0, float(point_at.x), float(point_at.y));
  EXPECT_NEAR(c.picked_curve_parameter, 0.5, 1e-3);
  click(17);
  ASSERT_EQ(g.curve_count, n + 2);
  EXPECT_EQ(boxes_with(3443), 0u);
  const auto first = geometry::read_segments(g.curve_table.at(10, n + 1));
  ASSERT_EQ(first.size(), 1u);
  double x = 0, y = 0;
  for (const auto& k : first[0]) x += k[0], y += k[1];  // the end of the first piece
  EXPECT_NEAR(x, 200, 0.5);
  EXPECT_NEAR(y, 100, 0.5);
  EXPECT_EQ(c.edited_curve, 0);
  EXPECT_EQ(c.menu_page, 8);
}

TEST_F(PanelTest, ACurveCreatedAfterAHiddenSourceLeavesTheSourceHidden) {
  ASSERT_TRUE(started);
  auto& g = geometry::model();
  g.geometry_loaded = 1;
  g.curve_count_before_import = 0;
  const int shown_curve = add_curve({{{0, 0, 0}, {5, 0, 0}}});
  const int source = add_curve({{{0, 0, 0}, {0, 5, 0}}});
  geometry::render_geo();
  ASSERT_EQ(g.curve_table.at(4, source), 1);
  g.curve_table.at(4, source) = 0;  // as a smoothing or split accepted with the source hidden leaves it
  arm(2, 13);  // 31
  g.picked_points.assign(11, {});
  g.picked_points[1] = {0, 0, 0, 0};
  g.picked_points[2] = {0, 10, 5, 0};
  g.picked_points[3] = {0, 20, 0, 0};
  g.picked_point_count = 3;
  click(16);  // create
  ASSERT_EQ(g.curve_count, source + 1);
  click(17);  // accept
  EXPECT_EQ(g.curve_table.at(4, source), 0);
  EXPECT_EQ(g.curve_table.at(4, shown_curve), 1);
  EXPECT_EQ(g.curve_table.at(4, source + 1), 1);
  EXPECT_EQ(g.curve_count_before_import, 0);
}

TEST_F(PanelTest, LinesAfterACurveThroughPolesStillTakeTheirButton) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& g = geometry::model();
  const int before = g.curve_count;
  arm(2, 15);  // 33
  g.picked_points.assign(11, {});
  g.picked_points[1] = {0, 0, 0, 0};
  g.picked_points[2] = {0, 10, 5, 0};
  g.picked_points[3] = {0, 20, 0, 0};
  g.picked_point_count = 3;
  click(15);
  EXPECT_EQ(g.curve_count, before + 1);
  EXPECT_EQ(shown(), (std::set<int>{14, 16}));
  click(16);
  EXPECT_EQ(c.menu_page, 2);
  EXPECT_EQ(c.poles_curve_done, 0);
  // The curve by poles leaves the store refused (entry 20 at 0); the lines
  // need it granted again, as the fixture grants it.
  EXPECT_EQ(frame::state().int_settings[frame::kRegisteredCurveCount], 0);
  frame::state().int_settings[frame::kRegisteredCurveCount] = 1;
  arm(2, 8);  // 26
  g.picked_point_count = 3;
  click(15);
  EXPECT_GT(g.curve_count, before + 1);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(g.picked_point_count, 0);
}

TEST(ProcessLines, EachFieldHoldsExactlyOneNumber) {
  const struct {
    const char* field;
    bool ok;
    double value;
  } cases[] = {{"          ", true, 0}, {"  12.5    ", true, 12.5}, {"1 2.5     ", false, 0},
               {"12.5abc   ", false, 0}, {"-3        ", true, -3}, {"1,5       ", false, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.field);
    const auto v = commands::field_number(k.field);
    ASSERT_EQ(v.has_value(), k.ok);
    if (k.ok) {
      EXPECT_EQ(*v, k.value);
    }
  }
}

class ProcessTest : public PanelTest {
 protected:
  static std::string line(const std::string& name, const std::string& diameter, const std::string& allowance) {
    std::string l(73, ' ');
    l.replace(0, name.size(), name);
    l.replace(23, diameter.size(), diameter);
    l.replace(43, allowance.size(), allowance);
    return l;
  }
  // The catalogue: headers with their counts, then the operations.
  void catalogue(const std::vector<std::pair<std::string, std::vector<std::string>>>& processes, bool end_mark) {
    std::string bytes;
    auto rec = [&](int16_t count, const std::string& text) {
      std::string r(75, ' ');
      std::memcpy(r.data(), &count, 2);
      r.replace(2, std::min<size_t>(73, text.size()), text.substr(0, 73));
      bytes += r;
    };
    for (const auto& [name, ops] : processes) {
      rec(int16_t(ops.size()), name);
      for (const auto& op : ops) rec(0, op);
    }
    if (end_mark) rec(-1234, "");
    rt::files().close(91);
    rt::files().open_binary(91, "c:\\K_T_R\\data\\process.dat");
    rt::files().put_bytes(91, 1, bytes);
    rt::files().close(91);
  }
  void choose_operations(const std::vector<std::string>& ops) {
    QListWidget* l = forms::Vorlan().proceso;
    l->clear();
    for (const auto& op : ops) l->addItem(QString::fromStdString(op));
    machining::state().process_item_max = int(ops.size());
  }
};

TEST_F(ProcessTest, RunningAProcessWritesItsOperationsAndRefusesBadOrEmptyOnes) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  const std::string inner = frame::text(3412);
  const std::vector<std::string> ops = {line("Rough", "10", "0.5"), line("Finish " + inner, "6.5", "0.1"),
                                        line("Last", "  3  ", "0")};
  arm(4, 13);  // 67
  c.pending_command = 67;
  choose_operations(ops);
  click(16);
  EXPECT_EQ(c.second_confirm_armed, 1);
  EXPECT_EQ(shown(), (std::set<int>{14, 16}));
  click(16);
  EXPECT_EQ(lines("c:\\K_T_R\\temp\\operac.dat"),
            (std::vector<std::string>{"2", "10", "0.5", "-6.5", "0.1", "3", "0"}));
  EXPECT_EQ(c.job_operation_count, 3);
  EXPECT_EQ(c.job_from_process_list, 1);
  EXPECT_EQ(c.menu_page, 4);
  // "1 2.5" is no diameter: nothing is written, nothing runs.
  drive.remove("c:\\K_T_R\\temp\\operac.dat");
  arm(4, 13);
  c.pending_command = 67;
  choose_operations({line("Bad", "1 2.5", "0")});
  click(16);
  click(16);
  EXPECT_EQ(boxes_with(3422), 1u);
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\operac.dat"));
  EXPECT_EQ(c.pending_command, 67);
  // An empty process runs no job.
  choose_operations({});
  click(16);
  click(16);
  EXPECT_EQ(boxes_with(3543), 1u);
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\operac.dat"));
}

// A diameter that is a number but no tool is refused with a message of its
// own naming the process and the line; one that is no number as before.
TEST_F(ProcessTest, ADiameterThatIsNoToolIsRefusedNamingTheProcessAndLine) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  const std::string inner = frame::text(3412);
  const std::string no_tool = frame::text(8303) + " Pocket, " + frame::text(1512) + " 2";
  size_t not_numbers = 0, no_tools = 0;
  for (const std::string diameter : {"", "0", "-3", "0.0", "1e5", "1 2.5"}) {
    for (const std::string& mark : {std::string(), " " + inner}) {
      SCOPED_TRACE("'" + diameter + "'" + mark);
      arm(4, 13);  // 67
      c.pending_command = 67;
      forms::Vorlan().procesos->clear();
      forms::Vorlan().procesos->addItem(QStringLiteral("Pocket"));
      machining::state().chosen_process_index = 0;
      choose_operations({line("Good", "10", "0"), line("Bad" + mark, diameter, "0.5")});
      click(16);
      click(16);
      const bool number = diameter != "1e5" && diameter != "1 2.5";
      not_numbers += !number, no_tools += number;
      EXPECT_EQ(boxes_with(3422), not_numbers);
      size_t told = 0;
      for (const auto& r : drive.boxes().records()) told += r.text() == no_tool;
      EXPECT_EQ(told, no_tools);
      EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\operac.dat"));
      EXPECT_EQ(c.job_from_process_list, 0);
    }
  }
}

// Each process command opens with the catalogue's processes to choose
// from, and its lists stand in front of the drawing surface.
TEST_F(ProcessTest, EachCommandListsTheCatalogueInFrontOfTheDrawing) {
  ASSERT_TRUE(started);
  catalogue({{"First", {line("a", "1", "0")}}, {"Second", {}}}, true);
  forms::VorlanForm& v = forms::Vorlan();
  v.show();
  for (const int b : {1, 3, 5, 13}) {  // 55, 57, 59, 67
    SCOPED_TRACE(b);
    arm(4, b);
    ASSERT_EQ(v.procesos->count(), 2);
    EXPECT_EQ(v.procesos->item(0)->text().trimmed(), QStringLiteral("First"));
    EXPECT_EQ(v.procesos->item(1)->text().trimmed(), QStringLiteral("Second"));
    for (QWidget* list : {static_cast<QWidget*>(v.procesos), static_cast<QWidget*>(v.proceso)}) {
      const QPoint centre = list->mapTo(&v, list->rect().center());
      QWidget* top = v.childAt(centre);
      EXPECT_TRUE(top == list || list->isAncestorOf(top)) << list->objectName().toStdString();
    }
    // The buttons its confirmation answers are there to press, each
    // captioned by what it does; the closing one closes the lists.
    struct Row {
      int button, expect_close;
      std::set<int> shown;
      int text_a, text_b;  // captions of the shown confirm buttons, in order
    };
    const Row row = b == 13 ? Row{13, 14, {14, 16}, 3410, 3411}
                  : b == 5  ? Row{5, 16, {14, 16}, 3438, 3410}
                            : Row{b, 15, {}, 3410, 0};
    if (row.text_b == 0) {
      // The page's own buttons stay beside it.
      const std::set<int> now = shown();
      EXPECT_TRUE(now.count(15) && now.count(1) && now.count(13));
      EXPECT_FALSE(now.count(14) || now.count(16) || now.count(17));
      EXPECT_EQ(caption(15), text_of(row.text_a));
    } else {
      EXPECT_EQ(shown(), row.shown);
      EXPECT_EQ(caption(14), text_of(row.text_a));
      EXPECT_EQ(caption(16), text_of(row.text_b));
    }
    click(row.expect_close);
    EXPECT_TRUE(v.procesos->isHidden());
    EXPECT_EQ(commands::state().pending_command, 0);
  }
}

// Lines edited under "Editar proceso" are what "Ejecutar proceso" shows and
// runs, also when their process is chosen again; another process comes from
// the catalogue, and loading the process to edit it anew drops the edits.
TEST_F(ProcessTest, AnEditedProcessIsWhatTheJobRuns) {
  ASSERT_TRUE(started);
  catalogue({{"First", {line("DESBASTE", "10", "0.5"), line("ACABADO", "4", "0.1")}}, {"Second", {line("x", "2", "0")}}},
            true);
  forms::VorlanForm& v = forms::Vorlan();
  auto choose = [&](QListWidget* list, int row) {
    list->setCurrentRow(row);
    if (list == v.procesos) commands::procesos_Click();
    else commands::proceso_Click();
  };
  auto operations = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < machining::state().process_item_max; ++i) out.push_back(rt::from_qstring(v.proceso->item(i)->text()));
    return out;
  };
  arm(4, 3);  // 57
  choose(v.procesos, 0);
  choose(v.proceso, 1);
  drive.boxes().queue(std::string("6"));
  v.procesoptions->setCurrentRow(2);
  commands::procesoptions_Click();
  const std::vector<std::string> edited = operations();
  ASSERT_EQ(edited.size(), 2u);
  ASSERT_EQ(commands::operation_values(edited[1]), (std::pair<double, double>{6, 0.1}));
  click(15);
  arm(4, 13);  // 67
  EXPECT_EQ(operations(), edited);
  EXPECT_EQ(v.procesos->currentRow(), 0);
  choose(v.procesos, 1);
  EXPECT_EQ(operations(), std::vector<std::string>{line("x", "2", "0")});
  choose(v.procesos, 0);
  EXPECT_EQ(operations(), edited);
  EXPECT_EQ(v.proceso->count(), 3);
  click(16);
  click(16);
  EXPECT_EQ(lines("c:\\K_T_R\\temp\\operac.dat"), (std::vector<std::string>{"1", "10", "0.5", "6", "0.1"}));
  // Still kept for the next run; a fresh load to edit drops it.
  arm(4, 13);
  EXPECT_EQ(operations(), edited);
  click(14);
  arm(4, 3);
  choose(v.procesos, 0);
  click(15);
  arm(4, 13);
  EXPECT_EQ(machining::state().process_item_max, 0);
  EXPECT_EQ(v.proceso->count(), 1);
}

// "Procesos" composes a list of its own from the start of the run: its
// blank line is set up without a process chosen first.
TEST_F(ProcessTest, AListIsComposedUnderProcesosFromTheStart) {
  ASSERT_TRUE(started);
  machining::state() = {};
  catalogue({{"First", {line("a", "1", "0")}}}, true);
  forms::VorlanForm& v = forms::Vorlan();
  arm(4, 1);  // 55
  v.proceso->setCurrentRow(0);
  commands::proceso_Click();
  drive.boxes().queue(std::string("10"));
  drive.boxes().queue(std::string("0.5"));
  const size_t shown = drive.boxes().count();
  v.procesoptions->setCurrentRow(0);
  commands::procesoptions_Click();
  EXPECT_EQ(boxes_with(3324), 0u);
  EXPECT_EQ(drive.boxes().count(), shown + 2);  // the two values asked
  ASSERT_EQ(v.proceso->count(), 2);
  EXPECT_EQ(commands::operation_values(rt::from_qstring(v.proceso->item(0)->text())),
            (std::pair<double, double>{10, 0.5}));
}

// A catalogue cut short is named with the record where its reading stopped;
// what was read is listed.
TEST_F(ProcessTest, ACatalogueCutShortIsNamedWithTheRecordWhereReadingStopped) {
  ASSERT_TRUE(started);
  catalogue({{"First", {line("a", "1", "0")}}}, false);
  forms::VorlanForm& v = forms::Vorlan();
  arm(4, 3);  // 57
  const size_t shown = drive.boxes().count();
  v.procesos->setCurrentRow(0);
  commands::procesos_Click();
  ASSERT_EQ(drive.boxes().count(), shown + 1);
  EXPECT_EQ(drive.boxes().asked(shown).text(),
            frame::text(7460) + "c:\\K_T_R\\data\\process.dat" + frame::text(7464) + "3");
  ASSERT_EQ(v.proceso->count(), 2);
  EXPECT_EQ(rt::from_qstring(v.proceso->item(0)->text()), line("a", "1", "0"));
}

TEST_F(ProcessTest, RenamingChangesOnlyTheChosenHeaderAndACatalogueWithoutEndStops) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  catalogue({{"First", {line("a", "1", "0")}}, {"Second", {line("b", "2", "0"), line("c", "3", "0")}},
             {"Third", {}}},
            false);
  const std::string before = drive.read("c:\\K_T_R\\data\\process.dat");
  arm(4, 5);  // 59
  c.pending_command = 59;
  QListWidget* list = forms::Vorlan().procesos;
  list->clear();
  for (const char* n : {"First", "Second", "Third"}) list->addItem(n);
  list->setCurrentRow(1);
  click(14);
  ASSERT_EQ(c.second_confirm_armed, 1);
  drive.boxes().queue(std::string("Renamed"));
  click(16);
  const std::string after = drive.read("c:\\K_T_R\\data\\process.dat");
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    if (i >= 2 * 75 + 2 && i < 3 * 75) continue;  // the text of the second header
    ASSERT_EQ(after[i], before[i]) << i;
  }
  EXPECT_EQ(after.substr(2 * 75 + 2, 7), "Renamed");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(1)->text().trimmed(), QStringLiteral("Renamed"));
  // A cancelled name changes nothing.
  click(14);
  drive.boxes().queue(std::string());
  click(16);
  EXPECT_EQ(drive.read("c:\\K_T_R\\data\\process.dat"), after);
}

}  // namespace

