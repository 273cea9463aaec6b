#include "machining/jobs.h"

#include "machining/state.h"

namespace machining {

void opciones_mecanizado(int& result) {
  State& m = state();
  result = 0;
  m.job_stopped = 0;
  m.pass_step_a = m.pass_limit_a;
  m.pass_step_b = m.pass_limit_b;
  // No tool path can be generated yet, so the job stops without one and the
  // caller reports no success.
  m.job_stopped = 1;
}

void invcurv(int /*curve*/) {
  State& m = state();
  m.tool_side = m.tool_side == 1 ? 2 : 1;
  m.tool_side_sign = m.tool_side == 2 ? -1 : 1;
}

}  // namespace machining
