// The confirmation stages of the command panel, tried in a fixed order on
// pending_command: the first whose test holds takes the click and either
// ends it or returns the panel to a page.
#include <QPushButton>

#include "forms/forms.h"
#include "commands/axis_points.h"
#include "commands/output.h"
#include "commands/panel_checks.h"
#include "commands/panel_correction.h"
#include "commands/panel_create.h"
#include "commands/panel_curves.h"
#include "commands/panel_process.h"
#include "commands/panel_parts.h"
#include "commands/state.h"
#include "frame/command_codes.h"
#include "frame/slots.h"
#include "geometry/model.h"
#include "geometry/transforms.h"
#include "runtime/trap.h"
#include "view/state.h"

namespace cmd = frame::cmd;

namespace commands {

namespace {

// Ends a pick command: codes and the panel flag cleared, the view redrawn.
Flow end_pick_command(int16_t& index, int page) {
  rt::Trap t("uno_Click ");
  State& c = state();
  c.command_panel_active = c.current_command = c.pending_command = c.saved_command = 0;
  t([&] { frame::request_repaint(); });
  return return_to_page(index, page);
}

// Stage of 197: the axis through three points.
Flow axis_stage(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  geometry::Model& g = geometry::model();
  const int b = index;
  bool refused = false;
  t([&] {
    const bool all_taken = g.axis_point_taken[1] != 0 && g.axis_point_taken[2] != 0 && g.axis_point_taken[3] != 0;
    refused = b == 16 && !all_taken;
    eje_por_3_ptos(index);
  });
  mark_confirm_buttons(14, 7);
  if (refused) {
    // The refusal (fewer than three points) keeps the command armed, so the
    // missing points can still be picked.
    g.axis_point_step = 0;
    return Flow::End;
  }
  if (b != 16 && b != 17) return Flow::End;
  c.pending_command = c.saved_command = c.menu_page = c.command_panel_active = 0;
  mark_confirm_buttons(0, 0);
  return Flow::ToPage;
}

// Stages of 19 and 269: points picked with the snap toolbar.
Flow point_pick_stage(int16_t& index, bool edge_points) {
  rt::Trap t("uno_Click ");
  State& c = state();
  c.command_panel_active = 0;
  geometry::model().picked_point_count = 0;
  if (edge_points) c.edge_point_count = c.edge_point_count_saved;
  t([&] { forms::Stipo().hide(); });
  c.current_command = c.pending_command = c.saved_command = 0;
  for (int i = 1; i <= 4; ++i) view::state().marker_lines[size_t(i)].shown = 0;
  t([&] { frame::request_repaint(); });
  return return_to_page(index, 2);
}

}  // namespace

Flow confirmation_stages(int16_t& index) {
  const State& c = state();
  const int p = c.pending_command;
  if (p == cmd::kSystemBy3Points) return axis_stage(index);
  if (p == cmd::kNormals && index == 15) return end_pick_command(index, 10);
  if (p == cmd::kAffectedSegments || p == cmd::kSurfacePoints) return end_pick_command(index, 1);
  if (p == cmd::kPoints && index == 15) return point_pick_stage(index, false);
  if (p == cmd::kPointsOnCurve && index == 15) return point_pick_stage(index, true);
  if (p == cmd::kStoredPointsOntoCurve) {
    const Flow f = stored_points_stage(index);
    if (f != Flow::NotTaken) return f;
  }
  if (p == cmd::kMinimisedCurve || p == cmd::kExplodeCurve || p == cmd::kCurveChoiceStep)
    return curve_choice_stage(index);
  if (p == cmd::kAssociationOriginCurve || p == cmd::kAssociationDestinationCurve) return association_stage(index);
  if (p == cmd::kResultsOutputEnd || p == cmd::kLinesThroughPoints || p == cmd::kCurveThroughPoints ||
      p == cmd::kCurveThroughPoles) {
    const Flow f = creation_stage(index);
    if (f != Flow::NotTaken) return f;
  }
  if (p == cmd::kChain) return chain_stage(index);
  if (p == cmd::kAddPoint) return add_points_stage(index);
  if (p == cmd::kProcesses || p == cmd::kEditProcess || p == cmd::kRenameProcess || p == cmd::kRunProcess) {
    const Flow f = process_stage(index);
    if (f != Flow::NotTaken) return f;
  }
  if (p == cmd::kSplitWait || p == cmd::kSplitCurve) return split_stage(index);
  if (p == cmd::kSmoothingWait) return smoothing_stage(index);
  if (p == cmd::kRangeStart || p == cmd::kRangeEnd || p == cmd::kWholeCurve) return range_stage(index);
  if (p == cmd::kDeleteCorrectionPoints) return point_deletion_stage(index);
  if (p == cmd::kZeroLine) return zero_line_stage(index);
  const Flow f = output_stage(index);
  if (f != Flow::NotTaken) return f;
  const Flow checked = check_stages(index);
  if (checked != Flow::NotTaken) return checked;
  return unconfirmed_check_stage(index);
}

}  // namespace commands
