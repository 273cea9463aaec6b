#include "machining/program_files.h"

#include <algorithm>

namespace machining {

namespace {
// The leading number of a text, 0 when it has none or it is out of range
// (a line of someone else's program is no reason to stop).
double leading_value(std::string_view text) {
  try {
    return rt::read_number(text);
  } catch (const std::exception&) {
    return 0;
  }
}
}  // namespace

std::optional<int> parse_counter(std::string_view bytes) {
  const size_t end = bytes.find_first_of("\r\n");
  const rt::Bytes line = rt::trim(bytes.substr(0, end));
  const size_t k = (!line.empty() && (line[0] == '-' || line[0] == '+')) ? 1 : 0;
  if (k >= line.size() || line.size() - k > 9) return std::nullopt;
  if (!std::all_of(line.begin() + long(k), line.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return int(std::stol(line));
}

ContinuedProgram continued_program(std::string_view bytes) {
  ContinuedProgram c;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", at);
    const size_t next = end == std::string_view::npos
                            ? bytes.size()
                            : end + ((bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1);
    if (end == std::string_view::npos) end = bytes.size();
    rt::Bytes line = rt::decimal_points(rt::Bytes(bytes.substr(at, end - at)));
    const size_t m30 = line.find("M30");
    if (m30 != rt::Bytes::npos) {
      const double n = leading_value(std::string_view(line).substr(0, m30));
      c.line_number = (n > 0 && n < 2e9) ? int(n) : 0;
      c.complete = true;
      return c;
    }
    c.kept += line;
    c.kept += "\r\n";
    // A TNC line without M30 carries its number in front.
    const double n = leading_value(line);
    if (n > 0 && n < 2e9) c.line_number = int(n);
    at = next;
  }
  return c;
}

}  // namespace machining
