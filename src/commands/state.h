#pragma once
// Shared state of the command panel and the command execution: the armed
// command, the panel page, the button colours and hover highlight, and the
// flags that the main window, the second-level bar and the drawing surface
// read and set. What the curve routines below read of it (the armed command,
// the panel's activity) is its base frame::CommandState; frame::command_state()
// reaches this same instance.

#include <array>
#include <vector>

#include "frame/command_state.h"

namespace commands {

struct State : frame::CommandState {
  // The code whose confirmation stage in uno_Click takes the next panel
  // click; 0 none.
  int pending_command = 0;
  // current_command as it stood when the last panel click passed the guards.
  int previous_command = 0;
  int saved_command = 0;
  int menu_page = 0;
  // Palette colour marking each panel button 0..18; 0 none.
  std::array<int, 19> uno_button_colours{};
  int help_text_shown = 0;
  // 1 while current_command was set by the second-level bar.
  int arm_from_dos_bar = 0;
  // A view command waiting for the command execution or the next clicks.
  int view_command = 0;
  // 1 while a long computation runs (Esc stops it; clicks are ignored).
  int long_operation_state = 0;
  // 1 while a two-step question waits for its second click on 14 or 16.
  int second_confirm_armed = 0;
  // The panel button the hover highlight marked last.
  int last_hovered_button = 0;

  // Selection files: what a pick does (1 select, -1 deselect: the curve pass
  // then offers only curves listed in selecb.cur, 0 nothing) and the order
  // number given last.
  int selection_mode = 1;
  int selection_order_counter = 0;
  // 1: gestiona takes the previous window selection of popop.pop.
  int restore_selection_list = 0;

  // Caption switches of the split, smoothing and chaining layouts.
  int hide_source_curve = 1;
  int hide_chained_curves = 1;

  // Command 187: 0 while the elements are chosen, 1 while the systems are.
  int ucs_copy_stage = 0;
  // 1 when a check command was armed as 163 or 179 or from the checking menu.
  int check_from_menu = 0;
  // Smoothing as a straight line: 1 between picked limits, 2 by distance.
  int line_smoothing_mode = 0;
  double line_smoothing_distance = 0.0;
  // The stretch of the smoothing as a straight line: the curve parameters of
  // its two ends, found when the limits are picked.
  double zone_parameter_start = 0.0, zone_parameter_end = 0.0;
  // The curve of the split or the smoothing.
  int edited_curve = 0;
  double picked_curve_parameter = 0.0;
  // Command 51: the curve remembered when it was armed.
  int minimisation_curve = 0;
  // Command 33: the approximation panel serves the curve through poles, and
  // that curve was computed once.
  int poles_on_approximation_panel = 0;
  int poles_curve_done = 0;
  int fit_degree = 5;
  // Command 119: the points picked and not yet added, each with its
  // position (values 1 to 3), direction (4 to 6) and a seventh value.
  int added_point_picks = 0;
  std::vector<std::array<double, 8>> added_point_table = std::vector<std::array<double, 8>>(101);
  // Command 119 started from the correction panel.
  int add_point_from_panel = 0;
  // The job of a process list: operations written to operac.dat, whether
  // the job driver takes them from there, and how many it took.
  int job_operation_count = 0;
  int job_from_process_list = 0;
  int job_operation_index = 0;
  // Measuring start of 259.
  int measurement_type = 0;
  int measured_point_count = 0;
  int edge_point_count = 0;
  int edge_point_count_saved = 0;
  // The segment stepper of command 178: the segment shown (the pick chooses
  // it; the path's segment count is view::state().path_segment_count), the
  // highlighted line (x1 y1 x2 y2 on the surface) and the colour it is drawn
  // in again when the highlight moves on.
  int segment_step_index = 0;
  std::array<double, 4> segment_mark_line{};
  int segment_mark_colour = 11;
  // The curve of the curve-choice stages (51, 133, -123, -139).
  int picked_curve = 0;
  // The four parameter picks of the association panel (the add-points range
  // picks are geometry::numerics().point_add_mode).
  int pick_origin_start = 0, pick_origin_end = 0, pick_destination_start = 0, pick_destination_end = 0;
  // The whole-curve choice of the current curve.
  int whole_curve_flag = 0;
};

State& state();

// Which of the association panel's four parameter boxes the next pick fills:
// one at a time, or none.
enum class AssociationPick { kNone, kOriginStart, kOriginEnd, kDestinationStart, kDestinationEnd };
void set_association_pick(AssociationPick which);

}  // namespace commands
