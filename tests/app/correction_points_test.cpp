// The correction point list end to end in the curve-correction application:
// points put along a curve read from a VDA-FS file, points fixed and
// inserted, the rest generated, and the corrected curve fitted, handed over
// through iges.dat, measured and drawn.
#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

#include "app_fixture.h"
#include "frame/typed_fields.h"
#include "runtime/typed_number.h"
#include "cad_io/file_menu.h"
#include "commands/panel_selection.h"
#include "commands/state.h"
#include "commands/panel.h"
#include "geometry/segments.h"
#include "correction/corr_curv.h"
#include "correction/corrected_curve.h"
#include "correction/correction_menus.h"
#include "correction/measured_points.h"
#include "correction/points.h"
#include "correction/state.h"
#include "correction/transfer.h"
#include "forms/option_panels.h"
#include "geometry/numerics.h"
#include "platform/palette.h"
#include "view/state.h"
#include "frame/command_state.h"
#include "frame/numbered_settings.h"
#include "geometry/records.h"
#include "forms/forms.h"
#include "forms/form_registry.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "runtime/files.h"
#include "geometry/creation.h"
#include "machining/state.h"

namespace {

using PointRecordRow = platform::ScriptedDialogs::Record;
using correction::MeasuredPointRecord;

constexpr const char* kEntered = "c:\\K_T_R\\temp\\filepuun.dat";
constexpr const char* kCompleted = "c:\\K_T_R\\temp\\filepunt.dat";

// Two straight curves 100 long, 10 apart.
const char* const kTwoLines =
    "LINES = HEADER / 1\n"
    "two straight curves\n"
    "C1 = CURVE / 1, 0., 1., 2, 0., 100., 0., 0., 0., 0.\n"
    "C2 = CURVE / 1, 0., 1., 2, 0., 100., 10., 0., 0., 0.\n";

class CorrectionPoints : public AppTest {
 protected:
  CorrectionPoints() {
    correction::menu_state() = {};
    correction::state() = {};
    machining::state() = {};
    started = !start(17);
  }
  void read_vda(const std::string& text) {
    constexpr const char* kFile = "c:\\K_T_R\\temp\\lines.vda";
    drive.write_text(kFile, text);
    drive.boxes().queue(rt::Bytes(kFile));
    cad_io::gesvdb_new();
  }
  // Curve 1 selected and `count` points put on it by number.
  void create_points(int count) { create_points(QString::number(count)); }
  void create_points(const QString& count) {
    read_vda(kTwoLines);
    frame::state().int_settings[frame::kCurrentCurve] = 1;
    auto& m = correction::menu_state();
    m.points_by_count = 1;
    m.point_spacing_mode = {0, 0};
    correction::Corr_Curv().Text15.at(7)->setText(count);
    first_box = drive.boxes().count();
    correction::crear_puntos();
  }
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    const auto& all = drive.boxes().records();
    for (size_t i = first_box; i < all.size(); ++i)
      if (all[i].kind == PointRecordRow::kMessage) out.push_back(all[i].message.text);
    return out;
  }
  std::vector<MeasuredPointRecord> records(const char* file) {
    const std::string bytes = drive.read(file);
    std::vector<MeasuredPointRecord> out;
    for (int i = 0; i < correction::state().correction_point_count; ++i)
      out.push_back(correction::measured_point_layout.decode(std::string_view(bytes).substr(size_t(i) * 100, 100)));
    return out;
  }
  static std::vector<std::string> row(int r) {
    std::vector<std::string> out;
    QTableWidget* g = forms::misco().flex1;
    for (int c = 0; c < g->columnCount(); ++c) {
      const QTableWidgetItem* it = g->item(r, c);
      out.push_back(it ? rt::trim(rt::from_qstring(it->text())) : "");
    }
    return out;
  }
  static int grid_rows() { return forms::misco().flex1->rowCount() - 1; }

  bool started = false;
  size_t first_box = 0;
};

TEST(MeasuredPointRecord, AnEmptyNoteFills58BytesAndANoteIsCutAt42) {
  MeasuredPointRecord r;
  r.nominal_x = 1.5f, r.curve_distance = 7.25f, r.fix_state = 2, r.in_fit = -1, r.deviation_factor = 3.0f;
  const rt::Bytes empty = correction::measured_point_layout.encode(r);
  ASSERT_EQ(empty.size(), 100u);
  EXPECT_EQ(empty.find_first_not_of('\0', 58), std::string::npos);  // nothing past the 2-byte length
  const MeasuredPointRecord back = correction::measured_point_layout.decode(empty);
  EXPECT_EQ(back.curve_distance, 7.25f);
  EXPECT_EQ(back.fix_state, 2);
  EXPECT_EQ(back.in_fit, -1);
  EXPECT_EQ(correction::note_text(back), "");

  correction::set_note(r, std::string(50, 'x'));
  EXPECT_EQ(r.note_length, 42);
  EXPECT_EQ(correction::note_text(correction::measured_point_layout.decode(correction::measured_point_layout.encode(r))),
            std::string(42, 'x'));
  // A damaged length reads no further than the slot.
  r.note_length = 300;
  EXPECT_EQ(correction::note_text(r).size(), 42u);
}

TEST_F(CorrectionPoints, CreatedPointsGoToBothFilesAndTheGrid) {
  ASSERT_TRUE(started);
  // The list window as the empty grid of start-up leaves it.
  auto& misco = forms::misco();
  misco.flex1->setRowCount(0);
  misco.flex1->setColumnCount(0);
  ASSERT_TRUE(misco.Form_Resize_handler);
  misco.Form_Resize_handler();
  // Even empty, the window keeps a size to grab, not a sliver.
  EXPECT_GE(misco.width(), 100);
  EXPECT_GE(misco.height(), 100);
  create_points(25);
  const auto& cs = correction::state();
  ASSERT_EQ(cs.correction_point_count, 25) << ::testing::PrintToString(messages()) << geometry::model().curve_count
                                            << drive.read("c:\\K_T_R\\temp\\curv0.1mm").substr(0, 300);
  EXPECT_EQ(cs.correction_points_created, 1);
  const std::string a = drive.read(kEntered), b = drive.read(kCompleted);
  ASSERT_GE(a.size(), 2500u);
  EXPECT_EQ(a.substr(0, 2500), b.substr(0, 2500));
  const auto list = records(kEntered);
  EXPECT_EQ(list.front().curve_distance, 0.0f);
  EXPECT_NEAR(list.back().curve_distance, 100.0, 1e-3);
  EXPECT_NEAR(cs.sampled_curve_length, 100.0, 1e-3);
  for (const auto& r : list) {
    EXPECT_EQ(r.nominal_x, r.current_x);
    EXPECT_EQ(r.fix_state, 0);
    EXPECT_EQ(r.in_fit, 1);
    EXPECT_EQ(r.deviation_factor, 1.0f);
  }
  ASSERT_EQ(grid_rows(), 25);
  EXPECT_EQ(row(7), (std::vector<std::string>{"7", "P7", "0.0", "1", "NO", "SI", "", "", "", ""}));
  EXPECT_EQ(row(0)[4], "Fijo");
  EXPECT_EQ(row(0)[0], frame::text(1536));
  // The list window has room for the grid, not the speck an empty grid
  // left at start-up.
  EXPECT_GE(misco.flex1->height(), 8 * misco.flex1->rowHeight(1));
  EXPECT_GE(misco.flex1->width(), 5 * misco.flex1->columnWidth(1));
  EXPECT_GE(misco.height(), misco.flex1->height());
  // It opens off the main window's menus. This 800-pixel screen has no room
  // for the grid beside the panel that stands beside the main window, so
  // missing the panel as well is the placement test's, on a screen with room.
  const QWidget* panel = forms::detail::find_form("Corr_Curv");
  ASSERT_TRUE(panel && panel->isVisible());
  const QMenuBar* bar = forms::Vorlan().menuBar();
  EXPECT_FALSE(misco.frameGeometry().intersects(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())));
}

TEST_F(CorrectionPoints, TooFewPointsOrNoCurveAreRefused) {
  ASSERT_TRUE(started);
  create_points(2);
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(1534)});
  EXPECT_EQ(correction::state().correction_point_count, 0);

  frame::state().int_settings[frame::kCurrentCurve] = 0;
  first_box = drive.boxes().count();
  correction::crear_puntos();
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(1533)});
}

// What a user may mistype into the panel's boxes: each entry leaves the
// session running, tells at most once, and keeps the values it cannot be.
TEST_F(CorrectionPoints, HostileTextsInThePanelsBoxesChangeNothingTheyCannotHold) {
  ASSERT_TRUE(started);
  const QString hostile[] = {"1e400", "-1e400", "1e39", "nan", "inf", "", "99999999999",
                             QString(5000, '9'), "1,5", "abc"};
  auto& f = correction::Corr_Curv();
  std::vector<QLineEdit*> boxes;
  for (auto* array : {&f.Text12, &f.Text13, &f.Text15})
    for (auto& [i, box] : *array) boxes.push_back(box);
  frame::State& s = frame::state();
  for (const QString& text : hostile) {
    for (QLineEdit* box : boxes) {
      box->setText("0.5");
      const double start_tension = s.start_tension;
      const size_t before = drive.boxes().count();
      EXPECT_NO_THROW(box->setText(text)) << text.left(10).toStdString();
      EXPECT_LE(drive.boxes().count(), before + 1) << text.left(10).toStdString();
      EXPECT_TRUE(std::isfinite(s.start_tension) && std::isfinite(s.end_tension));
      const double typed = rt::leading_value(rt::from_qstring(text)).value;
      if (box == f.Text12.at(2) && !rt::leading_value(rt::from_qstring(text)).ok()) {
        EXPECT_EQ(s.start_tension, start_tension);
      } else if (box == f.Text12.at(2)) {
        EXPECT_EQ(s.start_tension, typed);
      }
    }
  }
}

// A count past what the point files hold is refused before any sampling,
// in one message naming the field and its range.
TEST_F(CorrectionPoints, ACountThePointFilesCannotHoldIsRefusedAtOnce) {
  ASSERT_TRUE(started);
  for (const char* count : {"1e12", "2000000000", "32768", "1e400"}) {
    create_points(QString(count));
    const std::vector<std::string> told = messages();
    ASSERT_EQ(told.size(), 1u) << count;
    EXPECT_NE(told[0].find(rt::trim(frame::text(170)).substr(0, 5)), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("32767"), std::string::npos) << told[0];
    EXPECT_EQ(correction::state().correction_point_count, 0) << count;
  }
}

// Where an added point lands: on a point, on a neighbour along the curve,
// between two points, or beside the list.
TEST_F(CorrectionPoints, AnAddedPointFixesAPointOrIsInsertedAtItsPlace) {
  ASSERT_TRUE(started);
  create_points(11);  // every 10 along x
  auto& cs = correction::state();
  ASSERT_EQ(cs.correction_point_count, 11);
  struct Case {
    double x;
    int has_deviation;
    double deviation;
    int count;       // points after the call
    int fixed;       // the point fixed or inserted (0 none)
    float stored;    // its deviation
    std::string fix_cell, name;
  };
  const Case cases[] = {
      {30.005, 1, 0.3, 11, 4, -0.3f, "SI", frame::text(1527)},  // within 0.01 of point 4
      {50.05, 1, 0.1, 11, 6, -0.1f, "SI", frame::text(1527)},   // 0.05 along from point 6
      {59.95, 1, 0.4, 11, 7, -0.4f, "SI", frame::text(1528)},   // 0.05 before point 7
      {35.0, 1, 0.2, 12, 5, -0.2f, "SI", frame::text(1529)},    // between 4 and 5
      {75.0, 0, 0.7, 13, 10, 0.0f, "NO", frame::text(1529)},    // no deviation given
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const int added = cs.added_point_count;
    correction::anadir_punto(c.x, 0, 0, 0, 1, 0, c.has_deviation, c.deviation, 0, 0, 0);
    ASSERT_EQ(cs.correction_point_count, c.count);
    EXPECT_EQ(cs.added_point_count, added + (c.count == 11 ? 1 : 0));
    const auto a = records(kEntered), b = records(kCompleted);
    EXPECT_EQ(drive.read(kEntered).substr(0, size_t(c.count) * 100), drive.read(kCompleted).substr(0, size_t(c.count) * 100));
    EXPECT_EQ(a[size_t(c.fixed - 1)].deviation, c.stored);
    EXPECT_EQ(row(c.fixed)[1], c.name);
    EXPECT_EQ(row(c.fixed)[4], c.fix_cell);
    EXPECT_EQ(grid_rows(), c.count);
    for (int r = 1; r <= c.count; ++r) EXPECT_EQ(row(r)[0], std::to_string(r));
  }
  // The inserted point's place along the curve lies between its neighbours.
  const auto a = records(kEntered);
  EXPECT_NEAR(a[4].curve_distance, 35.0, 1e-3);
  EXPECT_EQ(a[4].nominal_x, 35.0f);
  EXPECT_EQ(a[4].current_x, 35.0f);
  EXPECT_NEAR(a[5].curve_distance, 40.0, 1e-3);

  // Beyond the ends: text 1526, nothing written.
  first_box = drive.boxes().count();
  const std::string before = drive.read(kEntered);
  correction::anadir_punto(-5.0, 0, 0, 0, 1, 0, 1, 0.1, 0, 0, 0);
  correction::anadir_punto(105.0, 0, 0, 0, 1, 0, 1, 0.1, 0, 0, 0);
  EXPECT_EQ(messages(), std::vector<std::string>(2, frame::text(1526)));
  EXPECT_EQ(drive.read(kEntered), before);
}

TEST_F(CorrectionPoints, PointsAddedInSeriesNeverFixAPoint) {
  ASSERT_TRUE(started);
  create_points(11);
  geometry::numerics().point_add_mode = 3;
  const std::string before = drive.read(kEntered);
  correction::anadir_punto(30.0, 0, 0, 0, 1, 0, 1, 0.3, 0, 0, 0);
  EXPECT_EQ(drive.read(kEntered), before);
  EXPECT_EQ(correction::state().added_point_count, 1);
  correction::anadir_punto(35.0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(records(kEntered)[4].fix_state, 0);
}

TEST_F(CorrectionPoints, GeneratingTheRestInterpolatesBetweenTheFixedPoints) {
  ASSERT_TRUE(started);
  create_points(11);
  auto& cs = correction::state();
  // Only the ends carry a deviation: the rest is linear in curve_distance.
  auto list = records(kEntered);
  list.front().deviation = -1.0f;
  list.back().deviation = 3.0f;
  list[3].in_fit = -1;
  correction::write_both_point_files(1, list);
  const std::string entered = drive.read(kEntered);
  correction::calcular_resto();
  const auto after = records(kEntered);
  const std::string now = drive.read(kEntered);
  // filepuun.dat changed only in the fix state of its ends.
  for (size_t i = 0; i < entered.size(); ++i) {
    const bool fix_of_an_end = (i == 44 || i == 45 || i == 1044 || i == 1045);
    if (!fix_of_an_end) {
      EXPECT_EQ(now[i], entered[i]) << i;
    }
  }
  EXPECT_EQ(after.front().fix_state, 1);
  EXPECT_EQ(after.back().fix_state, 1);
  const auto done = records(kCompleted);
  for (int r = 1; r < 10; ++r) {
    EXPECT_EQ(done[size_t(r)].fix_state, 2);
    EXPECT_NEAR(done[size_t(r)].deviation, -1.0 + 4.0 * r / 10, 1e-5);
    EXPECT_NEAR(done[size_t(r)].stored_deviation, done[size_t(r)].deviation, 1e-6);
  }
  EXPECT_EQ(done[3].in_fit, 1);
  // The ends move perpendicular to the curve's direction.
  EXPECT_NEAR(std::abs(done.front().current_y - done.front().nominal_y), 1.0, 1e-5);
  // The fit's input: every point, the end tangents normalised.
  EXPECT_EQ(geometry::model().point_count, 11);
  EXPECT_NEAR(std::hypot(correction::menu_state().corrected_start_tangent[1], correction::menu_state().corrected_start_tangent[2]), 1.0, 1e-9);
  EXPECT_EQ(grid_rows(), 11);
  EXPECT_EQ(row(2)[4], "NO");
  EXPECT_EQ(row(1)[4], "SI");
  EXPECT_EQ(row(2)[1], "P2");
  // The deviation column keeps the sign of the deviation.
  for (auto [r, shown] : {std::pair{1, "-1.0"}, std::pair{3, "-0.2"}, std::pair{6, "1.0"}, std::pair{11, "3.0"}})
    EXPECT_EQ(row(r)[2], shown) << r;
  EXPECT_FALSE(correction::compute_action_unavailable());
  EXPECT_EQ(cs.correction_point_count, 11);
}

TEST_F(CorrectionPoints, APointOutOfTheFitIsLeftOutWithText1550) {
  ASSERT_TRUE(started);
  create_points(6);
  auto list = records(kEntered);
  list[2].in_fit = 0;
  correction::write_both_point_files(1, list);
  first_box = drive.boxes().count();
  correction::calcular_resto();
  EXPECT_EQ(geometry::model().point_count, 5);
  EXPECT_EQ(row(3)[5], "NO");
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(1550)});
}

// Faults of the completion: fixed neighbours at one place, an end without
// direction, more points than the fit list held at first.
TEST_F(CorrectionPoints, EqualPlacesAndAZeroEndDirectionDoNotBreakTheCompletion) {
  std::vector<MeasuredPointRecord> list(4);
  for (int i = 0; i < 4; ++i) list[size_t(i)].nominal_x = float(i), list[size_t(i)].direction_j = 1;
  list[0].curve_distance = 0, list[1].curve_distance = 0, list[2].curve_distance = 0, list[3].curve_distance = 0;
  list[0].deviation = 2.0f;
  list[3].deviation = 5.0f;
  correction::complete_list(list, {});
  for (const auto& r : list) EXPECT_TRUE(std::isfinite(r.deviation));
  EXPECT_EQ(list[1].deviation, 2.0f);

  ASSERT_TRUE(started);
  create_points(6);
  auto rec = records(kEntered);
  rec.front().direction_i = rec.front().direction_j = rec.front().direction_k = 0;
  correction::write_both_point_files(1, rec);
  first_box = drive.boxes().count();
  correction::calcular_resto();
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(6961)});
  EXPECT_EQ(correction::menu_state().corrected_start_tangent, (std::array<double, 4>{}));

  // More points than the fit's list held at first: the list takes them all.
  create_points(1200);
  correction::calcular_resto();
  const geometry::Model& g = geometry::model();
  ASSERT_EQ(g.point_count, 1200);
  ASSERT_GT(g.point_table.size(), 1200u);
  EXPECT_NEAR(g.point_table.at(1200)[1], 100.0, 1e-3);
  EXPECT_NEAR(g.point_table.at(600)[1], 100.0 * 599 / 1199, 1e-3);
}

// The sampled points that "Añadir puntos" adds: a line that is no point is
// told once with its number, and none is taken.
TEST_F(CorrectionPoints, ASampledFileWithABadLineGivesNoPoints) {
  ASSERT_TRUE(started);
  constexpr const char* kSampled = "c:\\K_T_R\\temp\\curv0.1mm";
  const std::string good = "1,2,0,0,1,0,0,0,0\n";
  drive.write_text(kSampled, good + good);
  first_box = drive.boxes().count();
  ASSERT_TRUE(correction::read_sampled_points());
  EXPECT_EQ(correction::read_sampled_points()->size(), 2u);
  for (const char* bad : {"1,2,x,0,1,0,0,0,0\n", "1,2\n"}) {
    drive.write_text(kSampled, good + bad + good);
    first_box = drive.boxes().count();
    EXPECT_FALSE(correction::read_sampled_points()) << bad;
    ASSERT_EQ(messages().size(), 1u) << bad;
    EXPECT_NE(messages()[0].find("curv0.1mm"), std::string::npos) << messages()[0];
    EXPECT_EQ(messages()[0].back(), '2') << messages()[0];
  }
}

TEST_F(CorrectionPoints, ReadingAShortPointFileChangesNothing) {
  ASSERT_TRUE(started);
  create_points(6);
  correction::state().correction_point_count = 9;  // more than the files hold
  const std::string before = drive.read(kCompleted);
  first_box = drive.boxes().count();
  correction::calcular_resto();
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("filepuun.dat"), std::string::npos);
  EXPECT_EQ(drive.read(kCompleted), before);
}

// The fit's degree, tensions and smoothing as they reach the library.
TEST(CorrectedFit, DegreeTensionsAndEndsFollowTheInputs) {
  auto line = [](int m) {
    std::vector<std::array<double, 3>> p;
    for (int i = 0; i < m; ++i) p.push_back({double(i), std::sin(i * 0.7), 0.0});
    return p;
  };
  correction::CorrectedFitInputs in;
  in.tangent_at_start = in.tangent_at_end = 1;
  in.start_tangent = {1, 0, 0}, in.end_tangent = {0, 1, 0};
  for (int m : {4, 5, 6, 9}) {
    SCOPED_TRACE(m);
    const auto fit = correction::fit_corrected_curve(line(m), in);
    EXPECT_EQ(fit.k, m < 6 ? 3 : 5);
    // With s = 0 the few points with both tangents still interpolate.
    EXPECT_NE(fit.ier, 10);
    ASSERT_GT(fit.curve.n(), 0);
    // The curve holds the ends and their derivatives.
    const double T = fit.u.back();
    const auto ends = fit.curve.evaluate(std::vector<double>{0.0, T});
    EXPECT_NEAR(ends[0], 0.0, 1e-9);
    EXPECT_NEAR(ends[3], double(m - 1), 1e-9);
  }
  // A tension is a factor only above 0 and up to 10^6. Those outside used to
  // become 10^6, which flings the corrected curve kilometres away: the fit
  // now refuses them.
  for (auto [tension, usable] : {std::pair{2.0, true}, std::pair{1e6, true}, std::pair{2e6, false},
                                 std::pair{-1.0, false}, std::pair{0.0, false}, std::pair{double(NAN), false}})
    EXPECT_EQ(correction::tension_usable(tension), usable) << tension;
  in.start_factor = 2.0;
  const auto fit = correction::fit_corrected_curve(line(8), in);
  ASSERT_EQ(fit.db.size(), 6u);
  EXPECT_EQ(fit.db[3], 2.0);
  // Without tangents only the end points are held.
  in.tangent_at_start = in.tangent_at_end = 0;
  const auto free_fit = correction::fit_corrected_curve(line(8), in);
  EXPECT_EQ(free_fit.db.size(), 3u);
  EXPECT_EQ(free_fit.de.size(), 3u);
}

// The hand-over of a fit with 13 knots and degree 5: 16 cards of 80, and no
// card's data past column 64 even with the longest numbers.
TEST(IgesHandOver, CardsOfTheCorrectedFit) {
  fitpack::SplineCurve curve;
  curve.k = 5, curve.idim = 3;
  curve.t = {0, 0, 0, 0, 0, 0, 0.5, 1, 1, 1, 1, 1, 1};
  curve.c.assign(39, 0.0);
  for (int i = 0; i < 7; ++i) curve.c[size_t(i)] = i, curve.c[size_t(13 + i)] = 2 * i, curve.c[size_t(26 + i)] = 0;
  const auto cards = geometry::iges_hand_over_lines(curve, geometry::IgesTail::Corrected);
  ASSERT_EQ(cards.size(), 16u);
  EXPECT_EQ(rt::rtrim(cards[0]), "126,6,5,0,1,0,0,");
  EXPECT_EQ(rt::rtrim(cards[5]), "1,1.,1.,1.,");
  EXPECT_EQ(rt::rtrim(cards[7]), "1.,0,0,");
  EXPECT_EQ(rt::rtrim(cards[14]), "0,");
  EXPECT_EQ(rt::rtrim(cards[15]), "0.,1.;");
  for (const auto& c : cards) EXPECT_EQ(c.size(), 80u);

  for (double& v : curve.c) v = -1.234567890123456e-300;
  for (const auto& c : geometry::iges_hand_over_lines(curve, geometry::IgesTail::Corrected))
    EXPECT_EQ(c.find_first_not_of(' ', 64), std::string::npos) << c;
}

TEST_F(CorrectionPoints, TheCorrectedCurveIsFittedMeasuredAndDrawn) {
  ASSERT_TRUE(started);
  create_points(10);
  auto list = records(kEntered);
  list[4].deviation = -0.5f, list[4].fix_state = 1;
  correction::write_both_point_files(1, list);
  correction::calcular_resto();
  auto& panel = correction::Corr_Curv();
  panel.Text13.at(1)->setText("0,1");  // a decimal comma reads as 0: interpolation
  const int curves = geometry::model().curve_count;
  int16_t compute = 2;
  first_box = drive.boxes().count();
  correction::corrcurvCommand4_Click(compute);
  EXPECT_EQ(messages(), std::vector<std::string>{});
  EXPECT_EQ(geometry::numerics().smoothing_factor, 0.0);
  EXPECT_EQ(geometry::model().curve_count, curves);
  EXPECT_EQ(frame::state().int_settings[frame::kDrawPendingCurve], 1);
  EXPECT_TRUE(panel.Command4.at(5)->isEnabled());
  const auto& fit = correction::last_fit();
  EXPECT_EQ(fit.k, 5);
  // Interpolation: every point on the curve, the distances in column 6.
  EXPECT_LT(correction::last_distances().greatest, 1e-3);
  EXPECT_FALSE(row(1)[6].empty());
  // iges.dat: cards of 80 and CR LF.
  const std::string iges = drive.read("c:\\K_T_R\\temp\\iges.dat");
  ASSERT_EQ(iges.size() % 82, 0u);
  EXPECT_EQ(iges.substr(iges.size() - 82, 6), "0.,1.;");

  // The polyline: 6 (m - 1) + 1 points on the fitted curve.
  correction::dibu_nurbs(0.0, 1.0);
  EXPECT_EQ(correction::state().fitted_polyline_count, 55);
  EXPECT_NEAR(correction::state().fitted_polyline(1, 1), 0.0, 1e-6);
  EXPECT_NEAR(correction::state().fitted_polyline(1, 55), 100.0, 1e-4);

  // The result line (the action's repaint clears message_text after it).
  int again = 1;
  correction::curvas_corregidas(again);
  EXPECT_EQ(again, 1);
  EXPECT_EQ(frame::state().message_text.rfind(frame::text(619), 0), 0u);
  EXPECT_EQ(geometry::model().curve_count, curves);

  // "Guarda Curva" stores it for good (the window's button hands it the
  // curve count).
  frame::state().int_settings[frame::kRegisteredCurveCount] = curves;
  int16_t store = 5;
  correction::corrcurvCommand4_Click(store);
  EXPECT_EQ(geometry::model().curve_count, curves + 1);
  EXPECT_EQ(frame::state().int_settings[frame::kDrawPendingCurve], 0);
}

// A tension that makes no curve is refused with its box's message, and a fit
// flung far from its points by a huge tension is not offered for storing:
// either way "Guarda Curva" stays disabled and stores nothing.
TEST_F(CorrectionPoints, TensionsThatMakeNoCurveLeaveNothingToStore) {
  ASSERT_TRUE(started);
  create_points(10);
  correction::calcular_resto();
  auto& panel = correction::Corr_Curv();
  QPushButton* store_button = panel.Command4.at(5);
  const int curves = geometry::model().curve_count;
  auto compute = [&](const char* start, const char* end) {
    panel.Text12.at(2)->setText(start);
    panel.Text12.at(3)->setText(end);
    first_box = drive.boxes().count();
    int16_t action = 2;
    correction::corrcurvCommand4_Click(action);
    return messages();
  };
  ASSERT_EQ(compute("1", "1"), std::vector<std::string>{});
  EXPECT_TRUE(store_button->isEnabled());
  struct Case {
    const char *start, *end;
    int text;
  };
  for (const Case& c : {Case{"0", "1", 8100}, Case{"", "1", 8100}, Case{"-1", "1", 8100}, Case{"1", "1e7", 8101},
                        Case{"1", "1000000", 8102}}) {
    SCOPED_TRACE(std::string(c.start) + " / " + c.end);
    const auto said = compute(c.start, c.end);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), frame::text(c.text));
    EXPECT_FALSE(store_button->isEnabled());
    EXPECT_EQ(frame::state().int_settings[frame::kDrawPendingCurve], 0);  // no fitted curve drawn beyond the last
    // The store step is refused too, from whichever road it is reached.
    first_box = drive.boxes().count();
    frame::state().int_settings[frame::kRegisteredCurveCount] = curves;
    int16_t store = 5;
    correction::corrcurvCommand4_Click(store);
    EXPECT_EQ(messages(), std::vector<std::string>{frame::text(8104)});
    EXPECT_EQ(geometry::model().curve_count, curves);
  }
  // With the tension mended the curve is offered again.
  EXPECT_EQ(compute("1", "2"), std::vector<std::string>{});
  EXPECT_TRUE(store_button->isEnabled());
}

// The window's buttons, clicked: "Calcula curva" then "Guarda Curva" stores
// the fitted curve as a new curve.
TEST_F(CorrectionPoints, TheWindowsStoreButtonStoresTheFittedCurve) {
  ASSERT_TRUE(started);
  create_points(10);
  correction::calcular_resto();
  auto& panel = correction::Corr_Curv();
  const int curves = geometry::model().curve_count;
  first_box = drive.boxes().count();
  panel.Command4.at(2)->click();
  ASSERT_TRUE(panel.Command4.at(5)->isEnabled());
  panel.Command4.at(5)->click();
  EXPECT_EQ(messages(), std::vector<std::string>{});
  EXPECT_EQ(geometry::model().curve_count, curves + 1);
  EXPECT_FALSE(panel.Command4.at(5)->isEnabled());
  EXPECT_EQ(frame::state().int_settings[frame::kRegisteredCurveCount], 0);
}

// The stored corrected curve leaves the application as VDA-FS through the
// file menu's output of the selection, and reads back as the same curve.
TEST_F(CorrectionPoints, TheStoredCorrectedCurveIsWrittenAsVdaFs) {
  ASSERT_TRUE(started);
  create_points(10);
  auto list = records(kEntered);
  list[4].deviation = -0.5f, list[4].fix_state = 1;
  correction::write_both_point_files(1, list);
  correction::calcular_resto();
  auto& panel = correction::Corr_Curv();
  panel.Command4.at(2)->click();
  panel.Command4.at(5)->click();
  geometry::Model& g = geometry::model();
  const int corrected = g.curve_count;
  ASSERT_EQ(corrected, 3);
  QAction* vda = forms::Vorlan().leevda.at(9);
  ASSERT_TRUE(vda->isVisible());
  vda->trigger();
  ASSERT_EQ(commands::state().current_command, -128);
  {
    const std::string marks = std::string(8, '\0') + std::string("\1\0\0\0", 4);  // curve 3 only
    rt::files().close(91);
    rt::files().open_output(91, commands::selection_path(commands::SelectionFile::CurvesB));
    rt::files().close(91);
    rt::files().open_binary(91, commands::selection_path(commands::SelectionFile::CurvesB));
    rt::files().put_bytes(91, 1, marks);
    rt::files().close(91);
  }
  constexpr const char* kOut = "c:\\K_T_R\\temp\\corrected.vda";
  drive.boxes().queue(rt::Bytes(kOut));
  commands::uno_Click(16);
  EXPECT_EQ(commands::state().pending_command, 0);
  ASSERT_TRUE(drive.exists(kOut));
  drive.boxes().queue(rt::Bytes(kOut));
  cad_io::gesvdb_new();
  ASSERT_EQ(g.curve_count, corrected + 1);
  const auto a = geometry::read_segments(g.curve_table.at(10, corrected));
  const auto b = geometry::read_segments(g.curve_table.at(10, corrected + 1));
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].size(), b[i].size());
    for (size_t c = 0; c < a[i].size(); ++c)
      for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(a[i][c][k], b[i][c][k], 1e-6 * (1 + std::abs(a[i][c][k])));
  }
}

TEST_F(CorrectionPoints, ARefusedFitDrawsNoPendingCurve) {
  ASSERT_TRUE(started);
  create_points(3);
  correction::calcular_resto();
  int16_t compute = 2;
  first_box = drive.boxes().count();
  correction::corrcurvCommand4_Click(compute);
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(608)});
  EXPECT_EQ(frame::state().int_settings[frame::kDrawPendingCurve], 0);
}

// The store step refuses the fitted curve (here: a command waits on the
// panel): it is told once, nothing is registered or measured, and the real
// last curve keeps its registration.
TEST_F(CorrectionPoints, AFitTheStoreRefusesLeavesTheCurvesAsTheyWere) {
  ASSERT_TRUE(started);
  create_points(10);
  correction::calcular_resto();
  geometry::Model& g = geometry::model();
  const int curves = g.curve_count, stored = g.store_curve_count, last_record = g.geo_last_record;
  std::vector<int> last_curve;
  for (int f = 1; f <= 13; ++f) last_curve.push_back(g.curve_table.at(f, curves));
  commands::state().command_panel_active = 1;
  frame::command_state().current_command = 51;
  first_box = drive.boxes().count();
  int result = 0;
  correction::curvas_corregidas(result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(2417)});
  EXPECT_EQ(g.curve_count, curves);
  EXPECT_EQ(g.store_curve_count, stored);
  EXPECT_EQ(g.geo_last_record, last_record);
  for (int f = 1; f <= 13; ++f) EXPECT_EQ(g.curve_table.at(f, curves), last_curve[size_t(f - 1)]) << f;
  EXPECT_FALSE(correction::Corr_Curv().Command4.at(5)->isEnabled());
  EXPECT_TRUE(row(1)[6].empty());
}

// Rows whose "En ajuste" is not "SI" are passed over when the distances go
// into the grid; the pass ends at the grid's last row.
TEST_F(CorrectionPoints, DistancesSkipRowsOutOfTheFitAndStopAtTheGridsEnd) {
  ASSERT_TRUE(started);
  create_points(10);
  correction::calcular_resto();
  QTableWidget* grid = forms::misco().flex1;
  const int rows = grid->rowCount();
  ASSERT_EQ(rows, 11);
  for (int r = 4; r <= 10; ++r) grid->setItem(r, 5, new QTableWidgetItem("NO"));
  int result = 0;
  correction::curvas_corregidas(result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(grid->rowCount(), rows);
  for (int r = 1; r <= 3; ++r) EXPECT_FALSE(row(r)[6].empty()) << r;
  for (int r = 4; r <= 10; ++r) EXPECT_TRUE(row(r)[6].empty()) << r;
}

TEST_F(CorrectionPoints, ThePolylineNeedsAFitAndTwoPoints) {
  ASSERT_TRUE(started);
  first_box = drive.boxes().count();
  // Before any fit the message says so (it used to ask for two points).
  correction::dibu_nurbs(0.0, 1.0);
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(8103)});
  EXPECT_EQ(correction::state().fitted_polyline_count, 0);
  // Two points give 7.
  auto& cs = correction::state();
  cs.fit_degree = 3;
  cs.fit_knots = {0, 0, 0, 0, 1, 1, 1, 1};
  cs.fit_coefficients.assign(24, 0.0);
  for (int i = 0; i < 4; ++i) cs.fit_coefficients[size_t(i)] = i;
  geometry::model().point_count = 2;
  correction::dibu_nurbs(0.25, 0.5);
  EXPECT_EQ(cs.fitted_polyline_count, 7);
  EXPECT_NEAR(cs.fitted_polyline(1, 1), 0.75, 1e-12);
  EXPECT_NEAR(cs.fitted_polyline(1, 7), 1.5, 1e-12);
  // Fractions outside 0..1 or descending are refused and the polyline stays.
  for (auto [a, b] : {std::pair{0.5, 0.25}, std::pair{-0.5, 0.5}, std::pair{0.5, 1.5}, std::pair{0.5, 0.5}}) {
    first_box = drive.boxes().count();
    correction::dibu_nurbs(a, b);
    EXPECT_EQ(messages(), std::vector<std::string>{frame::text(2805)}) << a << " " << b;
    EXPECT_NEAR(cs.fitted_polyline(1, 1), 0.75, 1e-12);
  }
}

TEST_F(CorrectionPoints, DroppingTheListEmptiesTheGrid) {
  ASSERT_TRUE(started);
  create_points(5);
  int16_t clear = 0;
  correction::corrcurvCommand4_Click(clear);
  EXPECT_EQ(correction::state().correction_point_count, 0);
  EXPECT_EQ(grid_rows(), 0);
  EXPECT_TRUE(correction::compute_action_unavailable());
}

std::string caption_text(const QAbstractButton* b) { return rt::from_qstring(b->text()); }

// The window's actions by index: without a point list the list actions are
// refused with their own texts; with one each arms its command with the
// panel buttons it needs; a waiting command or an index beyond the buttons
// changes nothing.
TEST_F(CorrectionPoints, EachActionRefusesWithoutAListOrArmsItsCommand) {
  ASSERT_TRUE(started);
  read_vda(kTwoLines);
  frame::state().int_settings[frame::kCurrentCurve] = 1;
  auto& c = commands::state();
  auto& cs = correction::state();
  auto& v = forms::Vorlan();
  auto idle = [&] { c.command_panel_active = 0, c.current_command = c.pending_command = 0; };
  auto click = [&](int16_t index) {
    first_box = drive.boxes().count();
    correction::corrcurvCommand4_Click(index);
  };
  for (auto [index, text] : {std::pair<int16_t, int>{7, 1581}, {8, 1585}, {4, 1590}, {9, 1590}, {11, 1593}}) {
    click(index);
    EXPECT_EQ(messages(), std::vector<std::string>{frame::text(text)}) << index;
    EXPECT_EQ(c.command_panel_active, 0) << index;
  }

  create_points(5);
  struct Armed {
    int16_t index;
    int command;
    std::vector<std::pair<int, int>> buttons;  // panel button and its text
  };
  const Armed armed[] = {{4, -127, {{16, 1591}, {17, 1592}}},
                         {9, -127, {{16, 1591}, {17, 1592}}},
                         {8, -134, {{13, 1586}, {14, 1587}, {16, 1588}, {17, 1589}}},
                         {11, 119, {{14, 1594}, {15, 1595}, {16, 1596}}},
                         {1, 51, {{14, 1576}, {17, 1577}}}};
  for (const Armed& a : armed) {
    SCOPED_TRACE(a.index);
    idle();
    click(a.index);
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_EQ(c.current_command, a.command);
    EXPECT_EQ(c.pending_command, a.command);
    EXPECT_EQ(c.command_panel_active, 1);
    for (auto [b, text] : a.buttons) {
      EXPECT_FALSE(v.uno[b]->isHidden()) << b;
      EXPECT_EQ(caption_text(v.uno[b]), frame::text(text)) << b;
    }
    if (a.command == -134) {
      EXPECT_EQ((std::pair{c.uno_button_colours[13], c.uno_button_colours[14]}), (std::pair{14, 7}));
    }
  }
  // "Seleccionar Curva" empties the list but keeps it created.
  EXPECT_EQ(cs.correction_point_count, 0);
  EXPECT_EQ(cs.correction_points_created, 1);
  EXPECT_EQ(grid_rows(), 0);

  // While a command waits, an action is refused.
  click(6);
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(2417)});
  idle();

  // "Añadir puntos" outside the point range, or from a start not below its end.
  auto& boxes = correction::Corr_Curv().Text15;
  boxes.at(4)->setText("0.5");
  boxes.at(5)->setText("1");
  cs.add_start_parameter = 0.2, cs.add_end_parameter = 0.8;
  click(7);
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(1582)});
  boxes.at(4)->setText("0");
  cs.add_start_parameter = cs.add_end_parameter = 0.5;
  click(7);
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(1583)});

  // "Guarda puntos" with no points stores none; other indexes do nothing.
  const int stored = frame::state().int_settings[frame::kStoredPointCount];
  for (int16_t index : {3, 12, -1}) {
    click(index);
    EXPECT_EQ(messages(), std::vector<std::string>{}) << index;
    EXPECT_EQ(c.current_command, 0) << index;
    EXPECT_EQ(c.command_panel_active, 0) << index;
  }
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], stored);
}

// The window's labels: the range and parameter labels arm their picks on
// the selected curve, and are refused without one; the others only close a
// pending pick on another curve.
TEST_F(CorrectionPoints, EachLabelArmsItsPickOrIsRefused) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& cs = correction::state();
  auto& nm = geometry::numerics();
  auto& labels = correction::Corr_Curv().Label10;
  auto idle = [&] { c.command_panel_active = 0, c.current_command = c.pending_command = 0; };
  auto click = [&](int16_t index) {
    first_box = drive.boxes().count();
    correction::corrcurvLabel10_Click(index);
  };
  frame::state().int_settings[frame::kCurrentCurve] = 0;
  for (auto [index, text] : {std::pair<int16_t, int>{6, 1568}, {7, 1568}, {0, 1568}, {10, 1568}, {9, 1571}, {8, 1571}}) {
    click(index);
    EXPECT_EQ(messages(), std::vector<std::string>{frame::text(text)}) << index;
    EXPECT_EQ(c.command_panel_active, 0) << index;
  }
  // A parameter label without a point list: its mode and colour, no pick.
  read_vda(kTwoLines);
  frame::state().int_settings[frame::kCurrentCurve] = 1;
  click(8);
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(1572)});
  EXPECT_EQ(nm.point_add_mode, 2);
  EXPECT_EQ(labels.at(8)->palette().color(QPalette::WindowText), platform::palette_colour(4));
  EXPECT_EQ(c.command_panel_active, 0);

  create_points(5);
  struct Pick {
    int16_t index;
    int command;
    int button_text;
    int start_other, end_other, add_mode;
  };
  const Pick picks[] = {{6, 38, 1570, 0, 0, 0}, {7, 44, 1570, 0, 0, 0}, {0, 38, 1570, 1, 0, 0},
                        {10, 44, 1570, 2, 1, 0}, {9, 38, 1573, 2, 2, 1}, {8, 44, 1573, 2, 2, 2}};
  for (const Pick& p : picks) {
    SCOPED_TRACE(p.index);
    idle();
    nm.point_add_mode = 0;
    click(p.index);
    // Over a point list the range labels ask whether to drop it (No here).
    const bool range = p.button_text == 1570;
    EXPECT_EQ(messages(), range ? std::vector<std::string>{frame::text(1569)} : std::vector<std::string>{});
    EXPECT_EQ(cs.correction_point_count, 5);
    EXPECT_EQ(c.current_command, p.command);
    EXPECT_EQ(c.pending_command, p.command);
    EXPECT_EQ(c.saved_command, p.command);
    EXPECT_EQ(c.command_panel_active, 1);
    EXPECT_EQ(caption_text(forms::Vorlan().uno[15]), frame::text(p.button_text));
    EXPECT_EQ((std::tuple{cs.start_on_other_curve, cs.end_on_other_curve, nm.point_add_mode}),
              (std::tuple{p.start_other, p.end_other, p.add_mode}));
    EXPECT_EQ(labels.at(p.index)->palette().color(QPalette::WindowText), platform::palette_colour(4));
  }
  // While another command waits only "Nº de puntos" and "Por tolerancia"
  // pass; the other labels are refused.
  idle();
  c.command_panel_active = 1, c.current_command = 51;
  for (int16_t index : {4, 5, 1, 2, 3, 11}) {
    click(index);
    const bool passes = index == 4 || index == 5;
    EXPECT_EQ(messages(), passes ? std::vector<std::string>{} : std::vector<std::string>{frame::text(2417)}) << index;
  }
  idle();
  nm.point_add_mode = 0;
}

}  // namespace

namespace {

// The transfer between the two parallel lines: a stored point a quarter
// along the origin, deviation 0.5.
class Transfer : public CorrectionPoints {
 protected:
  Transfer() {
    if (!started) return;
    read_vda(kTwoLines);
    auto& cs = correction::state();
    cs.origin_curve = 1;
    cs.destination_curve = 2;
    cs.association_point_count = 1;
    cs.association_points.redim_preserve(6, 100);
    cs.association_points(1, 1) = 25.0, cs.association_points(2, 1) = 0.0, cs.association_points(3, 1) = 0.0;
    cs.association_points(4, 1) = 0.5;
    cs.association_points(6, 1) = 1;
  }
  // The stored point made last: its position and its companion.
  geometry::PointParamRecord last_stored() {
    const int n = frame::state().int_settings[frame::kStoredPointCount];
    const std::string all = drive.read("c:\\K_T_R\\temp\\puntos.par");
    return geometry::point_param_layout.decode(std::string_view(all).substr(size_t(n - 1) * 90, 90));
  }
};

TEST_F(Transfer, APointGoesToTheSameFractionOfTheDestinationDisplacedAlongTheNormal) {
  ASSERT_TRUE(started);
  // Kind 1 stores the displaced point with the foot as companion; kind 2
  // the foot with the displaced point as companion.
  struct Case {
    int inverted;
    double offset;
    double x;
    int kind;
  };
  for (const Case c : {Case{0, 0.0, 25.0, 1}, Case{1, 0.0, 75.0, 1}, Case{0, 10.0, 35.0, 1}, Case{0, 0.0, 25.0, 2}}) {
    SCOPED_TRACE(c.x + 1000 * c.kind);
    correction::state().association_inverted = c.inverted;
    correction::state().association_offset = c.offset;
    correction::state().association_points(6, 1) = c.kind;
    const int before = frame::state().int_settings[frame::kStoredPointCount];
    first_box = drive.boxes().count();
    correction::asociados_origen(1);
    EXPECT_EQ(messages(), std::vector<std::string>{});
    ASSERT_EQ(frame::state().int_settings[frame::kStoredPointCount], before + 1);
    const auto r = last_stored();
    EXPECT_NEAR(r.point_x, c.x, 0.05);
    const float displaced = c.kind == 1 ? r.point_y : r.second_vector[1];
    const float foot = c.kind == 1 ? r.first_vector[1] : r.point_y;
    EXPECT_NEAR(std::abs(displaced - 10.0), 0.5, 1e-3);  // -d along the normal
    EXPECT_NEAR(foot, 10.0, 1e-3);
    EXPECT_EQ(r.second_vector_set, c.kind == 2 ? 1 : 0);
    EXPECT_NEAR(r.label_value, 0.5, 1e-6);
    EXPECT_NEAR(correction::state().association_points(5, 1), 0.25, 1e-4);
    EXPECT_EQ(frame::command_state().current_command, 0);
  }
  // The stretch file is listed for deletion once, however many runs used it.
  ASSERT_TRUE(rt::files().is_open(frame::kDeletionList.channel));
  rt::files().flush(frame::kDeletionList.channel);
  const std::string listed = drive.read("c:\\K_T_R\\temp\\aborrar.dat");
  size_t lines = 0;
  for (size_t at = listed.find("filepunb.dat"); at != std::string::npos; at = listed.find("filepunb.dat", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << listed;
  // A preview keeps a marker and stores nothing.
  const int before = frame::state().int_settings[frame::kStoredPointCount];
  correction::state().association_offset = 0;
  correction::asociados_origen(0);
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], before);
  ASSERT_EQ(correction::association_markers().size(), 1u);
}

TEST_F(Transfer, RefusedStretchesAndPointsOffTheOriginCreateNothing) {
  ASSERT_TRUE(started);
  const int before = frame::state().int_settings[frame::kStoredPointCount];
  // Beside the origin's ends: text 111 and no point.
  correction::state().association_points(1, 1) = -30.0;
  first_box = drive.boxes().count();
  correction::asociados_origen(1);
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(111)});
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], before);
  // A stretch starting where it ends: the sampler's text 319.
  geometry::numerics().origin_start_parameter = geometry::numerics().origin_end_parameter = 0.5;
  first_box = drive.boxes().count();
  correction::asociados_origen(1);
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(319)});
  // No curves chosen: text 110.
  correction::state().destination_curve = 0;
  first_box = drive.boxes().count();
  correction::asociados_origen(1);
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(110)});
}

TEST(TransferStretch, TargetsAlongAStretch) {
  std::vector<MeasuredPointRecord> s(3);
  for (int i = 0; i < 3; ++i) s[size_t(i)].nominal_x = float(10 * i), s[size_t(i)].curve_distance = float(10 * i);
  EXPECT_NEAR(*correction::stretch_position(s, 5, 0.5), 0.25, 1e-9);
  EXPECT_NEAR(*correction::stretch_position(s, 20.005, 0), 1.0, 1e-9);
  EXPECT_FALSE(correction::stretch_position(s, 25, 0));
  EXPECT_NEAR((*correction::stretch_point(s, 5, false))[0], 5, 1e-9);
  EXPECT_NEAR((*correction::stretch_point(s, 5, true))[0], 15, 1e-9);
  EXPECT_NEAR((*correction::stretch_point(s, 20.005, false))[0], 20, 1e-9);
  EXPECT_FALSE(correction::stretch_point(s, 20.5, false));
  EXPECT_NEAR((*correction::stretch_point(s, -2, false))[0], -2, 1e-9);
}

}  // namespace

namespace {

TEST_F(CorrectionPoints, ABusyPanelIsToldOnceForTheTensionsTyped) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  c.command_panel_active = 1;
  frame::command_state().current_command = 51;
  first_box = drive.boxes().count();
  auto* box = correction::Corr_Curv().Text12.at(2);
  for (const char* typed : {"2", "2.", "2.5"}) box->setText(typed);
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(2417)});
  EXPECT_EQ(frame::state().start_tension, 2.5);
}

// The main window's twin: its fit settings reach the fit the window runs,
// and its scale box takes "3 : 1" and refuses what is no scale.
TEST_F(CorrectionPoints, TheTwinPanelsSettingsAndScale) {
  ASSERT_TRUE(started);
  auto& v = forms::Vorlan();
  auto& f = correction::Corr_Curv();
  v.Text13.at(1)->setText("0.4");
  v.Text12.at(3)->setText("3");
  v.Check1.at(3)->setChecked(false);
  EXPECT_EQ(rt::from_qstring(f.Text13.at(1)->text()), "0.4");
  EXPECT_EQ(rt::from_qstring(f.Text12.at(3)->text()), "3");
  EXPECT_FALSE(f.Check1.at(3)->isChecked());
  EXPECT_EQ(frame::state().end_tension, 3.0);
  // And back: the window's box shows in the twin.
  f.Text12.at(2)->setText("4");
  EXPECT_EQ(rt::from_qstring(v.Text12.at(2)->text()), "4");

  v.Text15.at(3)->setText("3 : 1");
  forms::opciones_Text15_KeyDown(3, 13);
  EXPECT_EQ(view::state().view_scale_x, 3.0);
  EXPECT_EQ(view::state().view_scale_y, 3.0);
  // The box reads back as the same scale (the repaint shows it there too).
  EXPECT_EQ(forms::typed_scale(rt::from_qstring(v.Text15.at(3)->text())), 3.0);
  for (const char* refused : {"0", "-2 : 1", "abc", "1e400 : 1"}) {
    first_box = drive.boxes().count();
    v.Text15.at(3)->setText(refused);
    forms::opciones_Text15_KeyDown(3, 13);
    EXPECT_EQ(view::state().view_scale_x, 3.0) << refused;
    EXPECT_EQ(messages(), std::vector<std::string>{frame::text(6962)}) << refused;
    EXPECT_EQ(rt::from_qstring(v.Text15.at(3)->text()), "3 : 1") << refused;  // the scale in force
  }
}

}  // namespace

// A range box no real can be is refused, naming the box by its label,
// before any point is taken.
TEST_F(CorrectionPoints, ARangeNoRealCanBeIsRefusedBeforeAnyPointIsTaken) {
  ASSERT_TRUE(started);
  auto& boxes = correction::Corr_Curv().Text15;
  auto& labels = correction::Corr_Curv().Label10;
  const struct {
    int box, label;
  } ranges[] = {{4, 6}, {5, 7}};
  for (const QString& text : {QString("1e400"), QString("-1e400"), QString(5000, '9')}) {
    for (const auto& r : ranges) {
      boxes.at(4)->setText("0");
      boxes.at(5)->setText("1");
      boxes.at(r.box)->setText(text);
      create_points(11);
      const std::vector<std::string> told = messages();
      ASSERT_EQ(told.size(), 1u) << r.box;
      const std::string name = frame::field_name(rt::from_qstring(labels.at(r.label)->text()));
      EXPECT_NE(told[0].find("\"" + name + "\""), std::string::npos) << told[0];
      EXPECT_EQ(correction::state().correction_point_count, 0);
    }
  }
  boxes.at(4)->setText("0");
  boxes.at(5)->setText("1");
  create_points(11);
  EXPECT_EQ(correction::state().correction_point_count, 11);
}
