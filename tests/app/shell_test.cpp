// The main window shell: start-up stages, the second-level bar, closing,
// placement, timers and the layout figures.
#include <QGuiApplication>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <csignal>
#include <thread>
#include <map>

#include "app/captions.h"
#include "app/layout.h"
#include "frame/message_list.h"
#include "app/office.h"
#include "frame/settings_files.h"
#include "frame/slots.h"
#include "forms/asociar.h"
#include "forms/corr_curv.h"
#include "forms/designed_captions.h"
#include "forms/side_forms.h"
#include "frame/texts.h"
#include "app_fixture.h"
#include "commands/options.h"
#include "commands/panel.h"
#include "commands/state.h"
#include "platform/cmm.h"
#include "platform/settings_store.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/record.h"
#include "view/state.h"
#include "view/surface.h"

namespace {
const char* kShellBar = "c:\\K_T_R\\data\\menudos.dat";

class ShellTest : public AppTest {
 protected:
  ShellTest() { commands::state() = {}; }
  ~ShellTest() override { platform::set_cmm_part_program({}); }
  std::string bar_record(int n) { return drive.read(kShellBar).substr(size_t(n - 1) * 100, 100); }
  std::vector<std::string> message_texts() {
    std::vector<std::string> out;
    for (const auto& r : drive.boxes().records()) out.push_back(r.message.text);
    return out;
  }
};
}  // namespace

TEST(Layout, PanelAndBarButtonsFollowTheirFrames) {
  const auto p = app::panel_button_geometry(8775, 1335);
  EXPECT_NEAR(p[1].width, 1415.323, 1e-3);
  EXPECT_NEAR(p[1].height, 376.5625, 1e-4);
  const double lefts[6] = {40.438, 1496.198, 2951.959, 4407.719, 5863.479, 7319.24};
  for (int c = 0; c < 6; ++c) {
    EXPECT_NEAR(p[size_t(c + 1)].left, lefts[c], 1e-3) << c;
    EXPECT_NEAR(p[size_t(c + 13)].left, lefts[c], 1e-3) << c;
  }
  EXPECT_NEAR(p[1].top, 119.297, 1e-3);
  EXPECT_NEAR(p[7].top, 514.219, 1e-3);
  EXPECT_NEAR(p[18].top, 909.609, 1e-3);

  const auto b = app::bar_button_geometry(2415, 6000);
  EXPECT_NEAR(b[1].width, 1097.727, 1e-3);
  EXPECT_NEAR(b[48].height, 242.562, 1e-3);
  EXPECT_EQ(b[1].left, 73);
  EXPECT_EQ(b[2].left, 1244);
  EXPECT_EQ(b[1].top, 101);
  EXPECT_EQ(b[4].top, 347);
  EXPECT_EQ(b[47].top, 5754);
  EXPECT_EQ(b[48].top, 5754);

  // Frames too low for a button give buttons one twip high.
  EXPECT_EQ(app::panel_button_geometry(8775, 120)[5].height, 1);
  EXPECT_EQ(app::bar_button_geometry(2415, 120)[5].height, 1);
  EXPECT_NEAR(app::toolbar_button_height(1335), (5340 - 130) / 24.2, 1e-9);
  EXPECT_EQ(app::toolbar_button_height(32.5), 1);
}

TEST_F(ShellTest, TheCommandPanelIsBusyUnlessIdleOrHoldingACommandThatMayWait) {
  struct Case {
    int active, command;
    std::initializer_list<int> also_allowed;
    bool busy;
  };
  const Case cases[] = {
      {0, 12, {}, false},        {1, 12, {}, true},          {2, 12, {}, true},
      {1, 38, {}, false},        {1, 44, {}, false},         {1, 0, {}, true},
      {1, 31, {}, true},         {1, 31, {31, -150}, false}, {1, -150, {31, -150}, false},
      {1, 150, {31, -150}, true}, {1, 38, {31}, false},
  };
  for (const auto& c : cases) {
    commands::state().command_panel_active = c.active;
    commands::state().current_command = c.command;
    EXPECT_EQ(commands::panel_busy(c.also_allowed), c.busy) << c.active << " " << c.command;
  }
}

TEST_F(ShellTest, TheWindowIsLaidOutForItsApplication) {
  ASSERT_FALSE(start(17));
  forms::VorlanForm& v = forms::Vorlan();
  for (QSize size : {QSize(900, 600), QSize(1400, 900)}) {
    v.resize(size);
    v.Form_Resize();
    const auto p = v.box(v.Picture1), f1 = v.box(v.Frame1), f4 = v.box(v.Frame4);
    EXPECT_NEAR(p.width, 1830, 1e-6);
    EXPECT_NEAR(f1.top, p.top + p.height, 1e-6);
    EXPECT_NEAR(f4.left, p.left + p.width, 1e-6);
    EXPECT_NEAR(f4.height, p.height, 1e-6);
    EXPECT_NEAR(p.height, 0.8 * (1000 - p.top), 1e-6);
    EXPECT_NEAR(v.box(v.lastcommand).top, -1000, 1e-6);
    // The aspect ratio follows the drawing surface's shape.
    EXPECT_NEAR(view::state().view_aspect_ratio, v.width_tw(v.Picture1) / v.height_tw(v.Picture1), 1e-9);
  }
  EXPECT_TRUE(v.Frame4->isVisible());
  EXPECT_TRUE(v.dos[1]->isVisible());
  EXPECT_EQ(v.dos[1]->text(), QStringLiteral("Vista planta"));
  EXPECT_TRUE(v.dos[11]->text().isEmpty());
  EXPECT_EQ(frame::state().dos_button_codes[11], 2998);
  for (int b : {1, 2, 3, 15, 18}) EXPECT_TRUE(v.uno[b]->isVisible()) << b;
  for (int b : {16, 17}) EXPECT_FALSE(v.uno[b]->isVisible()) << b;
  // The correction form is the panel in use; its on-window twin stays hidden.
  EXPECT_FALSE(v.opciones_frame[1]->isVisible());
  EXPECT_TRUE(forms::Corr_Curv().isVisible());
  EXPECT_FALSE(forms::Asociar().isVisible());
  EXPECT_EQ(frame::state().layout_ready, 1);
}

TEST_F(ShellTest, ToolCompensationShowsItsOwnPanelAndNoBar) {
  ASSERT_FALSE(start(3));
  forms::VorlanForm& v = forms::Vorlan();
  v.resize(1000, 700);
  v.Form_Resize();
  for (int b = 1; b <= 18; ++b) {
    const bool shown = b == 3 || b == 4 || b == 9 || b == 10 || b == 13 || b == 14 || b == 18;
    EXPECT_EQ(v.uno[b]->isVisible(), shown) << b;
  }
  for (int i = 1; i <= 48; ++i) ASSERT_FALSE(v.dos[i]->isVisible()) << i;
  EXPECT_NEAR(v.box(v.Picture1).top, -1000, 1e-6);
  EXPECT_NEAR(v.box(v.Picture1).height, 1610, 1e-6);
  EXPECT_TRUE(forms::aproximacion().isVisible());
  EXPECT_EQ(commands::state().current_command, 0);
  EXPECT_TRUE(v.ver_menus->isChecked());
}

// The result buttons keep the width the layout gives them; a caption longer
// than that takes a smaller font, fitted again at every size of the window,
// and the full caption stays the button's text.
// The second-level bar at 1600 pixels: every installed caption shows whole,
// in a smaller font where its button is too narrow, so that the two window
// zooms can be told apart.
// The main window shown and laid out at `width` × `height`, and the bar
// buttons that show a caption.
std::vector<QPushButton*> captioned_bar_at(int width, int height) {
  forms::VorlanForm& v = forms::Vorlan();
  v.show();
  v.resize(width, height);
  v.Form_Resize();
  QCoreApplication::processEvents();
  std::vector<QPushButton*> out;
  for (int k = 1; k <= 48; ++k)
    if (v.dos.count(k) && !v.dos[k]->text().isEmpty() && !v.dos[k]->isHidden()) out.push_back(v.dos[k]);
  return out;
}

TEST_F(ShellTest, TheBarsCaptionsShowWholeAtSixteenHundredPixels) {
  ASSERT_FALSE(start(2));
  int installed = 0, two_lines = 0;
  for (const QPushButton* b : captioned_bar_at(1600, 1000)) {
    SCOPED_TRACE(rt::from_qstring(b->text()));
    const forms::CaptionLayout l = forms::wrapped_caption_layout(b);
    const QFontMetrics m(l.font);
    EXPECT_EQ(l.lines.join(' '), b->text());  // every word shown
    for (const QString& line : l.lines) EXPECT_LE(m.horizontalAdvance(line) + 8, b->width()) << l.font.pointSizeF();
    EXPECT_LE(m.lineSpacing() * int(l.lines.size()) + 2, b->height());
    two_lines += l.lines.size() == 2;
    ++installed;
  }
  EXPECT_GE(installed, 9);
  EXPECT_GE(two_lines, 2);  // the window zooms at least
}

// A window too narrow for the bar's captions even in the smallest font: each
// line keeps its start and ends with an ellipsis, inside its button, and the
// whole caption is the tooltip. A long confirmation caption of the command
// panel goes on two lines whole.
TEST_F(ShellTest, ANarrowBarCutsItsCaptionsAtTheirEndsAndTheirTooltipsHoldThemWhole) {
  ASSERT_FALSE(start(17));
  int elided = 0;
  for (QPushButton* b : captioned_bar_at(800, 800)) {
    SCOPED_TRACE(rt::from_qstring(b->text()));
    b->grab();  // painted once
    const forms::CaptionLayout l = forms::wrapped_caption_layout(b);
    const QFontMetrics m(l.font);
    for (const QString& line : l.lines) EXPECT_LE(m.horizontalAdvance(line) + 8, b->width());
    EXPECT_TRUE(b->text().startsWith(l.lines.front().left(1)));
    if (l.elided) {
      ++elided;
      EXPECT_TRUE(l.lines.back().endsWith(QChar(0x2026)));
      EXPECT_EQ(b->toolTip(), b->text());
    } else {
      EXPECT_EQ(l.lines.join(' '), b->text());
      EXPECT_TRUE(b->toolTip().isEmpty());
    }
  }
  EXPECT_GE(elided, 1);  // "Perspectiva" at least
  QPushButton* confirm = forms::Vorlan().uno[15];
  confirm->setText(QString::fromUtf8("Terminar la selección"));
  confirm->show();
  const forms::CaptionLayout l = forms::wrapped_caption_layout(confirm);
  EXPECT_FALSE(l.elided);
  EXPECT_EQ(l.lines.join(' '), confirm->text());
  for (const QString& line : l.lines) EXPECT_LE(QFontMetrics(l.font).horizontalAdvance(line) + 8, confirm->width());
}

// The result buttons in the tool compensation application and in contouring,
// where they lie elsewhere, in both languages.
class ResultButtons : public ShellTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(ResultButtons, FitTheirCaptionsToTheirWidthAtEverySize) {
  const auto [mode, language] = GetParam();
  ASSERT_FALSE(start(mode));
  if (language == 2) commands::verdost_Click(1);
  ASSERT_EQ(frame::state().language, language);
  forms::VorlanForm& v = forms::Vorlan();
  v.show();
  struct Case {
    QPushButton* button;
    rt::Bytes caption;
  } cases[] = {
      {v.lastmensaje, frame::text(1075) + "5."},
      {v.lastmensajec, frame::text(948) + "5.6 mm"},
      {v.lastmensajeb, frame::text(74) + "c:\\K_T_R\\temp\\contorno_de_prueba_1.iso"},
  };
  v.resize(1600, 1000);
  v.Form_Resize();
  for (const Case& c : cases) {
    forms::set_fitted_caption(c.button, rt::to_qstring(c.caption));
    c.button->show();
  }
  bool shrunk = false;
  for (QSize size : {QSize(1600, 1000), QSize(900, 600), QSize(1300, 800), QSize(1600, 1000)}) {
    v.resize(size);
    v.Form_Resize();
    QCoreApplication::processEvents();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.caption + " at " + std::to_string(size.width()));
      const QPushButton* b = c.button;
      const double base = b->parentWidget()->font().pointSizeF();
      const double point = b->font().pointSizeF();
      const int needed = QFontMetrics(b->font()).horizontalAdvance(b->text()) + 8;
      EXPECT_EQ(b->text(), rt::to_qstring(c.caption));
      EXPECT_LE(point, base);
      // It fits, or it is at the smallest readable size.
      EXPECT_TRUE(needed <= b->width() || point == 6.5) << needed << " " << b->width() << " " << point;
      // Never smaller than it must be.
      if (point < base) {
        QFont larger = b->font();
        larger.setPointSizeF(point + 0.5);
        EXPECT_GT(QFontMetrics(larger).horizontalAdvance(b->text()) + 8, b->width());
        shrunk = true;
      }
    }
  }
  EXPECT_TRUE(shrunk);
  // The short caption keeps the window's font at the largest size.
  EXPECT_EQ(v.lastmensaje->font().pointSizeF(), v.lastmensaje->parentWidget()->font().pointSizeF());
}

INSTANTIATE_TEST_SUITE_P(CompensationAndContouring, ResultButtons,
                         ::testing::Values(std::pair{3, 1}, std::pair{3, 2}, std::pair{18, 1}, std::pair{18, 2}));

// The contouring panel's entries carry the values in force; each caption
// shows whole in its entry, in a smaller font where it needs one, also when
// a value typed later makes it longer.
TEST_F(ShellTest, TheContouringPanelsEntriesShowTheirWholeCaptions) {
  ASSERT_FALSE(start(3));
  forms::aproximacionForm& a = forms::aproximacion();
  a.show();
  QCoreApplication::processEvents();
  auto fits = [](const QLabel* l) {
    return QFontMetrics(l->font()).horizontalAdvance(l->text()) + 2 <= l->width();
  };
  int shown = 0;
  for (int i = 1; i <= 17; ++i) {
    const QLabel* l = a.Label1.at(i);
    if (l->isHidden() || l->text().isEmpty()) continue;
    EXPECT_TRUE(fits(l)) << i << " " << rt::from_qstring(l->text());
    EXPECT_LE(l->geometry().right(), a.width()) << i;
    ++shown;
  }
  EXPECT_GE(shown, 10);
  const double base = a.font().pointSizeF();
  for (const char* value : {"10.0", "70.0", "1234.5678"}) {
    const QString caption = rt::to_qstring(frame::text(3626) + value);
    a.Label1.at(3)->setText(caption);
    QCoreApplication::processEvents();
    EXPECT_EQ(a.Label1.at(3)->text(), caption);
    EXPECT_TRUE(fits(a.Label1.at(3))) << value;
    EXPECT_LE(a.Label1.at(3)->font().pointSizeF(), base) << value;
  }
}

TEST_F(ShellTest, StartUpPlacesTheMessageButtonsAndSetsTheView) {
  struct Case {
    const char* file;
    double width;
  };
  for (const Case& c : {Case{"-900, -940, 100\n", 364}, Case{"-900 -940 100 0\n", 364},
                        Case{"-900\n-940\n100\n300\n", 300}}) {
    forms::unload_all_forms();
    frame::state() = {};
    drive.write_text("c:\\K_T_R\\data\\datos_propios.txt", c.file);
    ASSERT_FALSE(start(2));
    forms::VorlanForm& v = forms::Vorlan();
    // A missing fourth number is no error.
    EXPECT_EQ(error_reports().size(), 0u) << c.file;
    EXPECT_TRUE(v.lastmensajeb->isHidden());
  }
  EXPECT_NEAR(view::state().view_scale_x, 0.905, 1e-9);
  EXPECT_EQ(frame::state().message_list_count, -1);
  EXPECT_TRUE(rt::files().is_open(frame::kHoverTableFile));
  EXPECT_TRUE(rt::files().is_open(frame::kMessageLogFile));
  EXPECT_TRUE(drive.exists("c:\\K_T_R\\temp\\puntos.dib"));
  EXPECT_EQ(forms::Vorlan().windowTitle(), rt::to_qstring(frame::text(2652)));
}

TEST_F(ShellTest, TheSecondReadingOfTheNumberedSettingsKeepsDecimalCommas) {
  drive.write_text("c:\\K_T_R\\data\\vdatos.dat", "3 0,25 'comma\n7 1 'first\n7 2.5 'second\n");
  drive.write_text("c:\\K_T_R\\data\\jdatos.dat", "54 12.5 'x\n151 9 'too far\n55 12 'after\n0 4 'zero\n54 12 no apostrophe\n");
  ASSERT_FALSE(start(17));
  const auto& s = frame::state();
  EXPECT_DOUBLE_EQ(s.real_settings[frame::kCheckedMoveStart], 0.25);
  EXPECT_DOUBLE_EQ(s.real_settings[7], 2.5);
  EXPECT_EQ(s.int_settings[frame::kToolPathRecordCount], 12);
  EXPECT_EQ(s.int_settings[frame::kToolPathElementCount], 12);
  // The second reading stores index 0 and reports 151 as out of range.
  EXPECT_EQ(s.int_settings[0], 4);
  const auto reports = error_reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find(rt::error_text(9, 1)), std::string::npos);
}

TEST_F(ShellTest, TheLaserItemAndFilesFollowTheLoadedSettingAndMarksShowTheValueInForce) {
  struct Case {
    const char* jdatos;
    bool item_shown;
    bool emptied;
  };
  const Case cases[] = {{"81 1 'laser\n", true, true}, {"81 0 'no laser\n", false, false}};
  for (const auto& c : cases) {
    forms::unload_all_forms();
    rt::files().close_all();
    frame::state() = {};
    drive.write_text("c:\\K_T_R\\data\\jdatos.dat", c.jdatos);
    drive.write_text("c:\\K_T_R\\temp\\laslind.dat", "1 2 3\n");
    drive.write_text("c:\\K_T_R\\temp\\lasline.dat", "4 5 6\n");
    ASSERT_FALSE(start(2)) << c.jdatos;
    auto& v = forms::Vorlan();
    EXPECT_EQ(v.leevda[4]->isVisible(), c.item_shown) << c.jdatos;
    EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\laslind.dat").empty(), c.emptied) << c.jdatos;
    EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\lasline.dat").empty(), c.emptied) << c.jdatos;
    // Line 13 of activo.prm holds 0, the start-up sets 1: the marks show 1.
    EXPECT_EQ(frame::state().active_param_13, 1);
    EXPECT_TRUE(v.verdos[6]->isChecked());
    EXPECT_TRUE(v.para_metros[9]->isChecked());
  }
}

TEST_F(ShellTest, TheStartUpLoadsAllMarkerLinesAndTheRepaintShowsTheScale) {
  ASSERT_FALSE(start(2));
  auto& v = forms::Vorlan();
  ASSERT_EQ(v.Picture1->Line1.size(), 301u);  // elements 0 to 300
  for (const auto& [i, l] : v.Picture1->Line1) EXPECT_FALSE(l.Visible) << i;
  EXPECT_EQ(v.Picture1->Line1.rbegin()->first, 300);
  ASSERT_FALSE(view::state().scale_readout.empty());
  EXPECT_EQ(rt::from_qstring(v.Text15[3]->text()), view::state().scale_readout);
}

TEST_F(ShellTest, FatalStartUpFailuresEndTheProgramWithTheirMessage) {
  // The user's placement from an earlier run.
  platform::save_setting("Settings", "Izquierda", "1500");
  app::set_spreadsheet_factory([](const std::string&) -> std::shared_ptr<platform::SpreadsheetApp> {
    rt::raise(rt::kCannotCreateObject, "no office");
  });
  auto end = start(2);
  ASSERT_TRUE(end);
  ASSERT_FALSE(drive.boxes().records().empty());
  EXPECT_EQ(drive.boxes().records().back().message.text, frame::text(2644));
  EXPECT_TRUE(error_reports().empty());
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\aborrar.dat"));
  // The design placement is not saved over the user's.
  EXPECT_EQ(platform::get_setting("Settings", "Izquierda"), "1500");
}

TEST_F(ShellTest, TheGeneralApplicationShowsItsWindowWhileTheOfficeStarts) {
  std::atomic<bool> release{false}, returned{false};
  app::set_spreadsheet_factory([&](const std::string&) -> std::shared_ptr<platform::SpreadsheetApp> {
    // An office that takes its time to start (bounded, should it never be released).
    for (int i = 0; i < 300 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    returned = true;
    return nullptr;
  });
  QElapsedTimer clock;
  clock.start();
  ASSERT_FALSE(start(2));
  EXPECT_LT(clock.elapsed(), 1500);
  EXPECT_FALSE(returned);  // the start-up did not wait for the office
  EXPECT_TRUE(forms::Vorlan().isVisible());
  release = true;
  app::wait_for_spreadsheet_check();
  EXPECT_TRUE(returned);
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  const auto messages = message_texts();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), frame::text(2644)), 0);
  EXPECT_FALSE(forms::Vorlan().unloaded());
}

// A proof begun early is the one the start-up step reports: one office is
// started, and the step waits only what is left of its bound.
TEST_F(ShellTest, AnOfficeProofBegunEarlyIsTakenOverByTheStep) {
  std::atomic<bool> release{false};
  std::atomic<int> starts{0};
  app::set_spreadsheet_factory([&](const std::string&) -> std::shared_ptr<platform::SpreadsheetApp> {
    ++starts;
    for (int i = 0; i < 300 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return nullptr;
  });
  const rt::Bytes progid = "Excel.Application";
  app::begin_spreadsheet_check(progid);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int reports = 0;
  std::exception_ptr failure;
  QElapsedTimer clock;
  clock.start();
  app::check_spreadsheet_start(progid, std::chrono::milliseconds(150), [&](std::exception_ptr f) {
    ++reports;
    failure = f;
  });
  EXPECT_LT(clock.elapsed(), 100);
  EXPECT_EQ(reports, 0);
  release = true;
  QElapsedTimer settle;
  settle.start();
  while (reports == 0 && settle.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(failure);
  EXPECT_EQ(starts, 1);
  app::set_spreadsheet_factory({});
}

TEST_F(ShellTest, TheTemplateModesShowTheirWindowWhileTheOfficeStartsAndUseThatOffice) {
  for (int mode : {14, 145}) {
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    std::atomic<bool> office_up{false};
    app::set_spreadsheet_factory([&](const std::string&) -> std::shared_ptr<platform::SpreadsheetApp> {
      ++started;
      for (int i = 0; i < 1000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      office_up = true;
      return nullptr;
    });
    forms::unload_all_forms();
    frame::state() = {};
    ASSERT_FALSE(start(mode)) << mode;
    // The start did not wait for the office, however long the office takes
    // (it is held until released below).
    EXPECT_FALSE(office_up) << mode;
    EXPECT_TRUE(forms::Vorlan().isVisible()) << mode;
    // A command that needs the office meanwhile waits for the one being
    // started instead of starting a second one.
    std::thread releaser([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      release = true;
    });
    frame::start_spreadsheet(frame::text(2643));
    releaser.join();
    EXPECT_EQ(started, 1) << mode;
    // Once taken, a later command starts its own.
    frame::start_spreadsheet(frame::text(2643));
    EXPECT_EQ(started, 2) << mode;
    EXPECT_FALSE(forms::Vorlan().unloaded()) << mode;
  }
}

TEST_F(ShellTest, TheCmmApplicationsNeedTheCmmSoftwareAndAMarkedCommand) {
  platform::set_cmm_part_program("c:\\K_T_R\\temp\\partprog.txt");
  // No CMM software.
  auto end = start(8);
  ASSERT_TRUE(end);
  EXPECT_EQ(drive.boxes().records().back().message.text, frame::text(2655));

  // A part program whose 50 commands are all unmarked: the end goes through
  // the clean-up too.
  std::string program;
  for (int i = 1; i <= 50; ++i) program += "cmd" + std::to_string(i) + ";point;0;1;2;3\n";
  drive.write_text("c:\\K_T_R\\temp\\partprog.txt", program);
  forms::unload_all_forms();
  frame::state() = {};
  end = start(88);
  ASSERT_TRUE(end);
  EXPECT_EQ(drive.boxes().records().back().message.text, frame::text(2656));
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\aborrar.dat"));

  // Command 42 marked: the application starts.
  program.replace(program.find("cmd42;point;0"), 13, "cmd42;point;1");
  drive.write_text("c:\\K_T_R\\temp\\partprog.txt", program);
  forms::unload_all_forms();
  frame::state() = {};
  EXPECT_FALSE(start(8));
  ASSERT_TRUE(frame::state().cmm_app);
  EXPECT_EQ(frame::state().cmm_app->PartProgram().Commands().Item(42).property(6), 1);
}

TEST_F(ShellTest, EachInstalledBarButtonRunsTheCommandItsCaptionNames) {
  ASSERT_FALSE(start(2));
  forms::VorlanForm& v = forms::Vorlan();
  // The view commands by what they do (the commands' own definitions).
  const std::map<int, QString> named = {{217, "Vista planta"},   {218, "Vista alzado"},   {219, "Vista perfil"},
                                        {220, "Perspectiva"},    {223, "Redibujar"},      {224, "Encuadrar"},
                                        {229, "Zoom ventana +"}, {230, "Zoom ventana -"}, {231, "Centrar"}};
  int filled = 0;
  for (int k = 1; k <= 48; ++k) {
    SCOPED_TRACE(k);
    const int code = frame::state().dos_button_codes[size_t(k)];
    if (code == 2998) {
      EXPECT_TRUE(v.dos[k]->text().trimmed().isEmpty());
      continue;
    }
    ++filled;
    ASSERT_TRUE(named.count(code)) << code << " " << v.dos[k]->text().toStdString();
    EXPECT_EQ(v.dos[k]->text().trimmed(), named.at(code));
  }
  EXPECT_GE(filled, 9);
  // The redraw turns nothing: the view stays as it was.
  int redraw = 0;
  for (int k = 1; k <= 48; ++k)
    if (v.dos[k]->text().trimmed() == QStringLiteral("Redibujar")) redraw = k;
  ASSERT_GT(redraw, 0);
  const auto matrix = view::state().view_matrix;
  v.dos_MouseDown(redraw, Qt::LeftButton);
  EXPECT_EQ(view::state().view_matrix, matrix);
}

TEST_F(ShellTest, TheBarRunsViewCommandsBesideAnArmedCommandAndRefusesOthers) {
  ASSERT_FALSE(start(2));
  forms::VorlanForm& v = forms::Vorlan();
  auto& c = commands::state();
  c.current_command = 77;
  c.command_panel_active = 1;
  v.dos_MouseDown(1, Qt::LeftButton);  // 217, standard view 1
  EXPECT_EQ(c.current_command, 77);
  EXPECT_EQ(c.view_command, 0);
  EXPECT_EQ(c.arm_from_dos_bar, 0);
  EXPECT_EQ(drive.boxes().count(), 0u);

  frame::state().dos_button_codes[11] = 40;
  v.dos_MouseDown(11, Qt::LeftButton);
  ASSERT_EQ(drive.boxes().count(), 1u);
  EXPECT_EQ(drive.boxes().asked(0).message.text, frame::text(2417));
  EXPECT_EQ(c.current_command, 77);

  // With command 38 armed the panel is reset and the button's command armed.
  c.current_command = 38;
  v.dos_MouseDown(11, Qt::LeftButton);
  EXPECT_EQ(c.current_command, 40);
  EXPECT_EQ(v.uno[1]->text(), rt::to_qstring(frame::text(2448)));
  // Each caption the reset gives is the general page's for that button: it
  // names the page the button opens.
  const std::pair<int, int> general[] = {{1, 4349},  {2, 4350},  {3, 4351},  {4, 4352},  {5, 4353}, {8, 4355},
                                         {9, 4356}, {10, 4357}, {13, 4359}, {14, 4360}, {15, 4361}};
  for (auto [b, n] : general) EXPECT_EQ(v.uno[b]->text(), rt::to_qstring(frame::text(n))) << b;
  EXPECT_EQ(drive.boxes().count(), 1u);

  // A middle button only hides the last-message buttons; a right one opens the popup.
  v.dos_MouseDown(11, Qt::MiddleButton);
  EXPECT_EQ(frame::state().popup_menu_owner, 0);
  v.dos_MouseDown(11, Qt::RightButton);
  EXPECT_EQ(frame::state().popup_menu_owner, 1);
  EXPECT_EQ(v.contextual1_items[0]->text(), rt::to_qstring(frame::text(2459)));
  EXPECT_EQ(v.contextual1_items[1]->text(), rt::to_qstring(frame::text(2460)));
  EXPECT_FALSE(v.contextual1_items[2]->isVisible());
  v.contextual1->hide();
}

TEST_F(ShellTest, PanelCommandsAreAssignedClearedAndRenamedOnTheBar) {
  ASSERT_FALSE(start(2));
  forms::VorlanForm& v = forms::Vorlan();
  commands::state().menu_page = 2;
  v.uno[1]->setText(QStringLiteral("Línea"));
  commands::uno_MouseDown(1, 1);
  commands::uno_MouseDrag(1, 0, QApplication::startDragDistance());  // held and dragged
  v.dos_MouseMove(15);
  v.dos_MouseMove(16);  // only the first button crossed takes it
  EXPECT_EQ(v.dos[15]->text(), QStringLiteral("Línea"));
  EXPECT_EQ(frame::state().dos_button_codes[15], 19);
  EXPECT_EQ(bar_record(15), "19   jtna " + rt::from_utf8("Línea") + std::string(85, ' '));
  EXPECT_EQ(bar_record(16).substr(0, 4), "2998");
  // A general-page button opens a page and the paging buttons page: a drag
  // of one gives the bar no button that would do nothing.
  for (const auto& [page, b] : {std::pair{0, 1}, {3, 6}, {3, 12}}) {
    commands::state().menu_page = page;
    commands::uno_MouseDown(b, 1);
    commands::uno_MouseDrag(b, 0, QApplication::startDragDistance());
    v.dos_MouseMove(16);
    commands::uno_MouseUp(b);
    EXPECT_EQ(bar_record(16).substr(0, 4), "2998") << page << " " << b;
  }

  // Rename keeps columns 1 to 10.
  frame::state().current_dos_button = 15;
  frame::state().popup_menu_owner = 1;
  v.contextual_Click(1);
  EXPECT_EQ(commands::state().command_panel_active, 1);
  forms::Inputtext().Text1->setPlainText(QStringLiteral("Recta"));
  forms::Inputtext().Command1_Click();
  EXPECT_EQ(commands::state().command_panel_active, 0);
  EXPECT_EQ(v.dos[15]->text(), QStringLiteral("Recta"));
  EXPECT_EQ(bar_record(15), "19   jtna Recta" + std::string(85, ' '));

  // Clearing asks first; OK empties the button.
  drive.boxes().queue(platform::kOk);
  frame::state().popup_menu_owner = 1;
  v.contextual_Click(0);
  EXPECT_EQ(drive.boxes().asked(0).message.text, frame::text(4554));
  EXPECT_EQ(drive.boxes().asked(0).message.default_button, 2);
  EXPECT_TRUE(v.dos[15]->text().isEmpty());
  EXPECT_EQ(frame::state().dos_button_codes[15], 29982);
  EXPECT_EQ(bar_record(15).substr(0, 4), "2998");

  // A profile whose entry 18 is -1 locks the bar.
  rt::files().open_random(60, "c:\\K_T_R\\data\\menuacti.tad", 2);
  rt::files().put(60, 18, rt::pack<int16_t>(-1));
  rt::files().close(60);
  commands::uno_MouseDown(2, 1);
  v.dos_MouseMove(17);
  EXPECT_EQ(frame::state().bar_assign_pending, 0);
  EXPECT_EQ(bar_record(17).substr(0, 4), "2998");
}

TEST_F(ShellTest, OnlyADragPastTheDragDistanceGivesABarButtonAPanelCommand) {
  ASSERT_FALSE(start(2));
  forms::VorlanForm& v = forms::Vorlan();
  v.show();
  const std::string before = bar_record(3);
  const QString caption = v.dos[3]->text();
  auto send = [](QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPointF local = QRectF(w->rect()).center();
    QMouseEvent e(type, local, w->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  };
  // A plain click (on the main page it opens page 1), then the pointer
  // crosses the bar: the bar keeps its button.
  commands::state().menu_page = 0;
  send(v.uno[1], QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  send(v.uno[1], QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  send(v.dos[3], QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(bar_record(3), before);
  EXPECT_EQ(v.dos[3]->text(), caption);
  EXPECT_EQ(frame::state().bar_assign_pending, 0);

  ASSERT_EQ(commands::state().current_command, 0);
  commands::state().menu_page = 2;
  v.uno[1]->setText(QStringLiteral("L\u00ednea"));

  // Held and moved less than the drag distance: no drag yet.
  const int d = QApplication::startDragDistance();
  const QPoint target = v.dos[3]->mapToGlobal(v.dos[3]->rect().center());
  commands::uno_MouseDown(1, 1, target.x() - d + 1, target.y());
  commands::uno_MouseDrag(1, target.x(), target.y());
  v.dos_MouseMove(3);
  EXPECT_EQ(bar_record(3), before);
  commands::uno_MouseUp(1);

  // Held and dragged onto bar button 3: it takes the command.
  commands::uno_MouseDown(1, 1, target.x() - 3 * d, target.y());
  commands::uno_MouseDrag(1, target.x(), target.y());  // the pressed button keeps the pointer
  EXPECT_EQ(v.dos[3]->text(), QStringLiteral("L\u00ednea"));
  EXPECT_EQ(bar_record(3).substr(0, 5), "19   ");
  // The release ends the drag: the next bar button crossed keeps its own.
  const std::string fourth = bar_record(4);
  commands::uno_MouseUp(1);
  v.dos_MouseMove(4);
  EXPECT_EQ(bar_record(4), fourth);
}

TEST_F(ShellTest, ClosingAsksUnlessTheProgramItselfCloses) {
  ASSERT_FALSE(start(2));
  forms::VorlanForm& v = forms::Vorlan();
  drive.boxes().queue(platform::kNo);
  v.close();
  EXPECT_EQ(drive.boxes().asked(0).message.text, frame::text(2703));
  EXPECT_EQ(drive.boxes().asked(0).message.buttons, platform::kYesNo);
  EXPECT_FALSE(v.unloaded());
  EXPECT_TRUE(drive.exists("c:\\K_T_R\\temp\\aborrar.dat"));

  // An exit item refuses while a command is armed...
  commands::state().command_panel_active = 1;
  commands::state().current_command = 5;
  v.fin_de_programa_Click();
  EXPECT_EQ(drive.boxes().asked(1).message.text, frame::text(2417));
  EXPECT_EQ(drive.boxes().count(), 2u);
  // ...but not while command 44 is armed; Yes ends without a second question.
  commands::state().current_command = 44;
  drive.boxes().queue(platform::kYes);
  v.Finalizar_Click();
  EXPECT_EQ(drive.boxes().asked(2).message.text, frame::text(2582));
  EXPECT_EQ(drive.boxes().count(), 3u);
  EXPECT_TRUE(v.unloaded());
  EXPECT_FALSE(v.Timer2->isActive());
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\aborrar.dat"));
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\puntos.dib"));
  EXPECT_EQ(forms::loaded_forms(), std::vector<std::string>{"Vorlan"});
}

TEST_F(ShellTest, ThePlacementComesBackAtTheNextStartUnlessMinimised) {
  ASSERT_FALSE(start(17));
  // First run: the defaults, in twips.
  EXPECT_NEAR(forms::Vorlan().frameGeometry().width() * 15.0, 6500, 75);  // within the frame
  forms::Vorlan().setGeometry(150, 120, 600, 400);
  const QRect placed = forms::Vorlan().frameGeometry();
  frame::state().closing_flag = 1;
  forms::Vorlan().close();
  forms::unload_all_forms();
  frame::state() = {};
  ASSERT_FALSE(start(17));
  EXPECT_EQ(forms::Vorlan().frameGeometry().topLeft(), placed.topLeft());
  // The size within the window frame's margins.
  EXPECT_NEAR(forms::Vorlan().frameGeometry().width(), placed.width(), 10);
  EXPECT_NEAR(forms::Vorlan().frameGeometry().height(), placed.height(), 10);

  // Closing while minimised keeps what was stored.
  const std::string stored = platform::get_setting("Settings", frame::text(2708));
  forms::Vorlan().setGeometry(10, 10, 500, 400);
  forms::Vorlan().showMinimized();
  if (!forms::Vorlan().isMinimized()) GTEST_SKIP() << "this window system does not minimise windows";
  frame::state().closing_flag = 1;
  forms::Vorlan().close();
  EXPECT_EQ(platform::get_setting("Settings", frame::text(2708)), stored);
}

TEST_F(ShellTest, ThePlacementIsTheSameEveryRunAndStaysOnTheScreen) {
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  // A placement larger than the screen and partly off it comes back inside it.
  platform::save_setting("Settings", frame::text(2647), std::to_string((room.left() + 40) * 15));
  platform::save_setting("Settings", frame::text(2648), std::to_string((room.top() + 30) * 15));
  platform::save_setting("Settings", frame::text(2649), std::to_string(room.width() * 2 * 15));
  platform::save_setting("Settings", frame::text(2650), std::to_string(room.height() * 3 * 15));
  ASSERT_FALSE(start(2));
  EXPECT_TRUE(room.contains(forms::Vorlan().geometry())) << forms::Vorlan().geometry().width();
  // Closing and starting again, several times over, changes nothing.
  forms::Vorlan().setGeometry(room.left() + 20, room.top() + 25, room.width() / 2, room.height() / 2);
  const QRect placed = forms::Vorlan().geometry();
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    frame::state().closing_flag = 1;
    forms::Vorlan().close();
    forms::unload_all_forms();
    frame::state() = {};
    ASSERT_FALSE(start(2));
    EXPECT_EQ(forms::Vorlan().geometry(), placed);
  }
}

// A stored size of nothing, below nothing or of a few pixels gives a window
// of the design's size, on the screen.
// A settings store that cannot be written (here a folder stands where its
// file would be): the closing tells it once, in place of four failed values,
// and still ends the run as usual; the next start opens at the design size.
TEST_F(ShellTest, AStoreThatCannotBeWrittenIsToldOnceAndTheClosingGoesOn) {
  QTemporaryDir store;
  ASSERT_TRUE(store.isValid());
  std::filesystem::create_directory(std::filesystem::path(store.path().toStdString()) / "ktr-workbench.ini");
  platform::set_settings_folder(store.path().toStdString());
  EXPECT_FALSE(platform::save_setting("Settings", "Ancho", "9000"));
  ASSERT_FALSE(start(17));
  forms::Vorlan().setGeometry(150, 120, 600, 400);
  const size_t before = drive.boxes().count();
  const std::string message = frame::text(8807) + platform::settings_store_place();
  frame::state().closing_flag = 1;
  forms::Vorlan().close();
  const std::vector<std::string> all = message_texts();
  const std::vector<std::string> told(all.begin() + long(before), all.end());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], message);
  EXPECT_TRUE(error_reports().empty());
  EXPECT_TRUE(forms::Vorlan().unloaded());
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\aborrar.dat"));
  forms::unload_all_forms();
  frame::state() = {};
  ASSERT_FALSE(start(17));
  EXPECT_NEAR(forms::Vorlan().frameGeometry().width() * 15.0, 6500, 75);
}

TEST_F(ShellTest, AStoredSizeTooSmallToUseGivesTheDesignSize) {
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char *width, *height;
    bool design_width, design_height;
  } cases[] = {{"0", "0", true, true},
               {"-3000", "5000", true, false},
               {"15", "9000", true, false},
               {"9000", "-1", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    platform::save_setting("Settings", frame::text(2647), "1000");
    platform::save_setting("Settings", frame::text(2648), "1000");
    platform::save_setting("Settings", frame::text(2649), c.width);
    platform::save_setting("Settings", frame::text(2650), c.height);
    ASSERT_FALSE(start(2));
    const QRect g = forms::Vorlan().geometry();
    EXPECT_GE(g.width(), 100);
    EXPECT_GE(g.height(), 100);
    if (c.design_width) {
      EXPECT_EQ(g.width(), std::min(room.width(), 6500 / 15));
    }
    if (c.design_height) {
      EXPECT_EQ(g.height(), std::min(room.height(), 6500 / 15));
    }
    EXPECT_TRUE(room.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
    frame::state().closing_flag = 1;
    forms::Vorlan().close();
    forms::unload_all_forms();
    frame::state() = {};
  }
}

TEST_F(ShellTest, TheTimerRepaintsOnlyWhenAFullRepaintIsRequested) {
  ASSERT_FALSE(start(2));
  view::state().repaint_request = 1;
  forms::Vorlan().Timer2_Timer();
  EXPECT_EQ(view::state().repaint_request, 1);
  view::state().repaint_request = 2;
  forms::Vorlan().Timer2_Timer();
  EXPECT_EQ(view::state().repaint_request, 0);
}

// A click on a check item of the menus flips its mark once: the handler, not
// the toolkit, sets it.
TEST_F(ShellTest, ViewItemsFlipTheirMarkOnceAndFollowItWithTheirBar) {
  ASSERT_FALSE(start(2));
  auto& v = forms::Vorlan();
  const std::pair<QAction*, QWidget*> items[] = {
      {v.mnuViewToolbar, v.tbToolBar}, {v.mnuViewStatusBar, v.sbStatusBar}, {v.ver_menus, nullptr}};
  for (auto [item, bar] : items) {
    for (int click = 0; click < 2; ++click) {
      const bool was = item->isChecked();
      item->trigger();
      EXPECT_EQ(item->isChecked(), !was) << rt::from_qstring(item->objectName());
      if (bar) {
        EXPECT_EQ(bar->isHidden(), was) << rt::from_qstring(item->objectName());
      }
    }
  }
  EXPECT_EQ(commands::options().contour_panel_mode, 0);
}

TEST_F(ShellTest, TheMessageListKeepsFiftyOneLines) {
  ASSERT_FALSE(start(2));
  auto& s = frame::state();
  QListWidget* list = forms::Vorlan().masinfo;
  auto say = [&](const std::string& t, int key) {
    s.message_text = t;
    frame::ges_masinfo(key);
  };
  say("a", 2);
  say("b", 2);
  say("c", 3);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("b"));
  EXPECT_EQ(list->currentRow(), 1);
  say("d", 1);
  say("e", 1);
  EXPECT_EQ(list->count(), 4);
  say("", -1);
  EXPECT_EQ(list->count(), 4);
  EXPECT_EQ(list->item(3)->text(), QStringLiteral(" "));
  say("f", 50);  // overwrites after a clear
  EXPECT_EQ(list->item(3)->text(), QStringLiteral("f"));
  for (int i = 0; i < 60; ++i) say("n" + std::to_string(i), 1);
  EXPECT_EQ(list->count(), 51);
  EXPECT_EQ(list->item(50)->text(), QStringLiteral("n59"));
  EXPECT_EQ(list->item(49)->text(), QStringLiteral("n58"));
  EXPECT_EQ(s.message_list_count, 50);
}

TEST_F(ShellTest, LanguageMarksAndTheHelpFileFollowTheLanguage) {
  struct Case {
    int language;
    const char* help;
    const char* expected;
    bool english_marked;
  };
  const Case cases[] = {{1, "c:\\K_T_R\\data\\general_EN.chm", "c:\\K_T_R\\data\\general_sp.chm", false},
                        {2, "c:\\K_T_R\\data\\general_sp.chm", "c:\\K_T_R\\data\\general_en.chm", true},
                        {3, "c:\\K_T_R\\data\\general_sp.chm", "c:\\K_T_R\\data\\general_en.chm", true}};
  for (const Case& c : cases) {
    forms::unload_all_forms();
    frame::state() = {};
    drive.write_text("c:\\K_T_R\\data\\activo.prm", "200.0 '\n1 '\n150 '\n150 '\n0 '\n0 '\n0 '\n0 '\n1 '\n5 '\n0 '\n" +
                                                        std::to_string(c.language) + " '\n0 '\n0 '\n0 '\n0 '\n");
    ASSERT_FALSE(start(17));
    frame::state().help_file = c.help;
    forms::unload_all_forms();
    ASSERT_FALSE(start(17));
    EXPECT_EQ(frame::state().help_file, c.expected) << c.language;
    EXPECT_EQ(forms::Vorlan().verdost[1]->isChecked(), c.english_marked) << c.language;
    EXPECT_EQ(forms::Vorlan().para_metros_c[0]->isChecked(), !c.english_marked) << c.language;
  }
}

// The one test with a real office: the template modes start it and the exit
// leaves no office behind.
TEST_F(ShellTest, TheTemplateModesStartTheSpreadsheetAndTheExitQuitsIt) {
  app::set_spreadsheet_factory(nullptr);
  ASSERT_FALSE(start(145));
  app::wait_for_run_spreadsheet();
  auto xl = frame::state().excel_app;
  ASSERT_TRUE(xl);
  const int pid = xl->OfficeProcessId();
  ASSERT_GT(pid, 0);
  // A workbook the program opened is closed without saving; then the
  // application quits, as no workbook is left.
  xl->Workbooks().Add().SaveAs("c:\\K_T_R\\temp\\mine.ods");
  frame::state().opened_workbooks[1] = "c:\\K_T_R\\temp\\mine.ods";
  xl.reset();
  frame::state().closing_flag = 1;
  forms::Vorlan().close();
  EXPECT_FALSE(frame::state().excel_app);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = ::kill(pid, 0) != 0;
    if (!gone) QThread::msleep(50);
  }
  EXPECT_TRUE(gone);
}
