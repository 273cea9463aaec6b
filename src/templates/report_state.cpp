/*
 * Keeps one shared instance behind each accessor, built on its first call.
 */
#include "templates/report_state.h"

namespace templates {

ReportState& report_state() {
  static ReportState s;
  return s;
}

std::function<void()>& reload_report() {
  static std::function<void()> f;
  return f;
}

}  // namespace templates
