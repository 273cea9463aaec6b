#include "commands/state.h"

namespace commands {

State& state() {
  static State s;
  return s;
}

void set_association_pick(AssociationPick which) {
  State& c = state();
  c.pick_origin_start = which == AssociationPick::kOriginStart;
  c.pick_origin_end = which == AssociationPick::kOriginEnd;
  c.pick_destination_start = which == AssociationPick::kDestinationStart;
  c.pick_destination_end = which == AssociationPick::kDestinationEnd;
}

namespace {
// The frame reaches the commands' state from program load on, so that the
// curve routines and the panel read one armed command.
[[maybe_unused]] const bool kBoundAtLoad = (frame::bind_command_state(&state()), true);
}  // namespace

}  // namespace commands
