// libFuzzer target: any bytes, cut in two, as the two result files compared
// into condist.dat. A refused file names one of its own lines; the
// difference file has one CR LF line per element of the first file.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "templates/pcdmis_rtf.h"
#include "templates/result_comparison.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view halves[2] = {text.substr(0, size / 2), text.substr(size / 2)};
  std::vector<templates::ComparedElement> found[2];
  for (int k = 0; k < 2; ++k) {
    int bad = 0;
    const std::string_view marker = k == 0 ? ";" : "P";
    if (!templates::compared_elements(halves[k], marker, found[k], bad)) {
      if (bad < 1 || size_t(bad) > templates::split_report_lines(halves[k]).size()) std::abort();
      found[k].clear();
    }
  }
  const rt::Bytes lines = templates::comparison_lines(found[0], found[1]);
  if (size_t(std::count(lines.begin(), lines.end(), '\n')) != found[0].size()) std::abort();
  if (!lines.empty() && lines.compare(lines.size() - 2, 2, "\r\n") != 0) std::abort();
  return 0;
}
