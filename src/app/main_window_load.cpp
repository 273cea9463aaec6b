// The main window's start-up: its two stages, the window placement and the
// language marks.
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <algorithm>

#include "app/about.h"
#include "app/app_files.h"
#include "app/captions.h"
#include "app/forms_wiring.h"
#include "app/iges_wiring.h"
#include "frame/errors.h"
#include "forms/form_texts.h"
#include "frame/formatting.h"
#include "frame/slots.h"
#include "forms/forms.h"
#include "app/menu_help.h"
#include "app/menu_sets.h"
#include "app/office.h"
#include "frame/settings_files.h"
#include "forms/puntosurf.h"
#include "forms/side_forms.h"
#include "frame/state.h"
#include "app/system_info.h"
#include "frame/texts.h"
#include "app/view_calls.h"
#include "commands/menus.h"
#include "commands/panel.h"
#include "commands/state.h"
#include "correction/cmm_factors.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "machining/job_files.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "platform/cmm.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "platform/palette.h"
#include "platform/settings_store.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/scene.h"
#include "view/state.h"
#include "view/surface.h"

namespace forms {

using namespace frame;
using namespace app;

namespace {

// The forms' handlers are bound from program load on: every form is made
// through the registry, which is linked with the main window and so with
// this file.
[[maybe_unused]] const bool kFormsWired = (wire_forms(), true);

void check_pair(std::map<int, QAction*>& a, std::map<int, QAction*>& b, bool second) {
  a[1]->setChecked(second);
  b[1]->setChecked(second);
  a[0]->setChecked(!second);
  b[0]->setChecked(!second);
}

void empty_file(rt::Trap& t, int number, const Bytes& path) {
  t([&] { rt::files().close(number); });
  t([&] { rt::files().open_output(number, path); });
  t([&] { rt::files().close(number); });
}

// The fatal start-up failures: the message, then the program ends through
// the window's clean-up without a question.
[[noreturn]] void fatal_start(const Bytes& message, const Bytes& title) {
  State& s = state();
  s.message_text = std::to_string(platform::msgbox(message, platform::kOkOnly, title));
  s.closing_flag = 1;
  end_program(1);
}
}  // namespace

void VorlanForm::language_marks(bool first_stage) {
  State& s = state();
  auto help_with = [&](const char* marker, const char* suffix) {
    const auto p = rt::upper(s.help_file).find(marker);
    if (p != Bytes::npos) s.help_file = s.help_file.substr(0, p) + suffix;
  };
  if (s.language == 1) {
    check_pair(verdost, para_metros_c, false);
    help_with("_EN", "_sp.chm");
  } else if (s.language == 2 || !first_stage) {
    check_pair(verdost, para_metros_c, true);
    if (rt::upper(s.help_file).find("_EN") == Bytes::npos) help_with("_SP", "_en.chm");
  }
}

namespace {
// The placement moved and shrunk, as little as needed, into the available
// area of the screen it is on (or of the first one).
QRect placement_on_screen(const QRect& wanted) {
  const QScreen* screen = QGuiApplication::screenAt(wanted.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return wanted;
  const QRect room = screen->availableGeometry();
  if (room.isEmpty()) return wanted;
  QRect r = wanted;
  r.setWidth(std::min(r.width(), room.width()));
  r.setHeight(std::min(r.height(), room.height()));
  r.moveLeft(std::clamp(r.left(), room.left(), room.right() + 1 - r.width()));
  r.moveTop(std::clamp(r.top(), room.top(), room.bottom() + 1 - r.height()));
  return r;
}
}  // namespace

void VorlanForm::restore_placement(rt::Trap& t) {
  // texts: 2647-2650
  const int keys[4] = {2647, 2648, 2649, 2650};
  const char* defaults[4] = {"1000", "1000", "6500", "6500"};
  double v[4] = {0, 0, 0, 0};
  const QRect g = geometry();
  v[0] = g.x() * kTwipsPerPixel;
  v[1] = g.y() * kTwipsPerPixel;
  v[2] = g.width() * kTwipsPerPixel;
  v[3] = g.height() * kTwipsPerPixel;
  for (int i = 0; i < 4; ++i) {
    t([&] {
      const Bytes value = platform::get_setting("Settings", text(keys[i]), defaults[i]);
      const Bytes trimmed = rt::trim(value);
      const double number = rt::read_number(trimmed);
      // A stored value that is not a number cannot be converted.
      if (trimmed.empty() || (number == 0.0 && trimmed.find_first_not_of("0.-+ ") != Bytes::npos))
        rt::raise(rt::kTypeMismatch, value);
      v[i] = double(float(number));
    });
  }
  // The values are the client area's, as the save wrote them: the frame is
  // not known before the window is shown, and mixing the two made the window
  // grow by the frame at every run.
  setGeometry(placement_on_screen(QRect(twips_to_pixels(v[0]), twips_to_pixels(v[1]), std::max(1, twips_to_pixels(v[2])),
                                        std::max(1, twips_to_pixels(v[3])))));
  placement_restored_ = true;
}

void VorlanForm::save_placement(rt::Trap& t) {
  // texts: 2706-2709
  const QRect g = geometry();
  const double v[4] = {g.x() * kTwipsPerPixel, g.y() * kTwipsPerPixel, g.width() * kTwipsPerPixel,
                       g.height() * kTwipsPerPixel};
  const int keys[4] = {2706, 2707, 2708, 2709};
  for (int i = 0; i < 4; ++i) t([&] { platform::save_setting("Settings", text(keys[i]), rt::print_number(float(v[i]))); });
}

void VorlanForm::Form_Load() {
  State& s = state();
  if (s.app_mode == 19) {
    hide();
    return;
  }
  rt::Trap t(text(2701));
  int automation_failed = 0;
  t.probe(automation_failed, {rt::kCannotCreateObject, 463}, 1, -1);
  automation_failed = 0;
  int end_of_input_guard = 0;
  t.probe(end_of_input_guard, {rt::kInputPastEnd}, 1, -1);
  end_of_input_guard = 0;
  load_first_stage(t, automation_failed);
  load_second_stage(t, end_of_input_guard);
  wire_iges();
}

void VorlanForm::load_first_stage(rt::Trap& t, int& automation_failed) {
  State& s = state();
  const int m = s.app_mode;
  t([&] {                                                                   // 2
    check_pair(para_metros_b, verdosx, s.active_param_2 == 1);
    para_metros[3]->setChecked(s.active_param_5 == 1);
    verdos[31]->setChecked(s.active_param_5 == 1);
    check_pair(para_metros_a, verdoswa, s.active_param_6 == 1);
    check_pair(verdosv, verdosw, s.active_param_8 != 1);
    verdos[6]->setChecked(s.active_param_13 != 0);
    para_metros[9]->setChecked(s.active_param_13 != 0);
  });
  reopen_text_tables(t, s.language);                                        // 3
  t([&] { platform::QtDialogs::set_owner(this); });                         // 4
  t([&] { hook_menu_select(*this); });
  InitExample3();
  t([&] {                                                                   // 5
    for (QWidget* f : std::initializer_list<QWidget*>{&Stipo(), &Selem(), &Entradadatos(), &misco(), &resultados(),
                                                      &Sin_Maquina(), &Puntosurf(), &maquinas(), &conexion()}) {
      f->show();
      f->raise();
      f->hide();
    }
  });
  if (m == 2) {                                                             // 6
    // Starting the office takes seconds: the window is painted and answers
    // meanwhile, and a failure found later ends the program as one found now.
    check_spreadsheet_start(text(2643), std::chrono::milliseconds(150), [self = QPointer<VorlanForm>(this)](
                                                                             std::exception_ptr failure) {
      if (!failure || !self || self->unloaded()) return;
      rt::Trap check(text(2701));
      int failed = 0;
      check.probe(failed, {rt::kCannotCreateObject, 463}, 1, -1);
      check([&] { std::rethrow_exception(failure); });
      if (failed == -1) {
        self->Timer2->stop();
        fatal_start(text(2644), rt::from_qstring(self->windowTitle()));
      }
    });
    automation_failed = 0;
  }
  t([&] { Text3->hide(); });                                                // 7
  if (m != 143) {                                                           // 8
    t([&] { rt::files().close(kMessageLogFile); });
    t([&] { rt::files().open_output(kMessageLog.channel, kMessageLog); });
    fill_button_bar();
  }
  t([&] { Picture1->setWindowTitle(rt::to_qstring(text(2646))); });       // 9
  FillSysInfo();                                                            // 10
  t([&] { apply_form_texts(*this); });                                      // 11
  restore_placement(t);                                                     // 12
  s.layout_ready = 1;
  if (m != 143) {                                                           // 13
    const Bytes line = text(2651);
    constexpr int kNoteFile = kStartNotePath.channel;
    t([&] { rt::files().close(kNoteFile); });
    t([&] { rt::files().open_output(kNoteFile, kStartNotePath); });
    t([&] { rt::files().print(kNoteFile, line); });
    t([&] { rt::files().close(kNoteFile); });
  }
  t([&] {                                                                   // 14
    TreeView1->hide();
    TreeView2->hide();
    TreeView3->hide();
  });
  if (m != 143) {                                                           // 15
    t([&] {
      const Bytes icon = kIconPath;
      if (!rt::file_exists(icon)) rt::raise(rt::kFileNotFound, icon);
      setWindowIcon(QIcon(QString::fromStdString(platform::map_path(icon).string())));
    });
  }
  t([&] { ver_menus->setChecked(false); });                                 // 16
  t([&] { setWindowTitle(rt::to_qstring(text(2652))); });                  // 17
  t([&] {                                                                   // 18
    QFont f(QStringLiteral("Arial"), 10);
    f.setBold(true);
    lastcommand->setFont(f);
  });
  if (m == 8 || m == 88) {                                                  // 19
    automation_failed = 1;
    t([&] { s.cmm_app = platform::CmmApplication::create(text(2653), text(2654)); });
    if (automation_failed == -1) {
      automation_failed = 0;
      fatal_start(text(2655), rt::from_qstring(windowTitle()));
    }
    automation_failed = 0;
    bool found = false;
    for (int i = 50; i >= 1 && s.cmm_app && !found; --i) {
      t([&] { found = s.cmm_app->PartProgram().Commands().Item(i).property(6) == 1; });
    }
    // Ended from here too, the run still goes through its clean-up.
    if (!found) fatal_start(text(2656), rt::from_qstring(windowTitle()));
  }
  t([&] { Timer1->stop(); });                                               // 20
  t([&] { captions(); });                                                   // 22
  t([&] { language_marks(true); });                                         // 23
  t([&] {                                                                   // 24
    for (int i : {1, 2, 3, 5, 7}) tbButtons[i]->setVisible(false);
    for (int i : {9, 11}) {
      tbButtons[i]->setEnabled(false);
      tbButtons[i]->setVisible(false);
    }
  });
  t([&] { aplicaciones(); });                                               // 25
  t([&] {
    frmAboutForm& about = frmAbout();
    about.setWindowTitle(rt::to_qstring("About:" + s.about_title));
    about.lblDisclaimer->setText(QString());
    const QIcon icon(QString::fromStdString(platform::map_path(kIconPath.path()).string()));
    about.setWindowIcon(icon);
    about.picIcon->setPixmap(icon.pixmap(32, 32));
    about.cmdSysInfo->hide();
    about.lblTitle->setText(rt::to_qstring(text(2657) + s.about_title));
    s.message_text = text(2658);
    about.lblVersion->setText(rt::to_qstring(s.message_text + "v2.1.006"));
    about.lblDescription->setText(
        rt::to_qstring(text(2659) + s.about_description + "\r" + s.about_contact).replace('\r', '\n'));
  });
  t([&] { mnuHelpSearchForHelpOn->setVisible(false); });                    // 26
  if (m == 2) {                                                             // 27
    t([&] {
      opciones_frame[0]->hide();
      opciones_frame[1]->hide();
    });
  }
  t([&] { apply_menu_set_first_stage(); });                                 // 28
  if (template_mode(m)) {                                                   // 29
    automation_failed = 1;
    std::shared_ptr<platform::SpreadsheetApp> created;
    t([&] { created = create_spreadsheet(text(2660)); });
    if (automation_failed == -1 && m != 143) {
      automation_failed = 0;
      Timer2->stop();
      fatal_start(text(2661), rt::from_qstring(windowTitle()));
    }
    automation_failed = 0;
    // One application object serves the run.
    s.excel_app = created;
    t([&] { menus_4_14_141_142_143_144_145(); });
  }
}

void VorlanForm::load_second_stage(rt::Trap& t, int& end_of_input_guard) {
  State& s = state();
  commands::State& c = commands::state();
  view::State& v = view::state();
  const int m = s.app_mode;
  if (template_mode(m)) {                                                   // 1
    t([&] {
      verdos[33]->setChecked(rt::round_half_even(active_line_value(t, 15)) != 0);
      verdos[34]->setChecked(rt::round_half_even(active_line_value(t, 16)) != 0);
    });
    s.entry_panel_last_row = 4;
    t([&] { set_form_tw(&Entradadatos(), std::nullopt, std::nullopt, std::nullopt, 12000.0); });
  }
  t([&] { apply_menu_set_second_stage(); });                                // 2
  t([&] {                                                                   // 3
    curva_corregida[1]->setChecked(true);
    curva_corregida[2]->setChecked(true);
    s.tangent_at_start = 1;
    s.tangent_at_end = 1;
  });
  t([&] {                                                                   // 4
    resultados().hide();
    Text2->hide();
    ProgressBar1->hide();
    place(ProgressBar1, -990, 500, 1000, 100);
    lastlistb->hide();
  });
  t([&] {                                                                   // 5
    // The marker lines: the design holds the first elements, the others up
    // to 300 are loaded here; all start hidden.
    for (int i = 0; i <= 300; ++i) Picture1->Line1[i].Visible = false;
    Picture1->lines_changed();
  });
  t([&] { List1->hide(); });
  s.message_list_count = -1;                                                // 6
  {
    auto& tool = machining::state();
    tool.machining_tool_radius = 35.0;
    geometry::model().current_radius =
        tool.machining_tool_radius + tool.machining_allowance_a + tool.machining_allowance_b;
  }
  s.auto_file_name = 1;
  s.element_order_mode = 1;
  if (m != 143) open_hover_table(t);                                        // 7
  t([&] {                                                                   // 8
    Picture1->set_back_colour(platform::palette_colour(3));
    QPalette p = Text1->palette();
    p.setColor(QPalette::Base, platform::palette_colour(0));
    Text1->setPalette(p);
    set_scale(-1000, -1000, 1000, 1000);
    picture_scale(*Picture1, -1000, -1000, 1000, 1000);
  });
  t([&] {                                                                   // 9
    // texts: 2664-2679
    const std::pair<int, int> first[] = {{1, 2664}, {2, 2665}, {3, 2666}, {4, 2667}, {5, 2668}, {7, 2669},
                                         {8, 2670}, {9, 2671}, {10, 2672}, {11, 2673}, {13, 2674}, {14, 2675},
                                         {15, 2676}};
    for (auto [b, n] : first) uno[b]->setText(rt::to_qstring(text(n)));
    uno[4]->setCursor(Qt::ForbiddenCursor);
    if (m == 17) {
      for (int b : {3, 4, 5}) uno[b]->setCursor(Qt::ForbiddenCursor);
    }
    uno[6]->setText(rt::to_qstring(text(2677)));
    uno[12]->setText(rt::to_qstring(text(2678)));
    uno[18]->setText(rt::to_qstring(text(2679)));
    uno[16]->hide();
    uno[17]->hide();
    if (compensation_mode(m)) {
      for (int b : {1, 2, 5, 7, 8, 11, 6, 12, 15}) uno[b]->hide();
    }
  });
  t([&] { commands::menuactivo(0); });                                      // 10
  t([&] { view::module1_1(); });
  t([&] {                                                                   // 11
    for (QWidget* w : std::initializer_list<QWidget*>{masinfo, procesos, proceso, procesoptions}) w->hide();
    for (int i = 1; i <= 7; ++i) Labels[i]->hide();
  });
  t([&] {                                                                   // 12
    for (int i = 1; i <= 17; ++i) aproximacion().Label1[i]->hide();
    Frame1->raise();
    textoinf->raise();
    Frame4->show();
    Frame4->raise();
  });
  t([&] {                                                                   // 13
    cogepunForm& f = cogepun();
    // Only label 0 is hidden: the window's own load shows labels 1 to 12,
    // and hiding them left nothing to click when the window is shown.
    f.Label12[0]->hide();
    // texts: 2680-2694
    f.Label12[1]->setText(rt::to_qstring(text(2680)));
    f.Label12[2]->setText(QStringLiteral("Fin"));
    for (int i = 3; i <= 12; ++i) f.Label12[i]->setText(rt::to_qstring(text(2678 + i)));
    for (int i = 1; i <= 4; ++i) f.Label12[i]->setToolTip(rt::to_qstring(text(2690 + i)));
  });
  t([&] {                                                                   // 14
    for (int i = 1; i <= 17; ++i) {
      QLabel* l = aproximacion().Label1[i];
      l->hide();
      l->setAutoFillBackground(true);
      QPalette p = l->palette();
      p.setColor(QPalette::Window, platform::system_colour(15));
      l->setPalette(p);
    }
  });
  t([&] {                                                                   // 15
    lospuntos->hide();
    place(lastmensaje, -990, -940);
    lastmensaje->hide();
  });
  int left = 0, top = 0, height = 0, width = 0;                             // 16
  if (m != 143) {
    constexpr int kPlacementFile = kOwnPlacementPath.channel;
    t([&] { rt::files().close(kPlacementFile); });
    t([&] { rt::files().open_input(kPlacementFile, kOwnPlacementPath); });
    t([&] { left = rt::round_half_even(rt::files().input_number(kPlacementFile)); });
    t([&] { top = rt::round_half_even(rt::files().input_number(kPlacementFile)); });
    t([&] { height = rt::round_half_even(rt::files().input_number(kPlacementFile)); });
    end_of_input_guard = 1;
    t([&] { width = rt::round_half_even(rt::files().input_number(3)); });
    const bool fourth = end_of_input_guard != -1;
    end_of_input_guard = 0;
    t([&] { place(lastmensajeb, std::nullopt, std::nullopt, fourth && width != 0 ? width : 364); });
    t([&] { place(lastmensajeb, left, top, std::nullopt, height); });
    t([&] { rt::files().close(3); });
  } else {
    t([&] { place(lastmensajeb, std::nullopt, std::nullopt, 364); });
  }
  t([&] {
    lastmensajeb->hide();
    place(lastmensajec, box(lastmensajeb).width + left + 20, top, std::nullopt, height);
    lastmensajec->hide();
  });
  t([&] {                                                                   // 17
    place(flex1, -990, -900, 900, 1000);
    place(Flex2, 0, -900, 900, 1000);
    place(relacplant, std::nullopt, 120, 250, 400);
    s.results_page = 1;
    s.output_sheet_index = 1;
    place(hojas1, -500, 120, 300);
    place(Hojas2, 200, 120, 300);
    hojas1->setEditText(QString());
    Hojas2->setEditText(QString());
    for (QWidget* w : std::initializer_list<QWidget*>{flex1, Flex2, relacplant, hojas1, Hojas2, plantList}) w->hide();
    if (template_mode(m)) {
      for (QWidget* w : std::initializer_list<QWidget*>{flex1, Flex2, relacplant, hojas1, Hojas2, plantList}) w->raise();
      for (QWidget* w : std::initializer_list<QWidget*>{flex1, Flex2, relacplant, hojas1, Hojas2}) w->show();
    }
  });
  t([&] {                                                                   // 18
    place(lastcommand, -125, -500, 250, 30);
    QPalette p = lastcommand->palette();
    p.setColor(QPalette::Button, platform::palette_colour(4));
    lastcommand->setPalette(p);
  });
  s.drag_cell_col = s.drag_cell_row = s.sheet_drag_col = s.sheet_drag_row = -1;  // 19
  s.results_grid_cols = s.results_grid_rows = s.sheet_grid_cols = s.sheet_grid_rows = 20;
  t([&] { commands::menus_contorneado(); });                                       // 20
  t([&] { tomadatos(); });
  t([&] {                                                                   // 21
    s.message_text = text(2695) + formato(s.cmm_thickness, "####0.0##");
    ep_pcdmis->setText(rt::to_qstring(s.message_text));
    ep_metrolog->setText(rt::to_qstring(s.message_text));
  });
  t([&] { correction::connect_cmm_factor_menus(); });
  if (m != 143) empty_file(t, 5, kFileListPath);      // 22
  s.real_settings[frame::kCornerJoinTolerance] = 0.02;                                               // 23
  v.view_aspect_ratio = 1.0;
  s.view_rotation_step = 5.0;
  machining::state().tool_side = 1;
  machining::state().tool_side_sign = machining::state().tool_side == 2 ? -1 : 1;
  s.job_radius_a = s.job_radius_b = 30000.0;
  if (m != 143) {                                                           // 24
    empty_file(t, 45, machining::kFirstPassPath);
    empty_file(t, 45, machining::repass_path(1));
  }
  s.job_distance_default_a = s.job_distance_default_b = s.job_distance_a = s.job_distance_b = 10.0;  // 25
  s.job_counter = 1;
  s.curve_fit_flag = 0;
  t([&] { rt::files().close(3); });
  t([&] { rt::files().close(11); });
  v.view_screen_width = 2000;                                               // 26
  v.view_screen_height = 1636;
  if (verdos[0]->isChecked()) v.view_screen_width = 1810;
  if (m == 15) v.view_screen_width = v.view_screen_height = 290;
  s.pi_value = 3.14159265;
  v.view_world_width = 2000;
  v.view_world_height = 1636;
  v.view_centre_point = {0, 0, 0, 0};
  v.view_angle_a = 0;
  v.view_angle_b = s.pi_value * 90 / 180;
  s.standard_view = 1;
  v.view_kind = 1;
  t([&] { view::calcwmat(); });
  t([&] {                                                                   // 27
    v.view_scale_x = std::fabs(v.view_screen_width / v.view_world_width);
    v.view_scale_y = std::fabs(v.view_screen_height / v.view_world_height);
    const double limit = geometry::model().view_max_scale;
    if (v.view_scale_x > limit) v.view_scale_x = limit;
    if (v.view_scale_y > limit) v.view_scale_y = limit;
    if (v.view_scale_y / v.view_aspect_ratio < v.view_scale_x) v.view_scale_x = v.view_scale_y / v.view_aspect_ratio;
    else v.view_scale_y = v.view_scale_x * v.view_aspect_ratio;
    const auto& mx = v.view_matrix;
    const auto& cp = v.view_centre_point;
    v.view_origin_x = mx[1] * cp[1] + mx[2] * cp[2] + mx[3] * cp[3] + mx[4];
    v.view_origin_y = mx[9] * cp[1] + mx[10] * cp[2] + mx[11] * cp[3] + mx[12];
  });
  if (m != 143) read_numbered_settings_again(t);                            // 28
  // The laser read-out follows setting 81, which is known only from here on.
  t([&] {
    if (s.int_settings[frame::kLaserPoints] == 0) leevda[4]->setVisible(false);
    // The outputs of the selection belong to the general application, where
    // the geometry is read, picked and written out.
    for (int i = 9; i <= 11; ++i) leevda[i]->setVisible(m == 2);
  });
  if (m != 143 && s.int_settings[frame::kLaserPoints] == 1) {
    // Not in the start list: listed here, where the run creates them.
    for (const frame::TempFile& laser : {view::kLaserGroupsPath, view::kLaserLinePath}) {
      empty_file(t, 5, laser);
      frame::list_for_deletion(laser);
    }
  }
  if (template_mode(m)) {                                                   // 29
    t([&] {
      auto channel = [&](int i) { return std::min(255, std::abs(s.int_settings[size_t(i)])); };
      Picture1->set_back_colour(QColor(channel(96), channel(97), channel(98)));
    });
  }
  if (m != 143) empty_file(t, 77, view::kDrawingPointsPath);      // 30
  if (compensation_mode(m)) {                                               // 31
    t([&] { aproximacion().show(); });
    t([&] { ver_menus->setChecked(true); });
    c.current_command = 217;
    t([&] { commands::tratamiento(); });
  }
  t([&] { language_marks(false); });                                        // 32
  t([&] { view::painting(); });                                             // 33
  if (!template_mode(m) && m != 15) t([&] { place(Picture1, -1000, -940, 1830, 1600); });  // 34
  t([&] {                                                                   // 35
    raise();
    Picture1->show();
    Picture1->raise();
    Picture1->update();
  });
}

}  // namespace forms
