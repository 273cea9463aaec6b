// The pure parts of the machine point read-back (machine_point.h): the
// reply line and the direction code, with no link to the serial line.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "measurement/machine_point.h"

namespace measurement {

// One LF without a CR before it is enough, even when other lines end properly: "a\r\nb\n" is true,
// "a\r\n" is false.
bool lf_only_line(std::string_view b) {
  for (size_t i = b.find('\n'); i != std::string_view::npos; i = b.find('\n', i + 1))
    if (i == 0 || b[i - 1] != '\r') return true;
  return false;
}

// Runs of separators count as one, so "1,,2" holds two numbers. Fewer or more than six items give
// no result.
std::optional<std::array<double, 6>> parse_point_reply(std::string_view line) {
  std::array<double, 6> v{};
  size_t at = 0, count = 0;
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  while (true) {
    while (at < line.size() && separator(line[at])) ++at;
    if (at == line.size()) break;
    size_t end = at;
    while (end < line.size() && !separator(line[end])) ++end;
    if (count == 6) return std::nullopt;
    // strtod needs a closing NUL, which a string_view does not promise.
    const std::string item(line.substr(at, end - at));
    // Plain decimal numbers only: digits, sign, point, exponent.
    if (item.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
    char* stop = nullptr;
    // strtod sets errno but does not clear it, so an old ERANGE would refuse a good number.
    errno = 0;
    const double d = std::strtod(item.c_str(), &stop);
    if (stop != item.c_str() + item.size() || errno == ERANGE || !std::isfinite(d)) return std::nullopt;
    v[count++] = d;
    at = end;
  }
  if (count != 6) return std::nullopt;
  return v;
}

// The axis of the strictly largest component, with its sign: (0.1, -0.9, 0.2) gives -2. Vectors
// shorter than 0.5 give 0, and a tie such as (0.7, 0.7, 0) ends at axis 1.
int direction_code(const geometry::Vec3& d, std::vector<double>* work) {
  const double length = std::sqrt(d[1] * d[1] + d[2] * d[2] + d[3] * d[3]);
  double low = -0.01, high = 0.5;
  if (work && work->size() > 32) {
    (*work)[31] = low;
    (*work)[32] = high;
  }
  if (low < length && length < high) return 0;
  const double a = std::fabs(d[1]), b = std::fabs(d[2]), c = std::fabs(d[3]);
  if (a < b && c < b) return d[2] < 0 ? -2 : 2;
  if (a < c && b < c) return d[3] < 0 ? -3 : 3;
  return d[1] < 0 ? -1 : 1;
}

}  // namespace measurement
