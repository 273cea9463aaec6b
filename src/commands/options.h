#pragma once
// The parameter menu (para_metros with its sub-menus), the options menu
// (verdos with its sub-menus), the one-value dialog they open, and the
// language switch. Choices from the parameter menu are stored in activo.prm;
// the options menu changes the run only, except the language and items 33
// and 34. Twins in both menus always carry the same check marks.
//
// Relies on the activo.prm rewrite (graba_activo1/2), the text tables, the
// value dialog Datos of machining/, and the option handlers of the template
// and report applications.

#include <functional>
#include <array>

#include "runtime/text.h"

namespace commands {

// The main window's caption passes, which a language switch runs once the
// new tables are open; the application installs them.
std::function<void()>& caption_passes();
// The second caption pass alone, which gives the surface-point panel its
// words when the command panel opens it.
std::function<void()>& second_caption_pass();

// What the start-up of this run has set once and leaves to the user after.
struct FaceState {
  // 1 once the templates application has loaded its standard filters: from
  // then on loading filters tells the user what was loaded.
  int filter_messages_on = 0;
  // 1 once the first caption pass has marked the sections items.
  int sections_marked = 0;
};
FaceState& face_state();

// The run-wide options that these menus keep, with their start values.
struct Options {
  int edit_end_points = 0;
  int metrolog_brd_filter = 1;
  int results_grid_headers = 1;
  int combine_numeric_lines_only = 0;
  int store_nc_points = 0;
  int point_resample_flag = 1;
  // The setting the value dialog edits: 1 safety_plane_z, 2 active_param_3,
  // 3 path_output_z, 4 active_param_1, 5 active_param_9, 6 active_param_10,
  // 7 active_param_11, 8 active_param_14; negative from the options menu
  // (the run only); 0 the two axis angles.
  int datos_subject = 0;
  std::array<double, 2> axis_angles{};
  // The filter panel open on the main window: 0 none, 1 value, 2 element,
  // 3 data filters.
  int filter_tree_shown = 0;
  // 1 while the approximation form serves as the contouring option panel.
  int contour_panel_mode = 0;
  // The spreadsheet application failed to start for item 14 once.
  int office_failure_reported = 0;
  // Template assignment options.
  int assign_horizontal = 0, assign_without_sign = 0, assign_inverted_sign = 0, memorize_click_order = 0;
};
Options& options();

void para_metros_Click(int index);
void para_metros_a_Click(int index);
void para_metros_b_Click(int index);
void para_metros_c_Click(int index);
void verdos_Click(int index);
void verdoss_Click(int index);
void verdost_Click(int index);
void verdosu_Click(int index);
void verdosv_Click(int index);
void verdosw_Click(int index);
void verdoswa_Click(int index);
void verdosx_Click(int index);

// Sets up and shows the value dialog on one setting: the value into its
// first field (with a sign position when `signed_form`), placed from
// drag_start, one row and two buttons visible, captions L, A and C.
void open_value_dialog(int subject, double value, int label, int accept, int cancel, bool signed_form = false);

// The compiled help file of `path` in `language`: only a trailing
// "_sp.chm" or "_en.chm" (any case) is replaced.
rt::Bytes help_file_for_language(const rt::Bytes& path, int language);

// Line `line` of activo.prm holds `value` (written as a number, " '");
// false when the file could not be written and keeps its old line (told).
bool save_active_line(int line, double value);

}  // namespace commands
