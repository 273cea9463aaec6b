/*
 * Resets the pick kind and, when a restore of the window selection is pending, copies one
 * temporary list over the other.
 */
#include "view/gestiona.h"

#include "frame/state.h"
#include "commands/state.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace view {

void gestiona(int& kind, [[maybe_unused]] double x, [[maybe_unused]] double y, [[maybe_unused]] double& px,
              [[maybe_unused]] double& py, [[maybe_unused]] double& pz, [[maybe_unused]] int& found) {
  rt::Trap t("gestiona ");
  kind = 0;
  commands::State& c = commands::state();
  if (c.restore_selection_list != 1) return;
  const rt::Bytes from = rt::Bytes(frame::kTempFolder) + "popop.pop";
  const rt::Bytes to = rt::Bytes(frame::kTempFolder) + "popo.pop";
  if (rt::file_exists(from)) t([&] { rt::file_copy(from, to); });
  // Cleared even when popop.pop does not exist, so one request leads to one attempt.
  c.restore_selection_list = 0;
}

}  // namespace view
