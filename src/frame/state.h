#pragma once
// Shared state of the application frame and the main window shell: the
// globals that every subsystem reads, with their start values. A fresh struct
// is the program's fresh start before any file is read, so a test resets it
// by assigning one.

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/numbered_settings.h"
#include "frame/working_files.h"
#include "runtime/text.h"

namespace platform {
class SpreadsheetApp;
class CmmApplication;
}  // namespace platform

namespace frame {

using rt::Bytes;

// The help file before an application is chosen.
inline constexpr DataFile kDefaultHelpFile{"Ostiva_sp.chm"};

struct State {
  // The running application, fixed at start-up (2 general, 3/34/35 tool
  // compensation, 14 and 141..145 templates, 17 curve correction, 18
  // contouring, 19 video, 20 punches, 21 data checking, 22 measurement).
  int app_mode = 0;
  // 1 Spanish; every other value selects the English tables.
  int language = 0;
  Bytes message_text;
  int closing_flag = 0;
  Bytes help_file = kDefaultHelpFile;
  // The last record read from a help table for the help box.
  Bytes help_record;
  // Text tables whose open failed and was reported this run: reported once.
  std::vector<std::pair<int, Bytes>> tables_reported_missing;  // file number, path

  // Active settings: lines 1 to 14 of activo.prm, here with the built-in
  // defaults that the file overrides.
  double active_param_1 = 200.0;
  int active_param_2 = 1;
  double active_param_3 = 150.0;
  double safety_plane_z = 150.0;
  int active_param_5 = 0;
  int active_param_6 = 0;
  double path_output_z = 0.0;
  int active_param_8 = 0;
  double active_param_9 = 1.0;
  double active_param_10 = 5.0;
  double active_param_11 = 0.0;
  int active_param_13 = 0;
  double active_param_14 = 0.0;

  // Entry i (0 to 8) is 1 when the chooser offers its i-th application.
  std::array<int, 31> chooser_entry_flags{};

  // First group of start values.
  int photo_slot_count = 9;
  // Recomputed at start-up in the measurement application.
  int no_machine = 1;
  int sheet_drag_column = 0;
  int sequence_count = 1;
  int current_sequence = 1;
  int geo_header_length = 15;
  int transform_edit_flag = 0;
  int transform_active = 0;
  int iso_read_option = 0;
  int template_sheet_index = 1;
  int metrolog_conversion_option = 1;
  std::array<int, 5> workbook_search_params{20, 31, 8, 56, 20};
  int combine_option = 0;

  // Second group.
  std::array<int, 2> point_check_mode{1, 0};
  // Start and end parameter of the picked ranges: the whole curve.
  std::array<double, 2> correction_range_a{0.0, 1.0};
  std::array<double, 2> correction_range_b{0.0, 1.0};
  std::array<double, 2> association_origin_range{0.0, 1.0};
  std::array<double, 2> association_destination_range{0.0, 1.0};
  int displacement_row = -1;
  // Every entity type can be picked; the nearest-point snap is the one on.
  int select_points = 1, select_lines = 1, select_circles = 1, select_curves = 1, select_surfaces = 1,
      select_measured_points = 1, select_saved_points = 1, select_tool_paths = 1, select_groups = 1;
  int snap_end = 0, snap_point = 0, snap_nearest = 1, snap_screen = 0;
  double start_tension = 1.0, end_tension = 1.0;
  int iges_spline_flag = 0;
  // Read again from the main window at the end of start-up.
  double magnify_factor = 1.0;
  int pick_alternative_flag = 0;

  // Third group.
  double creation_tolerance = 0.01;
  int view_item_8_flag = 1;
  int ordena_ficheros_flag = 1;
  int encadena_celdas_flag = 1;
  // Text 1328 of the message table, set once the table is open.
  Bytes work_folder;
  int standard_view = 1;

  // Fourth group.
  // 1 in the sheet application, set once the application is known.
  int spreadsheet_visible = 0;
  int draw_from_store = 1;
  int report_view_option = 1;
  int curve_edit_option = 1;
  int chain_option = 1;
  double pick_distance_limit = 0.3;
  double metrolog_factor = 1.0, pcdmis_factor = 1.0;
  double tolerance_band_low = 0.0, tolerance_band_high = 0.0;

  // Tables sized at start.
  std::vector<int> misco_column_map = std::vector<int>(101);
  std::vector<Bytes> opened_workbooks = std::vector<Bytes>(11);

  // Numbered settings (jdatos.dat, vdatos.dat), read and written through the
  // entry names of frame/numbered_settings.h.
  std::array<int, 151> int_settings{};
  std::array<double, 101> real_settings{};

  // The choice made in the application chooser (0 when it was not shown).
  int chooser_choice = 0;

  // Main window shell.
  int layout_ready = 0;
  Bytes about_title, about_description, about_contact;
  // The message list: index of the last appended line (-1 none) and the key
  // of the previous call.
  int message_list_count = -1;
  int message_last_key = 0;
  // The lines of the message list (at most 51), which the main window's list
  // box shows.
  std::vector<Bytes> message_lines;
  // The second-level bar: command code of each button 1..48.
  std::array<int, 49> dos_button_codes{};
  int current_dos_button = 0;
  int hovered_dos_button = 0;
  int bar_assign_pending = 0;
  int bar_assign_code = 0;
  // 1 while a second-level button opened the popup menu.
  int popup_menu_owner = 0;
  int aproximacion_as_dialog = 0;
  // The folder in which the file dialogs open.
  Bytes last_dialog_folder;

  // The spreadsheet application of the run and whether a part of the program
  // has worked with it; the CMM software's automation in modes 8 and 88.
  int excel_started = 0;
  std::shared_ptr<platform::SpreadsheetApp> excel_app;
  std::shared_ptr<platform::CmmApplication> cmm_app;

  // Start values of the machining, templates and correction state.
  int entry_panel_last_row = 0;
  int tangent_at_start = 0, tangent_at_end = 0;
  int auto_file_name = 0, element_order_mode = 0;
  int results_page = 0, output_sheet_index = 0;
  int drag_cell_col = 0, drag_cell_row = 0, sheet_drag_col = 0, sheet_drag_row = 0;
  int results_grid_cols = 0, results_grid_rows = 0, sheet_grid_cols = 0, sheet_grid_rows = 0;
  double view_rotation_step = 0.0;
  double job_radius_a = 0.0, job_radius_b = 0.0;
  double job_distance_default_a = 0.0, job_distance_default_b = 0.0, job_distance_a = 0.0, job_distance_b = 0.0;
  int job_counter = 0;
  int curve_fit_flag = 0;
  double cmm_thickness = 0.0;
  double pi_value = 0.0;
  // Records written to regs44prev.sss by the last grid build.
  int grid_sss_count = 0;
};

State& state();

// The application groups that share windows, menus and panels: the five
// measurement-data template applications and tool compensation's three.
inline bool template_mode(int app_mode) { return app_mode == 14 || (app_mode >= 141 && app_mode <= 145); }
inline bool compensation_mode(int app_mode) { return app_mode == 3 || app_mode == 34 || app_mode == 35; }

// File numbers kept open for the whole run.
enum FileNumber : int {
  kGeoStoreFile = 1,
  kGeoStoreBytesFile = 101,
  kMessageLogFile = 97,
  kHoverTableFile = 168,
  kAborrarFile = 401,
  kHelpTableFile = 402,
  kPanelHelpTableFile = 403,
  kFicheFile = 405,
  kMessageTableFile = 406,
};

}  // namespace frame
