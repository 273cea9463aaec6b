#pragma once
// Shared state of contour preparation and tool placement: the tool, its
// side of the contour, the correction limits that the repaint marks instead
// of the tool in curve correction, and where those marks landed on screen.
// The offset radius in use is geometry::model().current_radius.

#include <array>
#include <string>
#include <vector>

namespace machining {

struct State {
  // 1 or 2, set with its sign through set_tool_side.
  int tool_side = 1;
  double machining_tool_radius = 35.0;
  double machining_allowance_a = 0.0;
  double machining_allowance_b = 0.0;

  // The two pass values of a job and their limits (never below 0.01); a job
  // starts from the limits.
  double pass_limit_a = 10.0, pass_limit_b = 10.0;
  double pass_step_a = 10.0, pass_step_b = 10.0;
  // 1 when the last job stopped after an error message or a No or Cancel.
  int job_stopped = 0;
  // Re-pass sets saved during the run.
  int repass_set_count = 0;
  // The re-passes of the current job: files repasu.1 .. repasu.<count>.
  int repass_count = 0;
  // Valid records of paradib.mun (a 16-bit count).
  int contour_point_count = 0;
  // The process lists: the operation chosen in `proceso`, the highest one
  // chosen so far, and the process chosen in `procesos` (-1 none; arming 57
  // sets it). It starts at the first so that a list composed under 55, where
  // no process is chosen, can be set up from the start.
  int current_process_item = 0;
  int process_item_max = 0;
  int chosen_process_index = 0;
  // The operation lines last edited under 55 or 57, which arming a process
  // command clears from `proceso`: kept for 67 to run. The process they
  // were edited from (-1 a list composed afresh), the lines and the highest
  // line index; no lines when nothing is kept.
  int edited_process = -1;
  std::vector<std::string> edited_lines;
  int edited_item_max = 0;

  // Surface positions (x, y) of the limit marks, slots 1..6: the two
  // add-points marks, then the points taken on other curves (start 54..56,
  // end 66..68, start 60..62, end 72..74 of real_settings).
  std::array<std::array<double, 2>, 7> marker_screen_points{};

  // The preliminary path of a machining run (regs44prev.dat and the group
  // boxes of regs44prev.tad): records written, the group record being
  // filled less one, records in that group (1 to 10), the group's box, and
  // the tag the run hands to each record.
  int prev_path_record_count = 0;
  int prev_tad_record = 0;
  int prev_group_count = 0;
  double prev_box_min_x = 99999, prev_box_max_x = -99999, prev_box_min_y = 99999, prev_box_max_y = -99999;
  double segment_tag = 0;

  // The arc tracing. nc_arc_mode: 1 an NC arc G2, 2 G3, 0 none, -1 an NC
  // arc left out (its ends coincide). The checks the machining run asks
  // for: report the first or the last checked step of an arc (+2 clear,
  // -2 gouge) instead of stopping at the first gouge; arc_check_running is
  // 1 while the tracing's own check runs, so the check asks nobody.
  int nc_arc_mode = 0;
  int arc_check_first = 0, arc_check_last = 0, arc_check_running = 0;
  // The verdict of the last gouge check: 0 clear, 1 gouge, +2 or -2 as
  // above. It is no error switch: rt's suppress_next_error keeps that role.
  int gouge_verdict = 0;
  // The box of the tool positions placed for the current path.
  double path_box_min_x = 9999, path_box_max_x = -9999, path_box_min_y = 9999, path_box_max_y = -9999;
  // W of the previous and the current contour point of the machining run.
  int previous_element_w = 0, current_element_w = 0;
  // Contour steps of curv1.trm (set when the contour is split into segments).
  int segment_count = 0;

  // The zone of a zone job (command 45): the contour points that bound it
  // and the fractions of their steps where it starts and ends.
  int zone_start_point = 0, zone_end_point = 0;
  double zone_start_param = 0, zone_end_param = 0;

  // Contour extraction. The stretch the last extraction used: start and end
  // line of the point list and the fractions along the following chord.
  int contour_start_point = 0, contour_end_point = 0;
  double contour_start_param = 0.0, contour_end_param = 0.0;
  // The largest offset radius and lead of the job's operations, which a
  // whole loop's start must leave room for (0: the radius in use), the
  // radius the last extraction made room for, and the start last moved
  // for it (told once).
  double start_reach_radius = 0, start_reach_lead = 0, start_reach_used = 0;
  double moved_start_x = 0, moved_start_y = 0;
  int moved_start_told = 0;
  // 1 once the contour-limit message was shown for the current count.
  int contour_limit_reported = 0;
  // The contour segments: 1 while the job driver splits the whole sampled
  // curve (segment_count above counts the steps of curv1.trm); the contour's
  // last segment (the grid's counts are view::state().grid_rrr_count and
  // frame::state().grid_sss_count).
  int whole_curve_split = 0;
  int last_contour_segment = 0;

  // The move and trajectory checks. While any of the three is 1 the move
  // checks show no warning box of their own (the caller reports, or a lead
  // is being placed). show_check_progress is 1 while the job driver's last
  // trajectory check shows its progress. The element under check: its first
  // and last reg44.dat record and the record under check. The curve whose
  // contour the segment files hold, as the checks prepared it (0 unknown).
  int silent_check = 0, lead_in_check = 0, lead_out_check = 0;
  int show_check_progress = 0;
  int element_first_record = 0, element_last_record = 0, element_record = 0;
  int prepared_contour_curve = 0;
  // The first and last segment of the contour curve's active range, which
  // the straight-segment check passes over.
  int active_range_first_segment = 0, active_range_last_segment = 0;
  // The final path assembly: the pass being computed (1 the first of the
  // job) and the passes of the job (the approach comes before the first,
  // the retract after the last); the group boxes of regs44prev.pls over the
  // regs44prev.tad records.
  int current_repass = 0, job_pass_count = 0;
  int prev_pls_record_count = 0;

  // The further-loop search: 1 when its last walk took a crossing and
  // stored a loop-free path.
  int further_loop_found = 0;
  // The tool path of one operation. R and U (times the side sign) of the
  // contour point line read last; the look-back along the path (the end
  // and normal of the contour segment found, the path record where it was
  // found, the lowest path record the walk may visit); the exchange of the
  // segment check loop with the new-segment check; the re-pass zone
  // bookkeeping; the extracted range is contour_start/end_point/param.
  double contour_point_r = 0, contour_point_u_signed = 0;
  double lookback_end_x = 0, lookback_end_y = 0, lookback_end_i = 0, lookback_end_j = 0;
  int lookback_path_record = 0, lookback_first_record = 1, last_clear_record = 1;
  int interfering_segment = 0, interference_aborted = 0, interference_at_segment_end = 0;
  int preceding_contour_segment = 0;
  int repass_zone_open = 0;
  double repass_zone_length = 0, largest_skip_distance = 0;
  // The affected-segments question: 1 shows them (answered per check);
  // affected_answered turns 1 when a button of the form answered.
  int show_affected_segments = 0;
  int affected_answered = 0;
  // NC output. nc_output_in_work_folder: 1 while a form has the program of
  // the job it ran named after work_folder and numbered from the run's
  // counter; nc_output_cancelled: 1 when the user cancelled the save dialog
  // of the overwrite question; nc_program_path: the program file written
  // last.
  int nc_output_in_work_folder = 0;
  int nc_output_cancelled = 0;
  std::string nc_program_path;

  // The job driver. job_record_written: 1 once an element was completed
  // this run (a re-pass needs one); previous_radius: the offset radius when
  // a re-pass starts; listed_repass_files: the highest zone whose files are
  // listed for deletion; contour_point_s: S of the first contour point line.
  int job_record_written = 0;
  double previous_radius = 0;
  int listed_repass_files = 0;
  int contour_point_s = 0;
  // The re-pass sequence form: the set fixed as the active one, the set
  // chosen from the list (and the one Aceptar applied last), and 1 while the
  // list is open to fix the active set.
  int chosen_repass_row = 0;
  int selected_repass_set = 0;
  int repass_list_fix_mode = 0;
};

State& state();

// The sign of the tool side: +1 for side 1, -1 for side 2. The numerics hold
// it, as the sampling's cache read takes a curve's range by it.
int tool_side_sign();
// Sets the tool side (1 or 2) and its sign with it.
void set_tool_side(int side);

// The tool's offset radius: its radius with both allowances on top.
inline double offset_radius(double tool_radius, double allowance_a, double allowance_b) {
  return tool_radius + allowance_a + allowance_b;
}
// current_radius, the radius the machining runs with, := the offset radius
// of the tool in use (machining_tool_radius and its two allowances).
void use_tool_radius();

// The tool's radius or one of its allowances := value, and the offset radius
// in use with it, so that the two never disagree.
enum class ToolValue { kRadius, kAllowanceA, kAllowanceB };
void set_tool_value(ToolValue which, double value);

}  // namespace machining
