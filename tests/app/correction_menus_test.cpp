// The curve-correction menus of the main window, the approximation panel's
// uses and the option panels, driven through the menu items, the panel's
// entries and the panels' mouse handlers of the running window.
#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "app_fixture.h"
#include "commands/approximation_panel.h"
#include "commands/options.h"
#include "commands/state.h"
#include "correction/corr_curv.h"
#include "correction/correction_menus.h"
#include "correction/measured_points.h"
#include "correction/points.h"
#include "correction/state.h"
#include "forms/option_panels.h"
#include "forms/side_forms.h"
#include "frame/numbered_settings.h"
#include "frame/texts.h"
#include "machining/state.h"
#include "platform/palette.h"

namespace {

using Record = platform::ScriptedDialogs::Record;

// Starts the main window in a chosen mode and lets a test queue answers, trigger menu items or
// panel entries, and then read back the boxes shown, the captions and the global state. Box counts
// and message lists run from the end of the start-up and are not cleared between steps, so a later
// expectation in a test must include what earlier steps showed.
class CorrectionMenus : public AppTest {
 protected:
  // The state structures are process-wide and keep what the previous test left, so they go back to
  // their defaults before start() builds the window from them. A constructor cannot hold a fatal
  // assertion, so the outcome is kept in `started` and each test asserts it first. The box count
  // is taken last, which leaves the start-up's own boxes out of shown().
  explicit CorrectionMenus(int mode = 2) {
    correction::menu_state() = {};
    correction::state() = {};
    machining::state() = {};
    commands::options() = {};
    started = !start(mode);
    first_ = drive.boxes().count();
  }
  // The boxes shown since the start-up.
  std::vector<Record> shown() {
    // Returns copies, so a result stays valid when later clicks add more records.
    const auto& all = drive.boxes().records();
    return {all.begin() + long(first_), all.end()};
  }
  // Texts of the message boxes only, in the order shown. Input and file boxes are passed over, so
  // a cancelled input leaves this list unchanged.
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& r : shown())
      if (r.kind == Record::kMessage) out.push_back(r.message.text);
    return out;
  }
  size_t inputs() {
    size_t n = 0;
    for (const auto& r : shown()) n += r.kind == Record::kInput;
    return n;
  }
  // Searches back from the newest record and does not stop at the start-up mark. With no input box
  // at all it throws, which fails the test instead of returning a false record. The reference
  // points into the drive's list, so read it before another box is shown.
  const Record& last_input() {
    const auto& all = drive.boxes().records();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->kind == Record::kInput) return *it;
    throw std::runtime_error("no input box");
  }
  static std::string text_of(const QAction* a) { return rt::from_qstring(a->text()); }
  // Line edits and buttons are recognised by their type; whatever remains is cast to a label
  // without a check, so pass no other kind of widget.
  static std::string text_of(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return rt::from_qstring(e->text());
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return rt::from_qstring(b->text());
    return rt::from_qstring(static_cast<const QLabel*>(w)->text());
  }
  // Must be called before the click that opens the box, since the handler waits for its answer.
  // Answers are used up in the order queued, and an empty text stands for Cancel.
  void answer(const std::string& a) { drive.boxes().queue(a); }

  bool started = false;
  size_t first_ = 0;
};

// In mode 17 the approximation panel serves as the correction menu from the start, with
// correction_approx_mode at 1, so these tests can click its entries at once.
class CorrectionApplication : public CorrectionMenus {
 protected:
  CorrectionApplication() : CorrectionMenus(17) {}
};

// An added point goes to both point files, at its place between two
// points, with a factor of 1 and in the fit, at the places the point record
// gives those fields; it stays where it was put and keeps the deviation
// with the opposite sign.
TEST_F(CorrectionMenus, AnAddedPointIsInTheFitWithAFactorOfOne) {
  ASSERT_TRUE(started);
  frame::state().int_settings[frame::kCurrentCurve] = 1;
  correction::MeasuredPointRecord a, b;
  // Two points at x = 0 and x = 2 with y = 2, and 2 apart along the curve, which leaves room for a
  // third between them.
  a.nominal_x = a.current_x = 0, b.nominal_x = b.current_x = 2, b.curve_distance = 2;
  a.nominal_y = a.current_y = b.nominal_y = b.current_y = 2;
  correction::write_both_point_files(1, {a, b});
  correction::state().correction_points_created = 1;
  correction::state().correction_point_count = 2;
  // Position (1, 2, 3), direction (0, 1, 0), then 1 to say that a deviation is given and 0.5 as
  // its size. x = 1 lies halfway between the points at 0 and 2, so the new point becomes the
  // second of three.
  correction::anadir_punto(1, 2, 3, 0, 1, 0, 1, 0.5, 0, 0, 0);
  ASSERT_EQ(correction::state().correction_point_count, 3);
  for (const char* file : {"c:\\K_T_R\\temp\\filepuun.dat", "c:\\K_T_R\\temp\\filepunt.dat"}) {
    // A record takes 100 bytes, so the second one starts at byte 100.
    const std::string r = drive.read(file).substr(100, 100);
    ASSERT_EQ(r.size(), 100u) << file;
    float factor = 0;
    int16_t in_fit = 0, note_length = -1;
    // The three fields are read at their byte offsets, not through the layout: if encoder and
    // decoder shared a wrong offset, a round trip would still agree.
    std::memcpy(&factor, r.data() + 50, 4);
    std::memcpy(&in_fit, r.data() + 54, 2);
    std::memcpy(&note_length, r.data() + 56, 2);
    EXPECT_EQ(factor, 1.0f) << file;
    EXPECT_EQ(in_fit, 1) << file;
    EXPECT_EQ(note_length, 0) << file;
    const auto p = correction::measured_point_layout.decode(r);
    EXPECT_EQ(p.current_y, 2.0f) << file;  // "Generar resto" moves it
    EXPECT_EQ(p.deviation, -0.5f) << file;
  }
}

TEST_F(CorrectionMenus, BusyGuardRefusesEveryMenuButTheStartAndEndPicks) {
  ASSERT_TRUE(started);
  auto& v = forms::Vorlan();
  auto& c = commands::state();
  // A command other than the two picks, waiting with the panel flag set, is what the guard takes
  // as busy.
  c.command_panel_active = 1;
  c.current_command = 51;
  emit v.crearpuntos->aboutToShow();
  v.crea_puntos[8]->trigger();
  v.iniciar[9]->trigger();
  v.linea_cero[1]->trigger();
  // One refusal for each of the four actions above; opening the menu counts as one too. No answer
  // was queued, and the input count of 0 shows that the refusal comes before any box asks for a
  // value.
  EXPECT_EQ(messages(), std::vector<std::string>(4, frame::text(2417)));
  EXPECT_EQ(inputs(), 0u);

  // A start or end pick waiting leaves the menus usable.
  for (int command : {38, 44}) {
    c.current_command = command;
    answer("");
    // Reaching the input box proves that the item was let through. The empty answer cancels it, so
    // the message count stays at 4 while each of the two commands adds one input.
    v.crea_puntos[8]->trigger();
    EXPECT_EQ(messages().size(), 4u);
  }
  EXPECT_EQ(inputs(), 2u);
}

TEST_F(CorrectionMenus, SpacingValuesAreTypedAsOneNumberAndShownInBothMenus) {
  ASSERT_TRUE(started);
  auto& v = forms::Vorlan();
  auto& f = correction::Corr_Curv();
  answer("0,02");
  v.crea_puntos[8]->trigger();
  // The prompt and the default both show the value in force, 0.01, before the new one is taken.
  EXPECT_EQ(last_input().input.prompt, frame::text(2422) + " 0.01 ");
  EXPECT_EQ(last_input().input.title, frame::text(2423));
  EXPECT_EQ(last_input().input.default_text, "0.01");
  // The decimal comma is read as a point, and the value is shown without its leading zero. The
  // panel's box has a blank in front; the menu captions join the number straight to their text.
  EXPECT_EQ(text_of(f.Text15[6]), " .02");
  EXPECT_EQ(text_of(v.crea_puntos[8]), frame::text(149) + ".02");
  EXPECT_EQ(text_of(v.anade_puntos[7]), frame::text(146) + ".02");

  // Cancel, and an answer that is no single number, leave the box.
  answer("");
  v.anade_puntos[7]->trigger();
  answer("12abc");
  v.crea_puntos[8]->trigger();
  EXPECT_EQ(text_of(f.Text15[6]), " .02");
  // Only "12abc" is told; the cancelled box before it adds no message.
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(2549)});
  answer("25");
  v.anade_puntos[5]->trigger();
  EXPECT_EQ(text_of(f.Text15[7]), " 25");

  // One spacing choice for the panel and both menus.
  v.crea_puntos[4]->trigger();
  EXPECT_TRUE(f.Option2[0]->isChecked());
  // The same three choices sit one index lower in the second menu: items 3 to 5 here are items 2
  // to 4 there. Choosing item 4 must therefore tick item 3 of the other menu and clear its
  // neighbours.
  for (int i = 3; i <= 5; ++i) EXPECT_EQ(v.crea_puntos[i]->isChecked(), i == 4) << i;
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(v.anade_puntos[i]->isChecked(), i == 3) << i;
  EXPECT_EQ(correction::menu_state().point_spacing_mode, (std::array<int, 2>{0, 1}));
  v.anade_puntos[2]->trigger();
  // Item 2 is the first of the three choices, placing points by count, and it ticks its
  // counterpart, item 3, in the other menu.
  EXPECT_EQ(correction::menu_state().points_by_count, 1);
  EXPECT_TRUE(v.crea_puntos[3]->isChecked());
}

TEST_F(CorrectionMenus, TensionsAndToleranceOfTheCorrectedCurve) {
  ASSERT_TRUE(started);
  auto& v = forms::Vorlan();
  auto& s = frame::state();
  auto& f = correction::Corr_Curv();
  answer("1,5");
  v.curva_corregida[3]->trigger();
  EXPECT_EQ(text_of(f.Text12[2]), " 1.5 ");
  EXPECT_EQ(s.start_tension, 1.5);
  EXPECT_EQ(text_of(v.curva_corregida[3]), frame::text(2428) + " 1.5 ");
  answer("1.23456");
  v.curva_corregida[4]->trigger();
  // The typed tension is rounded to three decimals, 1.23456 to 1.235, and the caption shows the
  // rounded value, not the typed one.
  EXPECT_EQ(s.end_tension, 1.235);
  EXPECT_EQ(text_of(v.curva_corregida[4]), frame::text(2431) + " 1.235 ");

  // Cancel keeps the tension and the tolerance.
  answer("");
  v.curva_corregida[3]->trigger();
  answer("");
  v.curva_corregida[5]->trigger();
  EXPECT_EQ(s.start_tension, 1.5);
  // 10 is the smoothing factor in force since the start-up, so a cancelled box must not put 0 in
  // its place.
  EXPECT_EQ(geometry::numerics().smoothing_factor, 10.0);
  answer("0,2");
  v.curva_corregida[5]->trigger();
  EXPECT_EQ(geometry::numerics().smoothing_factor, 0.2);
  EXPECT_EQ(text_of(f.Text13[1]), " 0.2 ");
  EXPECT_EQ(text_of(v.curva_corregida[5]), frame::text(2434) + "0.2");
  EXPECT_TRUE(messages().empty());
}

TEST_F(CorrectionMenus, TangentItemsAndPanelBoxesStayInStep) {
  ASSERT_TRUE(started);
  auto& v = forms::Vorlan();
  auto& s = frame::state();
  auto& f = correction::Corr_Curv();
  // The steps below count on both tangents being on at the start; the expected values are
  // reversals of that state.
  ASSERT_EQ(s.tangent_at_start, 1);
  ASSERT_TRUE(v.curva_corregida[1]->isChecked());
  v.curva_corregida[1]->trigger();
  EXPECT_EQ(s.tangent_at_start, 0);
  EXPECT_FALSE(f.Check1[3]->isChecked());
  EXPECT_FALSE(v.curva_corregida[1]->isChecked());
  v.curva_corregida[1]->trigger();
  EXPECT_EQ(s.tangent_at_start, 1);
  EXPECT_TRUE(f.Check1[3]->isChecked());
  EXPECT_TRUE(v.curva_corregida[1]->isChecked());

  // The panel's box moves the mark; the menu item reverses both.
  f.Check1[2]->click();
  // The click switched the end tangent off, and the menu's mark follows although the menu was not
  // used. The trigger below then has to turn box and mark on together.
  EXPECT_EQ(s.tangent_at_end, 0);
  EXPECT_FALSE(v.curva_corregida[2]->isChecked());
  v.curva_corregida[2]->trigger();
  EXPECT_TRUE(f.Check1[2]->isChecked());
  EXPECT_TRUE(v.curva_corregida[2]->isChecked());
  v.curva_corregida[6]->trigger();
  EXPECT_TRUE(f.Check1[1]->isChecked());
  EXPECT_TRUE(v.curva_corregida[6]->isChecked());
}

TEST_F(CorrectionMenus, ZeroLineToleranceIsKeptAndNeverBelowTheLimit) {
  ASSERT_TRUE(started);
  auto& v = forms::Vorlan();
  EXPECT_EQ(text_of(v.linea_cero[1]), frame::text(2997) + "0.01");
  answer("0,02");
  v.linea_cero[1]->trigger();
  EXPECT_EQ(last_input().input.default_text, "0.01");
  EXPECT_EQ(text_of(v.linea_cero[1]), frame::text(2997) + "0.02");
  EXPECT_EQ(correction::zero_line_tolerance(), 0.02);
  // "0.0001" and "0" fall below the limit, the empty text is a cancel and "abc" is no number. Each
  // keeps 0.02, but the cancel is silent, so four answers give three messages.
  for (const char* refused : {"0.0001", "0", "", "abc"}) {
    answer(refused);
    v.linea_cero[1]->trigger();
    EXPECT_EQ(correction::zero_line_tolerance(), 0.02) << refused;
  }
  EXPECT_EQ(messages(), (std::vector<std::string>{frame::text(5341), frame::text(5341), frame::text(2549)}));

  // Item 0 arms the zero line; the menus then refuse until it ends.
  v.linea_cero[0]->trigger();
  auto& c = commands::state();
  // This command, together with the panel flag, makes the window busy. It is not one of the two
  // picks the guard lets pass, so the tolerance item is refused afterwards.
  EXPECT_EQ(c.current_command, -139);
  EXPECT_EQ(c.command_panel_active, 1);
  EXPECT_EQ(text_of(v.uno[17]), frame::text(2994));
  v.linea_cero[1]->trigger();
  EXPECT_EQ(messages().back(), frame::text(2417));
}

TEST_F(CorrectionMenus, StartMenuArmsThePickOfStoredPointsAndLeavesThePanelFlag) {
  ASSERT_TRUE(started);
  auto& v = forms::Vorlan();
  auto& c = commands::state();
  // Cleared here so that the 0 expected after the trigger shows that the item left the flag alone.
  c.command_panel_active = 0;
  v.iniciar[1]->trigger();
  EXPECT_EQ(c.current_command, -127);
  EXPECT_EQ(c.pending_command, -127);
  EXPECT_EQ(c.command_panel_active, 0);
  EXPECT_EQ(c.selection_mode, 1);
  // Of the 18 panel buttons just 14 to 17 may show. isHidden() asks for the button's own setting
  // and does not depend on whether its parents are on the screen.
  for (int b = 1; b <= 18; ++b) EXPECT_EQ(!v.uno[b]->isHidden(), b >= 14 && b <= 17) << b;
  EXPECT_EQ(text_of(v.uno[16]), frame::text(2797));
  EXPECT_EQ(text_of(v.uno[17]), frame::text(2798));
  // The two step buttons are shown but take no clicks.
  for (int b : {14, 15}) EXPECT_EQ(v.uno[b]->cursor().shape(), Qt::ForbiddenCursor) << b;
  for (int b : {16, 17}) EXPECT_EQ(v.uno[b]->cursor().shape(), Qt::ArrowCursor) << b;
}

TEST_F(CorrectionMenus, StartMenuToleranceAndPointCount) {
  ASSERT_TRUE(started);
  auto& v = forms::Vorlan();
  auto& nm = geometry::numerics();
  auto& g = geometry::model();
  // Cancel keeps the tolerance; a new one goes to the panel's box too.
  answer("");
  v.iniciar[3]->trigger();
  EXPECT_EQ(nm.smoothing_factor, 10.0);
  answer("0,5");
  // The second answer is for the question with text 2800 that follows a new tolerance. The
  // cancelled run before it asks no such question, hence the single message expected below.
  drive.boxes().queue(platform::kNo);
  v.iniciar[3]->trigger();
  EXPECT_EQ(nm.smoothing_factor, 0.5);
  EXPECT_EQ(text_of(correction::Corr_Curv().Text13[1]), " 0.5 ");
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(2800)});
  EXPECT_EQ(last_input().input.x_twips, 0);

  struct Case {
    const char* typed;
    int count;
    int text;  // 0: no message
  };
  // With 10 points present a count must lie between 3 and 10. "12" is too many; "2", "2.5" and the
  // empty text are too few, so here a cancel is told as well. "3.5" is rounded to 4. A refused
  // count leaves the 10.
  const Case cases[] = {{"12", 10, 2802}, {"2", 10, 2803}, {"", 10, 2803}, {"3", 3, 0}, {"3.5", 4, 0}, {"2.5", 10, 2803}};
  for (const auto& c : cases) {
    // An accepted count overwrites this number, so each case starts again from 10.
    g.point_count = 10;
    const size_t shown = messages().size();
    answer(c.typed);
    v.iniciar[4]->trigger();
    EXPECT_EQ(g.point_count, c.count) << c.typed;
    // The comparison adds 1 when the case names a text and 0 when it expects silence.
    EXPECT_EQ(messages().size(), shown + (c.text != 0)) << c.typed;
    if (c.text) {
      EXPECT_EQ(messages().back(), frame::text(c.text)) << c.typed;
    }
  }
}

// Writes the correction points: position and direction, flag 1 unless listed.
void write_points(testing_support::TestDrive& drive, const std::vector<std::array<float, 6>>& points,
                  int unflagged = 0) {
  std::string bytes;
  for (size_t i = 0; i < points.size(); ++i) {
    // The fields not set below stay zero. The position goes to bytes 12 to 23, the direction to
    // bytes 32 to 43 and the flag to bytes 44 and 45.
    std::string r(100, '\0');
    for (int k = 0; k < 3; ++k) std::memcpy(r.data() + 12 + 4 * k, &points[i][size_t(k)], 4);
    for (int k = 0; k < 3; ++k) std::memcpy(r.data() + 32 + 4 * k, &points[i][size_t(3 + k)], 4);
    // `unflagged` counts from 1, so the default 0 matches no point and all of them get the flag.
    const int16_t flag = int(i) + 1 == unflagged ? 0 : 1;
    std::memcpy(r.data() + 44, &flag, 2);
    bytes += r;
  }
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before an export reads it. The file carries no count of its own, which is why the state's
  // count must be set with it.
  std::ofstream(drive.host("c:\\K_T_R\\temp\\filepunt.dat"), std::ios::binary) << bytes;
  correction::state().correction_point_count = int(points.size());
}

TEST_F(CorrectionApplication, CorrectionMenuExportsThePointsAsStatements) {
  ASSERT_TRUE(started);
  auto& a = forms::aproximacion();
  EXPECT_EQ(correction::menu_state().correction_approx_mode, 1);
  EXPECT_FALSE(forms::Vorlan().correcciones->menuAction()->isVisible());
  EXPECT_TRUE(forms::Vorlan().lineacero->menuAction()->isVisible());
  frame::state().int_settings[frame::kCurrentCurve] = 1;
  write_points(drive, {{1, 2, 3, 0, 0, 2}, {-1.5f, 0.25f, 1e6f, 1, 0, 0}, {4, 5, 6, 0, 3, 4}});
  // The name is given without an ending; the export adds ".bas", as the next check shows.
  drive.boxes().queue(std::string("c:\\K_T_R\\temp\\puntos"));
  a.Label1_Click(6);
  EXPECT_EQ(lines("c:\\K_T_R\\temp\\puntos.bas"),
            (std::vector<std::string>{" P1=POINT/ 1,2,3", " P1=POINT/ -1.5,0.25,1000000", " P1=POINT/ 4,5,6"}));
  auto& m = correction::menu_state();
  EXPECT_EQ(m.corrected_start_tangent, (std::array<double, 4>{0, 0, 0, 1}));
  // Tangents are scaled to length 1 and start at index 1. The last direction (0, 3, 4) has length
  // 5 and gives 0.6 and 0.8; the first, (0, 0, 2), gives (0, 0, 1).
  EXPECT_EQ(m.corrected_end_tangent, (std::array<double, 4>{0, 0, 0.6, 0.8}));
  EXPECT_EQ(geometry::model().point_count, 3);
  // The table counts from 1 in both indexes: this is the z of the second point.
  EXPECT_EQ(geometry::model().point_table[2][3], 1e6);
  const auto dialog = shown().front();
  EXPECT_EQ(dialog.kind, Record::kFile);
  EXPECT_TRUE(dialog.file.save);
  EXPECT_TRUE(messages().empty());

  // An existing file is only replaced after Yes; a point without a
  // direction and an unmeasured point are told.
  write_points(drive, {{7, 8, 9, 0, 0, 0}}, 1);
  drive.boxes().queue(std::string("c:\\K_T_R\\temp\\puntos.bas"));
  drive.boxes().queue(platform::kNo);
  a.Label1_Click(6);
  // Answering No keeps the three statements of the first export.
  EXPECT_EQ(lines("c:\\K_T_R\\temp\\puntos.bas").size(), 3u);
  drive.boxes().queue(std::string("c:\\K_T_R\\temp\\puntos.bas"));
  drive.boxes().queue(platform::kYes);
  a.Label1_Click(6);
  EXPECT_EQ(lines("c:\\K_T_R\\temp\\puntos.bas"), std::vector<std::string>{" P1=POINT/ 7,8,9"});
  // The first 1563 belongs to the run answered No, which stops there. The second is answered Yes,
  // and that run goes on to tell of the missing direction and the unmeasured point.
  EXPECT_EQ(messages(), (std::vector<std::string>{frame::text(1563), frame::text(1563), frame::text(82),
                                                  frame::text(5342)}));
  // Cancel writes nothing.
  drive.boxes().queue(std::string(""));
  a.Label1_Click(6);
  // An empty queue shows that the file box did appear and took the cancel.
  EXPECT_EQ(drive.boxes().pending(), 0u);

  // A damaged point that is no number is told once and left out.
  write_points(drive, {{7, 8, 9, 0, 0, 1}, {std::numeric_limits<float>::quiet_NaN(), 1, 2, 0, 0, 1}, {3, 2, 1, 0, 0, 1}});
  drive.boxes().queue(std::string("c:\\K_T_R\\temp\\puntos.bas"));
  drive.boxes().queue(platform::kYes);
  a.Label1_Click(6);
  EXPECT_EQ(lines("c:\\K_T_R\\temp\\puntos.bas"), (std::vector<std::string>{" P1=POINT/ 7,8,9", " P1=POINT/ 3,2,1"}));
  ASSERT_EQ(error_reports().size(), 1u);
  // rfind with position 0 tests that the report begins with the overflow text; what follows it is
  // left open.
  EXPECT_EQ(error_reports()[0].rfind(rt::error_text(rt::kOverflow, frame::state().language), 0), 0u);
  EXPECT_EQ(geometry::model().point_count, 2);
}

TEST_F(CorrectionApplication, CorrectionMenuEntriesAndItsClosing) {
  ASSERT_TRUE(started);
  auto& a = forms::aproximacion();
  auto& c = commands::state();
  a.Label1_Click(1);
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(76)});
  frame::state().int_settings[frame::kCurrentCurve] = 2;
  a.Label1_Click(2);
  EXPECT_EQ(c.current_command, 44);
  EXPECT_EQ(c.pending_command, 44);
  EXPECT_EQ(text_of(forms::Vorlan().uno[15]), frame::text(77));

  answer("7,4");
  a.Label1_Click(7);
  // "7,4" reads as 7.4 and is rounded to the whole number 7.
  EXPECT_EQ(geometry::numerics().fixed_point_count, 7);
  EXPECT_EQ(text_of(a.Label1[7]), frame::text(84) + "7");
  answer("");
  a.Label1_Click(7);
  EXPECT_EQ(geometry::numerics().fixed_point_count, 7);

  // A count other than 0 is put here so that the reset done by the closing entry can be seen.
  correction::state().fitted_polyline_count = 5;
  a.Label1_Click(9);
  EXPECT_EQ(correction::menu_state().correction_approx_mode, 0);
  EXPECT_EQ(correction::state().fitted_polyline_count, 0);
  EXPECT_FALSE(a.isVisible());

  // "Correciones" item 0 opens it again with its nine entries.
  forms::Vorlan().iniciar[0]->trigger();
  EXPECT_EQ(correction::menu_state().correction_approx_mode, 1);
  EXPECT_TRUE(a.isVisible());
  // The panel has 17 entries, of which this menu uses the first nine; the rest must be hidden.
  for (int i = 1; i <= 17; ++i) EXPECT_EQ(a.Label1[i]->isVisible(), i <= 9) << i;
  EXPECT_EQ(text_of(a.Label1[7]), frame::text(2794) + "7");
}

TEST_F(CorrectionMenus, ApproximationPanelHoverOptionsAndUtilities) {
  ASSERT_TRUE(started);
  auto& a = forms::aproximacion();
  a.Label1_MouseMove(5);
  a.Label1_MouseMove(2);
  // Moving on to entry 2 has to give entry 5 its normal colour back, so that one entry at a time
  // stands out.
  EXPECT_EQ(a.Label1[5]->palette().color(QPalette::Window), platform::system_colour(15));
  EXPECT_EQ(a.Label1[2]->palette().color(QPalette::Window), QColor(128, 0, 0));

  // The options of command 33: refusals in a message box, limits kept.
  commands::state().poles_on_approximation_panel = 1;
  auto& nm = geometry::numerics();
  nm.smoothing_factor = 0.001;
  a.Label1_Click(2);
  nm.smoothing_factor = 333;
  a.Label1_Click(6);
  EXPECT_EQ(nm.smoothing_factor, 333);
  // Entry 6 triples the factor. 332 becomes 996, while 333, which would become 999, was refused
  // above and stayed as it was.
  nm.smoothing_factor = 332;
  a.Label1_Click(6);
  EXPECT_EQ(nm.smoothing_factor, 996);
  EXPECT_EQ(messages(), (std::vector<std::string>{frame::text(51), frame::text(57), frame::text(56)}));
  EXPECT_EQ(inputs(), 0u);
  answer("6,6");
  a.Label1_Click(1);
  // The degree is a whole number: "6,6" reads as 6.6 and is rounded to 7.
  EXPECT_EQ(commands::state().fit_degree, 7);
  EXPECT_EQ(text_of(a.Label1[1]), frame::text(49) + "7");
  // The start tangent switched off also clears the correction panel's twin box.
  a.Label1_Click(3);
  EXPECT_EQ(frame::state().tangent_at_start, 0);
  EXPECT_FALSE(forms::Vorlan().Check1[3]->isChecked());
  EXPECT_EQ(text_of(a.Label1[3]), frame::text(53));

  // The utilities dialog closes on any entry.
  commands::state().poles_on_approximation_panel = 0;
  frame::state().aproximacion_as_dialog = 1;
  a.show();
  a.Label1_Click(5);
  EXPECT_EQ(frame::state().aproximacion_as_dialog, 0);
  EXPECT_FALSE(a.isVisible());
}

TEST_F(CorrectionMenus, ContouringPanelAllowancesAndJobKind) {
  ASSERT_TRUE(started);
  auto& a = forms::aproximacion();
  commands::options().contour_panel_mode = 1;
  answer("0,25");
  a.Label1_Click(4);
  EXPECT_EQ(machining::state().machining_allowance_a, 0.25);
  EXPECT_EQ(text_of(a.Label1[4]), frame::text(63) + "0.25");
  answer("");
  a.Label1_Click(5);
  // Cancel leaves the second allowance at 0, and the box had offered that value as its default.
  EXPECT_EQ(machining::state().machining_allowance_b, 0.0);
  EXPECT_EQ(last_input().input.default_text, "0.0 ");

  // The caption is set by hand to give the cycle a known start. From text 59 a click leads to text
  // 60 with command 45, and the next to text 61 with command 39.
  a.Label1[2]->setText(rt::to_qstring(frame::text(59)));
  a.Label1_Click(2);
  EXPECT_EQ(frame::command_state().current_command, 45);
  EXPECT_EQ(text_of(a.Label1[2]), frame::text(60));
  a.Label1_Click(2);
  EXPECT_EQ(frame::command_state().current_command, 39);
  EXPECT_EQ(text_of(a.Label1[2]), frame::text(61));
  // No contour yet: the contour entries refuse.
  a.Label1_Click(8);
  a.Label1_Click(13);
  EXPECT_EQ(messages(), (std::vector<std::string>{frame::text(67), frame::text(72)}));
}

TEST_F(CorrectionMenus, OptionPanelsReapplyTheirValues) {
  ASSERT_TRUE(started);
  auto& v = forms::Vorlan();
  auto& s = frame::state();
  v.Text12[0]->setText("2.5");
  // Typing the factor alone is not what is tested: the click on the check box reads the text and
  // applies it.
  v.Check1[0]->click();
  EXPECT_EQ(s.magnify_factor, 2.5);
  v.Text13[0]->setText("");
  v.Text14[0]->setText("0.7");
  forms::opciones_Label_Click("Label12", 0);
  // An empty band box counts as 0, and both limits are read by the one click on the label.
  EXPECT_EQ(s.tolerance_band_low, 0.0);
  EXPECT_EQ(s.tolerance_band_high, 0.7);
  // setChecked() emits toggled but not clicked, so the setting has to follow the box's state and
  // not just the mouse.
  v.Check1[2]->setChecked(false);
  EXPECT_EQ(s.tangent_at_end, 0);
}

TEST_F(CorrectionMenus, PanelsMoveAndTheCorrectionPanelResizesFromItsCorner) {
  ASSERT_TRUE(started);
  auto& v = forms::Vorlan();
  QGroupBox* twin = v.opciones_frame[1];
  const double w_tw = v.width_tw(twin), h_tw = v.height_tw(twin);
  // 0.969 of the width is just short of the corner zone, although the height is inside it: both
  // must be in reach before a resize is armed.
  forms::opciones_frame_MouseDown(1, 0.969 * w_tw, 0.99 * h_tw);
  EXPECT_EQ(forms::panel_resize_state(), 0);
  forms::opciones_frame_MouseDown(1, 0.98 * w_tw, 0.98 * h_tw);
  EXPECT_EQ(forms::panel_resize_state(), 1);
  EXPECT_EQ(text_of(v.textoinf), frame::text(3050));
  // Dragged far past the top left corner: the panel keeps a usable size.
  forms::opciones_frame_MouseMove(1, -50000, -50000);
  // The resize state goes from 0, none, to 1 when the corner is pressed and to 2 once the pointer
  // has moved.
  EXPECT_EQ(forms::panel_resize_state(), 2);
  // Sizes are whole pixels of about 15 twips, so the minimum can be met to within 20 twips only.
  EXPECT_NEAR(v.width_tw(twin), forms::kPanelMinimumTw, 20);
  EXPECT_NEAR(v.height_tw(twin), forms::kPanelMinimumTw, 20);
  EXPECT_TRUE(error_reports().empty());

  // Released over itself, a panel moves by the pointer's displacement.
  QGroupBox* sections = v.opciones_frame[0];
  const auto before = sections->geometry();
  forms::opciones_frame_MouseDown(0, 300, 300);
  // The drop is given in the panel's own twips. 150 across and 300 down from the pressed spot make
  // 10 and 20 pixels at 15 twips each.
  forms::opciones_frame_DragDrop(0, 0, 300 + 150, 300 + 300);
  EXPECT_NEAR(sections->x() - before.x(), 10, 1);
  EXPECT_NEAR(sections->y() - before.y(), 20, 1);
}

}  // namespace

namespace {

TEST_F(CorrectionMenus, StartMenuComputesTheCorrectedCurveAndDrawsAStretch) {
  ASSERT_TRUE(started);
  auto& v = forms::Vorlan();
  auto& g = geometry::model();
  const int before = g.curve_count;
  g.point_count = 6;
  // Points are stored from index 1, with the coordinates in columns 1 to 3. x runs evenly from 20
  // to 120 while y follows a sine wave.
  for (int i = 1; i <= 6; ++i) g.point_table[size_t(i)] = {0.0, 20.0 * i, 10.0 * std::sin(i * 0.5), 0.0};
  v.iniciar[2]->trigger();
  // The fitted curve waits beyond the last curve for "Guarda Curva".
  ASSERT_EQ(g.curve_count, before);
  const auto& cs = correction::state();
  EXPECT_EQ(cs.fitted_polyline_count, 0);
  correction::dibu_nurbs(0.0, 1.0);
  // Six pieces between neighbouring points plus the last end: 6 * (6 - 1) + 1 = 31.
  ASSERT_EQ(cs.fitted_polyline_count, 6 * 6 - 5);
  EXPECT_NEAR(cs.fitted_polyline(1, 1), 20.0, 0.5);
  EXPECT_NEAR(cs.fitted_polyline(1, cs.fitted_polyline_count), 120.0, 0.5);
  // The picks of curve creation are left as they were.
  EXPECT_EQ(g.picked_point_count, 0);

  // A stretch: split at a comma or a blank; anything else is refused.
  answer(" 0.5 1 ");
  v.iniciar[5]->trigger();
  // Half of the way from x = 20 to x = 120 is 70. The curve's parameter does not run exactly with
  // x, hence the wide margin.
  EXPECT_NEAR(cs.fitted_polyline(1, 1), 70.0, 5.0);
  for (const char* refused : {"0.2;0.6", "0.6,0.2"}) {
    answer(refused);
    v.iniciar[5]->trigger();
    EXPECT_EQ(messages().back(), frame::text(2805)) << refused;
  }
  // Two refusals and no more: the accepted stretch was drawn without a message.
  EXPECT_EQ(messages().size(), 2u);
}

}  // namespace

namespace {

// In mode 3 the approximation panel holds the contouring entries, and the window keeps it open.
class ContouringApplication : public CorrectionMenus {
 protected:
  ContouringApplication() : CorrectionMenus(3) {}
};

TEST_F(ContouringApplication, ThePanelStaysOpenAndReadsItsEntries) {
  ASSERT_TRUE(started);
  auto& a = forms::aproximacion();
  ASSERT_TRUE(a.isVisible());
  EXPECT_EQ(commands::options().contour_panel_mode, 1);
  a.close();
  // The panel turns down the request to close, so it is still there after close().
  EXPECT_TRUE(a.isVisible());
  // The correction menus are not in this application's bar.
  auto& v = forms::Vorlan();
  for (QMenu* m : {v.correcciones, v.crearpuntos, v.lineacero, v.geometria})
    EXPECT_FALSE(m->menuAction()->isVisible()) << rt::from_qstring(m->objectName());
}

}  // namespace

namespace {

TEST_F(CorrectionApplication, CaptionsFollowTheLanguage) {
  ASSERT_TRUE(started);
  auto& v = forms::Vorlan();
  EXPECT_EQ(text_of(v.crearpuntos->menuAction()), frame::text(1876));
  commands::verdost_Click(1);
  // Checked before the captions, because the literal English texts below hold for this language
  // alone.
  ASSERT_EQ(frame::state().language, 2);
  EXPECT_EQ(text_of(v.linea_cero[0]), "Create the zero line");
  EXPECT_EQ(text_of(v.crearpuntos->menuAction()), "Create Points");
}

}  // namespace

namespace {

TEST_F(ContouringApplication, AProgramReadBecomesTheContourAndLeavesNoToolPath) {
  ASSERT_TRUE(started);
  auto& a = forms::aproximacion();
  auto& s = frame::state();
  drive.write_text("c:\\K_T_R\\temp\\contorno.iso",
                   "%\nN10 G90 G01 X0 Y0 Z0\nN20 X50 Y0\nN30 X50 Y30\nN40 G00 Z50\nN50 G01 X0 Y0 Z0\nN60 X10 Y0\nM30\n");
  drive.boxes().queue(std::string("c:\\K_T_R\\temp\\contorno.iso"));
  // The reader takes two answers, the file name first and then this one, so the order of the queue
  // matters.
  drive.boxes().queue(std::string("5"));
  a.Label1_Click(1);
  EXPECT_EQ(s.int_settings[frame::kCurrentCurve], 1);
  // The program read serves as a contour: it adds one curve and must leave no tool path elements
  // behind.
  EXPECT_EQ(s.int_settings[frame::kToolPathElementCount], 0);
  EXPECT_EQ(geometry::model().curve_count, 1);
  EXPECT_TRUE(error_reports().empty());

  // Cancelling the reader ends the click with nothing read.
  drive.boxes().queue(std::string(""));
  a.Label1_Click(1);
  // The contour of the first read is gone as well: a cancelled read leaves no curve and no
  // selection, not the previous ones.
  EXPECT_EQ(geometry::model().curve_count, 0);
  EXPECT_EQ(s.int_settings[frame::kCurrentCurve], 0);
}

}  // namespace

// The pick of a stretch's start shows the message list over the panel, whose
// only button left is the one that ends the pick: the list stops above it,
// and gets its height back when the panel's buttons come back.
TEST_F(CorrectionApplication, TheMessageListLeavesTheConfirmationButtonFree) {
  ASSERT_TRUE(started);
  auto& v = forms::Vorlan();
  frame::state().int_settings[frame::kCurrentCurve] = 1;
  correction::correction_menu_click(1);
  QWidget* list = v.masinfo;
  QPushButton* end = v.uno.at(15);
  ASSERT_FALSE(list->isHidden());
  ASSERT_FALSE(end->isHidden());
  // Brings a widget's rectangle into the coordinates of the list's parent, the system
  // list->geometry() uses. Without this the rectangles of widgets with different parents could not
  // be compared.
  const auto rect_of = [list](const QWidget* w) { return QRect(w->mapTo(list->parentWidget(), QPoint(0, 0)), w->size()); };
  const int laid = list->height();
  // Checks the premise: if the layout stopped placing the list over the button, the test would
  // pass without proving anything.
  ASSERT_TRUE(list->geometry().intersects(rect_of(end))) << "the layout no longer lays the list over the button";
  // The list gives way only when the pending events are handled, so the overlap still exists on
  // the line before.
  QCoreApplication::processEvents();
  EXPECT_FALSE(list->geometry().intersects(rect_of(end)));
  // Making room must not squeeze the list to nothing: two lines of text have to stay readable.
  EXPECT_GE(list->height(), 2 * list->fontMetrics().height());
  end->hide();
  QCoreApplication::processEvents();
  EXPECT_EQ(list->height(), laid);
}

// Texts no real can be keep the factor, the band and the tensions in force:
// the click that reads a box tells the refusal once, a key tells nothing.
TEST_F(CorrectionMenus, OptionBoxesKeepTheirValuesAgainstTextsNoRealCanBe) {
  ASSERT_TRUE(started);
  auto& v = forms::Vorlan();
  auto& s = frame::state();
  // 1e400 is beyond the largest double, about 1.8e308, and so is a row of 5000 nines.
  for (const QString& text : {QString("1e400"), QString("-1e400"), QString(5000, '9')}) {
    SCOPED_TRACE(text.left(8).toStdString());
    // Good values go in first in every round, since the round before left its refused text in the
    // boxes.
    v.Text12[0]->setText("2.5");
    v.Check1[0]->click();
    v.Text13[0]->setText("-0.5");
    v.Text14[0]->setText("0.5");
    forms::opciones_Label_Click("Label12", 0);
    v.Text12[2]->setText("1.5");
    // Counted after the good values are applied, so the differences below belong to the refused
    // texts.
    size_t before = messages().size();

    v.Text12[0]->setText(text);
    v.Check1[0]->click();
    EXPECT_EQ(s.magnify_factor, 2.5);
    EXPECT_EQ(messages().size(), before + 1);
    v.Text14[0]->setText(text);
    forms::opciones_Label_Click("Label12", 0);
    EXPECT_EQ(s.tolerance_band_low, -0.5);
    EXPECT_EQ(s.tolerance_band_high, 0.5);
    EXPECT_EQ(messages().size(), before + 2);
    v.Text12[2]->setText(text);
    // The tension box is read at each change of its text, with no click. That is why it keeps 1.5
    // silently, where a message would appear at every key.
    EXPECT_EQ(s.start_tension, 1.5);
    EXPECT_EQ(messages().size(), before + 2);
  }
}
