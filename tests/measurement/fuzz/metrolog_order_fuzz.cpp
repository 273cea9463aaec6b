// libFuzzer target: the reorderings of Metrolog programs and reports. The
// input is split at its first NUL into the two files.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "measurement/metrolog_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t nul = in.find('\0');
  const std::string_view a = in.substr(0, nul), b = nul == std::string_view::npos ? std::string_view{} : in.substr(nul + 1);
  const measurement::ProgramReorder p = measurement::reorder_program(a, b);
  if (p.output.size() > 2 * (a.size() + 2) * (b.size() + 2) * 200 + 4) abort();
  const measurement::ReportReorder r = measurement::reorder_report(b, a);
  if (r.output.size() < r.leftovers.size()) abort();
  return 0;
}
