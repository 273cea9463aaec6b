// The main window's menus in the general application: the parameter and
// options items with their twins and activo.prm, the value dialog, the
// language switch, the toolbars and the guards.

#include <gtest/gtest.h>

#include "../app/app_fixture.h"
#include "commands/execution.h"
#include "commands/menus.h"
#include "commands/options.h"
#include "commands/toolbars.h"
#include "correction/state.h"
#include "forms/forms.h"
#include "frame/texts.h"
#include "machining/datos.h"
#include "machining/state.h"
#include "measurement/displacement.h"
#include "geometry/neighbours.h"
#include "view/mouse.h"
#include "platform/dialog_folder.h"
#include "platform/drive.h"
#include "view/pick_state.h"
#include "view/projection.h"
#include "view/surface.h"
#include "geometry/model.h"
#include "app/presets.h"
#include "forms/side_forms.h"
#include <cstring>
#include <fstream>

namespace {

constexpr const char* kActivo = "c:\\K_T_R\\data\\activo.prm";

class MenusTest : public AppTest {
 protected:
  MenusTest() {
    commands::options() = {};
    machining::state() = {};
    correction::state() = {};
    started = !start(2);
  }
  forms::VorlanForm& v() { return forms::Vorlan(); }
  machining::DatosForm& datos() { return machining::Datos(); }
  void accept(const std::string& first) {
    datos().Text1.at(0)->setText(QString::fromStdString(first));
    datos().Command1_Click(0);
  }
  // The lines of activo.prm with line k replaced.
  std::vector<std::string> with_line(std::vector<std::string> file, int k, const std::string& text) {
    file.at(size_t(k - 1)) = text;
    return file;
  }
  size_t boxes() { return drive.boxes().count(); }
  void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(drive.host(path), std::ios::binary) << bytes;
  }
  bool started = false;
};

}  // namespace

TEST_F(MenusTest, ParameterChoicesRewriteOneLineOfActivoAndMoveBothMarks) {
  ASSERT_TRUE(started);
  const auto before = lines(kActivo);
  ASSERT_GE(before.size(), 16u);
  frame::state().active_param_2 = 0;
  v().para_metros_b.at(0)->setChecked(true);
  v().para_metros_b.at(1)->setChecked(false);

  commands::para_metros_b_Click(1);
  EXPECT_EQ(lines(kActivo), with_line(before, 2, " 1  '"));
  EXPECT_TRUE(v().para_metros_b.at(1)->isChecked());
  EXPECT_TRUE(v().verdosx.at(1)->isChecked());
  EXPECT_FALSE(v().verdosx.at(0)->isChecked());
  // The height of the choice is offered in the value dialog.
  EXPECT_EQ(rt::from_qstring(datos().Label1.at(0)->text()), frame::text(3062));
  EXPECT_EQ(commands::state().command_panel_active, 1);

  // Choosing the checked item again writes nothing.
  const std::string bytes = drive.read(kActivo);
  commands::para_metros_b_Click(1);
  EXPECT_EQ(drive.read(kActivo), bytes);

  // The dialect from the parameter menu is stored; from the options menu not.
  commands::verdosw_Click(0);
  EXPECT_EQ(lines(kActivo)[7], " 1  '");
  commands::verdosw_Click(1);
  EXPECT_EQ(lines(kActivo)[7], " 2  '");
  EXPECT_TRUE(v().verdosv.at(1)->isChecked());
  const std::string stored = drive.read(kActivo);
  commands::verdosv_Click(0);
  EXPECT_EQ(frame::state().active_param_8, 1);
  EXPECT_TRUE(v().verdosw.at(0)->isChecked());
  EXPECT_EQ(drive.read(kActivo), stored);
}

TEST_F(MenusTest, TheViewMenuWindowZoomTakesItsCornersFromTheSurface) {
  ASSERT_TRUE(started);
  auto& vs = view::state();
  vs.view_scale_x = vs.view_scale_y = 1;
  vs.view_world_width = vs.view_world_height = 2000;
  vs.view_screen_width = vs.view_screen_height = 2000;
  vs.view_aspect_ratio = 1;
  view::pick() = {};
  commands::vista_xy_Click(5);
  for (float corner : {-100.0f, 100.0f}) {
    view::Picture1_MouseMove(0, 0, corner, corner);
    view::Picture1_MouseDown(1, 0, corner, corner);
    view::Picture1_MouseUp(1, 0, corner, corner);
  }
  EXPECT_DOUBLE_EQ(vs.view_scale_x, 10);
  EXPECT_EQ(view::pick().drag_mode, 0);
}

TEST_F(MenusTest, TheValueDialogStoresOnlyOneNumberAndTheAngleEntryNoSetting) {
  ASSERT_TRUE(started);
  const auto before = lines(kActivo);
  const double old = frame::state().active_param_1;
  commands::para_metros_Click(2);
  // Its own caption, not the program's name.
  EXPECT_EQ(datos().windowTitle(), QStringLiteral("Entrada de datos"));
  // The shown value takes what is typed first, not the main window.
  EXPECT_EQ(datos().focusWidget(), datos().Text1.at(0));
  EXPECT_EQ(datos().Text1.at(0)->selectedText(), datos().Text1.at(0)->text());
  for (const char* typo : {"abc", "1,000,5", ""}) {
    const size_t shown = boxes();
    accept(typo);
    EXPECT_EQ(frame::state().active_param_1, old) << typo;
    EXPECT_EQ(lines(kActivo), before) << typo;
    ASSERT_EQ(boxes(), shown + 1) << typo;
    EXPECT_EQ(drive.boxes().asked(shown).message.text, frame::text(5201));
    EXPECT_TRUE(datos().isVisible()) << typo;
  }
  accept("12,5");
  EXPECT_EQ(frame::state().active_param_1, 12.5);
  EXPECT_EQ(lines(kActivo), with_line(before, 1, " 12.5  '"));
  EXPECT_FALSE(datos().isVisible());
  EXPECT_EQ(commands::state().command_panel_active, 0);
  EXPECT_EQ(rt::from_qstring(v().verdos.at(30)->text()), frame::text(185, 186) + " 12.5");

  // An options item changes the run only.
  commands::verdos_Click(23);
  accept("7");
  EXPECT_EQ(frame::state().active_param_9, 7);
  EXPECT_EQ(lines(kActivo), with_line(before, 1, " 12.5  '"));

  // The angle entry after a value item stores its angles, not a setting.
  commands::verdos_Click(23);
  commands::verdos_Click(22);
  EXPECT_EQ(datos().focusWidget(), datos().Text1.at(0));
  datos().Text1.at(1)->setText("2");
  accept("1");
  EXPECT_EQ(frame::state().active_param_9, 7);
  EXPECT_EQ(commands::options().axis_angles, (std::array<double, 2>{1, 2}));
  EXPECT_EQ(frame::state().transform_active, 1);
  EXPECT_EQ(view::state().axis_angle_mode, 0);
}

TEST_F(MenusTest, TwinSwitchesAgreeAndTheLanguageSwitchesWholly) {
  ASSERT_TRUE(started);
  // Both twins of active_param_13 toggle it.
  const bool marked = v().para_metros.at(9)->isChecked();
  commands::verdos_Click(6);
  EXPECT_EQ(v().para_metros.at(9)->isChecked(), !marked);
  EXPECT_EQ(v().verdos.at(6)->isChecked(), !marked);
  EXPECT_EQ(frame::state().active_param_13, marked ? 0 : 1);
  commands::para_metros_Click(9);
  EXPECT_EQ(v().verdos.at(6)->isChecked(), marked);
  EXPECT_EQ(frame::state().active_param_13, marked ? 1 : 0);

  // The deviation mode 3D outranks 2D-XY and leaves its flag; back to
  // 2D-XY, 3D is off again.
  commands::verdosu_Click(1);
  commands::verdosu_Click(2);
  EXPECT_EQ(correction::state().deviation_mode_3d, 1);
  EXPECT_EQ(correction::state().deviation_mode_2d_xy, 1);
  EXPECT_EQ(measurement::deviation_mode(), 2);
  commands::verdosu_Click(1);
  EXPECT_EQ(correction::state().deviation_mode_3d, 0);
  EXPECT_EQ(correction::state().deviation_mode_2d_xy, 1);

  ASSERT_EQ(frame::state().language, 1);
  frame::state().help_file = "c:\\K_T_R\\data\\general_sp.chm";
  commands::verdost_Click(1);
  EXPECT_EQ(frame::state().language, 2);
  EXPECT_EQ(lines(kActivo)[11], " 2  '");
  EXPECT_TRUE(v().para_metros_c.at(1)->isChecked());
  EXPECT_FALSE(v().verdost.at(0)->isChecked());
  EXPECT_EQ(frame::state().help_file, "c:\\K_T_R\\data\\general_en.chm");
  EXPECT_EQ(rt::from_qstring(v().verdos.at(0)->text()), frame::text(1740));
  EXPECT_EQ(frame::text(1740), "Button bar");
  // Choosing it again changes nothing.
  const std::string bytes = drive.read(kActivo);
  commands::para_metros_c_Click(1);
  EXPECT_EQ(drive.read(kActivo), bytes);

  // Tables that cannot open leave the language as it was.
  drive.remove("c:\\K_T_R\\data\\text_gen.dat");
  commands::para_metros_c_Click(0);
  EXPECT_EQ(frame::state().language, 2);
  EXPECT_EQ(drive.read(kActivo), bytes);
  EXPECT_EQ(frame::text(1740), "Button bar");
}

TEST(HelpFile, OnlyATrailingLanguageSuffixMoves) {
  const std::tuple<const char*, int, const char*> cases[] = {
      {"c:\\K_T_R\\data\\general_sp.chm", 2, "c:\\K_T_R\\data\\general_en.chm"},
      {"C:\\K_T_R\\DATA\\GENERAL_EN.CHM", 1, "C:\\K_T_R\\DATA\\GENERAL_sp.chm"},
      {"c:\\my_spare\\general_sp.chm", 2, "c:\\my_spare\\general_en.chm"},
      {"c:\\my_english\\help.chm", 1, "c:\\my_english\\help.chm"},
      {"", 2, ""}};
  for (const auto& [path, language, want] : cases)
    EXPECT_EQ(commands::help_file_for_language(path, language), want) << path;
}

TEST_F(MenusTest, ToolbarsKeepTheirFlagsAndGuardsWarnWhileACommandIsArmed) {
  ASSERT_TRUE(started);
  auto& s = frame::state();
  commands::Selem_dos_Click(11);
  commands::Selem_dos_Click(1);
  EXPECT_EQ(s.select_points, 1);
  EXPECT_EQ(s.select_curves + s.select_lines + s.select_tool_paths + s.select_groups, 0);
  commands::Selem_dos_Click(10);
  EXPECT_EQ(s.select_curves + s.select_lines + s.select_tool_paths + s.select_groups, 4);
  commands::Stipo_dos_Click(1);
  EXPECT_EQ(s.snap_end, 1);
  EXPECT_EQ(s.snap_nearest, 0);
  commands::Stipo_dos_Click(9);
  EXPECT_EQ(s.snap_end + s.snap_point + s.snap_nearest + s.snap_screen, 0);

  auto& c = commands::state();
  c.command_panel_active = 1;
  c.current_command = 19;
  size_t shown = boxes();
  commands::opciones_Click();
  commands::verificaciones_Click(0);
  ASSERT_EQ(boxes(), shown + 2);
  EXPECT_EQ(drive.boxes().asked(shown).message.text, frame::text(2417));
  EXPECT_EQ(c.current_command, 19);  // refused
  c.current_command = 44;
  shown = boxes();
  commands::verificaciones_Click(2);
  EXPECT_EQ(boxes(), shown);
  EXPECT_EQ(c.current_command, -133);
  EXPECT_EQ(c.pending_command, -133);
  EXPECT_EQ(c.check_from_menu, 1);
  EXPECT_FALSE(v().uno.at(14)->isVisible() && !v().uno.at(14)->isHidden());
  EXPECT_EQ(rt::from_qstring(v().uno.at(15)->text()), frame::text(3615));
}

TEST_F(MenusTest, APresetBecomesTheWholeProfileOrNothing) {
  ASSERT_TRUE(started);
  const std::string tad = "c:\\K_T_R\\data\\menuacti.tad";
  // The preset dialog: three lines on the approximation form.
  commands::menuacti_Click();
  auto& f = forms::aproximacion();
  EXPECT_EQ(rt::from_qstring(f.windowTitle()), frame::text(3142));
  EXPECT_EQ(rt::from_qstring(f.Label1.at(2)->text()), frame::text(3144));
  EXPECT_EQ(frame::state().aproximacion_as_dialog, 1);

  f.Label1_Click(2);
  const std::string profile = drive.read(tad);
  ASSERT_EQ(profile.size(), 324u * 2);
  const auto preset = lines("c:\\K_T_R\\data\\menuacti.iso");
  for (int n = 1; n <= 324; ++n) {
    const std::string& item = preset.at(size_t((n - 1) / 18 * 19 + (n - 1) % 18 + 1));
    int16_t entry = 0;
    std::memcpy(&entry, profile.data() + (n - 1) * 2, 2);
    EXPECT_EQ(entry, item.find(frame::text(4729)) != std::string::npos ? -1 : 1) << n;
  }
  EXPECT_EQ(frame::state().aproximacion_as_dialog, 0);
  EXPECT_FALSE(f.isVisible());

  // A short preset is reported once and the profile stays as it was.
  drive.write_text("c:\\K_T_R\\data\\menuacti.tnc", "página 0\n  botón 1 OCULTO\n");
  app::opcion3();
  EXPECT_EQ(drive.read(tad), profile);
  EXPECT_EQ(error_reports().size(), 1u);
}

TEST_F(MenusTest, ASpreadsheetThatCannotStartIsReportedOnceAndLeftOff) {
  ASSERT_TRUE(started);
  const size_t shown = boxes();
  commands::verdos_Click(14);
  commands::verdos_Click(14);
  EXPECT_FALSE(v().verdos.at(14)->isChecked());
  EXPECT_EQ(frame::state().spreadsheet_visible, 0);
  ASSERT_EQ(boxes(), shown + 1);
  EXPECT_EQ(drive.boxes().asked(shown).message.text, frame::text(5206));
}

TEST_F(MenusTest, TheContouringPanelShowsTheToolAndPassValues) {
  ASSERT_TRUE(started);
  auto& m = machining::state();
  m.machining_tool_radius = 35.0;
  m.machining_allowance_b = 0.25;
  m.pass_step_a = 3;
  commands::menus_contorneado();
  auto& f = forms::aproximacion();
  EXPECT_EQ(rt::from_qstring(f.Label1.at(3)->text()), frame::text(3626) + "70.0");
  EXPECT_EQ(rt::from_qstring(f.Label1.at(5)->text()), "EP: 0.25");
  EXPECT_EQ(rt::from_qstring(f.Label1.at(11)->text()), frame::text(3633) + "10.0");
  EXPECT_EQ(m.pass_step_a, 10.0);
  EXPECT_FALSE(f.isVisible());  // the general application keeps it hidden
  commands::ver_menus_Click();
  EXPECT_TRUE(v().ver_menus->isChecked());
  EXPECT_EQ(commands::options().contour_panel_mode, 1);
  commands::ver_menus_Click();
  EXPECT_EQ(commands::options().contour_panel_mode, 0);
}

// Each line of the contouring panel says what a click on it does: the value
// lines keep their name when the click rewrites them, and the action lines
// name the action their click takes.
TEST_F(MenusTest, EachContouringPanelLineSaysWhatItsClickDoes) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& s = frame::state();
  auto& f = forms::aproximacion();
  commands::menus_contorneado();
  commands::ver_menus_Click();
  ASSERT_EQ(commands::options().contour_panel_mode, 1);
  auto said = [&](int line) { return rt::from_qstring(f.Label1.at(line)->text()); };
  // The name of a value line: its caption up to the value.
  auto name = [&](int line) {
    const rt::Bytes t = said(line);
    return t.substr(0, t.find_last_not_of("0123456789.- ") + 1);
  };
  // Value lines: the click asks the value and writes it behind the same name.
  for (int line : {3, 4, 11, 12}) {
    SCOPED_TRACE(line);
    const rt::Bytes before = name(line);
    drive.boxes().queue(rt::Bytes("12"));
    if (line != 4) drive.boxes().queue(platform::kOk);  // the dispatcher confirms what it stored
    f.Label1_Click(line);
    EXPECT_EQ(drive.boxes().pending(), 0u);
    EXPECT_EQ(name(line), before) << said(line);
    EXPECT_NE(said(line).find("12"), rt::Bytes::npos) << said(line);
  }
  EXPECT_EQ(machining::state().machining_tool_radius, 6.0);
  // Line 2 shows the kind of job that line 13 runs, before and after a click.
  EXPECT_EQ(said(2), frame::text(60));
  f.Label1_Click(2);
  EXPECT_EQ(said(2), frame::text(61));
  EXPECT_EQ(c.current_command, 39);
  f.Label1_Click(2);
  EXPECT_EQ(said(2), frame::text(60));
  // Action lines: the caption names what the click does.
  const size_t asked = drive.boxes().count();
  drive.boxes().queue(rt::Bytes());  // the program chooser, cancelled
  f.Label1_Click(1);
  ASSERT_EQ(drive.boxes().count(), asked + 1);
  EXPECT_EQ(drive.boxes().asked(asked).file.filter, frame::text(1358));
  EXPECT_EQ(said(1), frame::text(3624));
  EXPECT_NE(rt::upper(said(1)).find("PROGRAM"), rt::Bytes::npos);
  s.int_settings[frame::kCurrentCurve] = 1;
  s.int_settings[frame::kCurrentCurveClosed] = 1;
  const struct {
    int line;
    int command;
    const char* caption;
  } actions[] = {{6, 38, "Inicio del contorno"},
                 {7, 44, "Fin del contorno"},
                 {8, 50, "Contorno entero"},
                 {9, 52, "Cambiar lado herramienta"},
                 {10, 53, "Invertir sentido"}};
  for (const auto& a : actions) {
    SCOPED_TRACE(a.line);
    EXPECT_EQ(rt::to_qstring(said(a.line)), QString::fromUtf8(a.caption));
    c.current_command = 0;
    f.Label1_Click(a.line);
    EXPECT_EQ(c.current_command, a.command);
  }
}

TEST_F(MenusTest, TheNcProgramChooserOpensWhereTheLastProgramWas) {
  ASSERT_TRUE(started);
  auto& f = forms::aproximacion();
  commands::menus_contorneado();
  commands::ver_menus_Click();
  // A folder that does not exist on this drive opens at its nearest existing
  // parent, never at the bare host root with the folder's text as the name.
  EXPECT_EQ(platform::dialog_start_folder("c:\\windows\\escritorio\\tcn"),
            rt::from_qstring(QString::fromStdString(platform::drive_c_root().string())));
  EXPECT_EQ(platform::dialog_start_folder("c:\\K_T_R\\temp"),
            rt::from_qstring(QString::fromStdString(drive.host("c:\\K_T_R\\temp").string())));
  drive.write_text("c:\\K_T_R\\temp\\progs\\part.iso", "%\nN10 G01 X10 Y0\nN20 G01 X10 Y10\n");
  const rt::Bytes program = rt::from_qstring(
      QString::fromStdString(drive.host("c:\\K_T_R\\temp\\progs\\part.iso").string()));
  drive.boxes().queue(program);
  size_t asked = drive.boxes().count();
  f.Label1_Click(1);
  ASSERT_GT(drive.boxes().count(), asked);
  asked = drive.boxes().count();
  drive.boxes().queue(rt::Bytes());
  f.Label1_Click(1);
  ASSERT_GT(drive.boxes().count(), asked);
  EXPECT_EQ(drive.boxes().asked(asked).file.initial_folder, program.substr(0, program.find_last_of('/')));
}

TEST_F(MenusTest, ProcessListsOpenAndWaitForTheirConfirmation) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  machining::state().chosen_process_index = 4;
  c.current_command = 55;
  commands::tratamiento();
  EXPECT_EQ(c.pending_command, 55);
  EXPECT_FALSE(v().procesoptions->isHidden());
  EXPECT_EQ(v().proceso->count(), 1);
  c.current_command = 59;
  commands::tratamiento();
  EXPECT_FALSE(v().procesoptions->isHidden());
  EXPECT_EQ(machining::state().chosen_process_index, 4);
  c.current_command = 67;
  commands::tratamiento();
  EXPECT_TRUE(v().Labels.at(3)->isHidden());
  c.current_command = 57;
  commands::tratamiento();
  EXPECT_EQ(machining::state().chosen_process_index, -1);
  EXPECT_EQ(c.current_command, 57);
}

TEST_F(MenusTest, TheDeviationModeCannotChangeWhileAnotherPointHoldsATypedDeviation) {
  ASSERT_TRUE(started);
  // Two measuring points; the second holds a typed deviation.
  std::string points(200, '\0');
  const int16_t typed = 1;
  std::memcpy(points.data() + 100 + 44, &typed, 2);
  write_bytes("c:\\K_T_R\\temp\\filepuun.dat", points);
  correction::state().correction_point_count = 2;
  measurement::displacement_edit_point() = 0;
  auto& d = measurement::Desplazamientos();

  size_t shown = boxes();
  commands::verdosu_Click(2);
  ASSERT_EQ(boxes(), shown + 1);
  EXPECT_EQ(drive.boxes().asked(shown).message.text, frame::text(270));
  EXPECT_EQ(correction::state().deviation_mode_3d, 0);
  EXPECT_TRUE(v().verdosu.at(0)->isChecked());
  d.Option1_MouseDown(1);  // the dialog refuses as the menu does
  EXPECT_EQ(drive.boxes().asked(shown + 1).message.text, frame::text(271));
  EXPECT_TRUE(d.Option1.at(0)->isChecked());

  // The point being edited is the one with the deviation: the change holds,
  // and both the menu and the dialog show it.
  measurement::displacement_edit_point() = 2;
  d.Option1_MouseDown(1);
  EXPECT_EQ(correction::state().deviation_mode_2d_xy, 1);
  EXPECT_TRUE(v().verdosu.at(1)->isChecked());
  EXPECT_TRUE(d.Option1.at(1)->isChecked());
  EXPECT_EQ(boxes(), shown + 2);
}

TEST_F(MenusTest, TheButtonBarItemRefitsTheViewFromTheSurfaceCentre) {
  ASSERT_TRUE(started);
  auto& vs = view::state();
  vs.view_screen_height = 1636;
  vs.view_screen_centre_y = 100;
  vs.view_scale_x = vs.view_scale_y = 1;
  vs.view_aspect_ratio = 1;
  const bool on = v().verdos.at(0)->isChecked();
  commands::verdos_Click(0);
  const auto& w = geometry::neighbours().select_window;
  EXPECT_EQ(w[3], -818 + 100);
  EXPECT_EQ(w[4], 818 + 100);
  EXPECT_EQ(vs.view_screen_width, on ? 2000 : 1810);
  // No scale to refit from: the view is left alone, nothing divides by it.
  vs.view_scale_x = 0;
  commands::verdos_Click(0);
  EXPECT_EQ(vs.view_scale_x, 0);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(MenusTest, TheLanguageSwitchRetitlesTheTopMenusAndKeepsEveryOtherSettingsLine) {
  ASSERT_TRUE(started);
  // A line without an apostrophe is kept as it stands.
  std::string activo = drive.read(kActivo);
  activo += "7 no comment\r\n";
  write_bytes(kActivo, activo);
  EXPECT_EQ(rt::from_qstring(v().opciones->title()), frame::text(1615));
  commands::para_metros_c_Click(1);
  EXPECT_EQ(rt::from_qstring(v().opciones->title()), "Options");
  EXPECT_EQ(rt::from_qstring(v().parametros_->title()), "Parameters");
  EXPECT_EQ(rt::from_qstring(v().mnuHelp->title()), "Help");
  const auto after = lines(kActivo);
  EXPECT_EQ(after.back(), "7 no comment");
  EXPECT_EQ(after[11], " 2  '");
  commands::verdost_Click(0);
  EXPECT_EQ(rt::from_qstring(v().opciones->title()), frame::text(1615));
  EXPECT_EQ(frame::text(1615), "Opciones");
}

TEST_F(MenusTest, ADoubleClickOnAMeasuringPointOpensItInTheDisplacementDialog) {
  ASSERT_TRUE(started);
  // Two shown points at x = 0 and x = 50; the second is displaced by
  // (1, 2, 0) and holds a deviation of 0.5.
  auto point = [](float x, float dx, float dy, float deviation) {
    std::string r(100, '\0');
    const float values[] = {x, 0, 0, x + dx, dy, 0};
    std::memcpy(r.data(), values, sizeof values);
    std::memcpy(r.data() + 28, &deviation, 4);
    const int16_t shown = 1;
    std::memcpy(r.data() + 54, &shown, 2);  // in the fit: drawn and open to a double click
    return r;
  };
  write_bytes("c:\\K_T_R\\temp\\filepuun.dat", point(0, 0, 0, 0) + point(50, 1, 2, 0.5f) + point(100, 0, 0, 0));
  correction::state().correction_point_count = 3;
  correction::state().deviation_mode_2d_xy = 1;
  frame::state().app_mode = 17;
  auto& d = measurement::Desplazamientos();
  auto at = [&](double x) {
    const auto s = view::project(x, 0, 0);
    view::pick().drag_start = {s.x + 3, s.y};
    view::Picture1_DblClick();
  };

  size_t shown = boxes();
  at(0);  // the first point cannot be opened while end points are locked
  ASSERT_EQ(boxes(), shown + 1);
  EXPECT_EQ(drive.boxes().asked(shown).message.text, frame::text(3085));
  EXPECT_FALSE(d.isVisible());

  at(50);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(measurement::displacement_edit_point(), 2);
  EXPECT_EQ(rt::from_qstring(d.Text1.at(0)->text()), "1.0");
  EXPECT_EQ(rt::from_qstring(d.Text1.at(1)->text()), "2.0");
  EXPECT_EQ(rt::from_qstring(d.Text1.at(3)->text()), "0.5");
  EXPECT_TRUE(d.Text1.at(1)->isEnabled());
  EXPECT_FALSE(d.Text1.at(2)->isEnabled());  // 2D-XY leaves Z alone
  EXPECT_TRUE(d.Option1.at(1)->isChecked());
  EXPECT_EQ(commands::state().command_panel_active, 1);
  EXPECT_EQ(boxes(), shown + 1);
}

TEST_F(MenusTest, TheValueDialogStoresSubjectSixOnLineTenAndTheCloseBoxEndsThePreview) {
  ASSERT_TRUE(started);
  const auto before = lines(kActivo);
  commands::para_metros_Click(6);
  ASSERT_EQ(commands::options().datos_subject, 6);
  accept("3.5");
  EXPECT_EQ(frame::state().active_param_10, 3.5);
  EXPECT_EQ(lines(kActivo), with_line(before, 10, " 3.5  '"));

  // The step buttons write a blank before a value not below 0.
  commands::verdos_Click(22);
  datos().Text1.at(0)->setText("x");
  datos().Command1_Click(3);
  EXPECT_EQ(datos().Text1.at(0)->text(), " 1");
  datos().Command1_Click(4);
  datos().Command1_Click(4);
  EXPECT_EQ(datos().Text1.at(0)->text(), "-1");
  // Typing an angle shows the preview line; the close box ends it and the
  // axis entry, and no axis is put in force.
  const int matrices = geometry::model().axis_matrix_count;
  datos().Text1.at(1)->setText("30");
  const view::LineControl& line = v().Picture1->Line1[0];
  EXPECT_TRUE(line.Visible);
  EXPECT_EQ(line.BorderColor, 7);
  datos().close();
  EXPECT_FALSE(v().Picture1->Line1[0].Visible);
  EXPECT_EQ(view::state().axis_angle_mode, 0);
  EXPECT_EQ(commands::state().command_panel_active, 0);
  EXPECT_EQ(geometry::model().axis_matrix_count, matrices);
}
