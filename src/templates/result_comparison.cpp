/*
 * Collects complete point elements from the marked lines of a result text and prints how the Y
 * values of two such lists differ. The reader refuses the text at its first bad line and reports
 * that line's number; elements already appended stay in the output list.
 */
#include "templates/result_comparison.h"

#include "runtime/errors.h"
#include "templates/pcdmis_rtf.h"

namespace templates {

bool compared_elements(std::string_view text, std::string_view marker, std::vector<ComparedElement>& out,
                       int& bad_line) {
  int counter = 0, n = 0;
  double x = 0, y = 0, z = 0;
  for (std::string_view line : split_report_lines(text)) {
    ++n;
    if (line.find(marker) == std::string_view::npos || line.find(';') == std::string_view::npos) continue;
    std::vector<std::string_view> fields;
    size_t from = 0;
    // A field counts only when a semicolon ends it, so "a;b;c;d;e;f" yields five fields and is
    // refused, while a seventh field is ignored.
    for (size_t at; fields.size() < 6 && (at = line.find(';', from)) != std::string_view::npos; from = at + 1)
      fields.push_back(line.substr(from, at - from));
    if (fields.size() < 6) {
      bad_line = n;
      return false;
    }
    const rt::Bytes name = rt::ltrim(fields[1]);
    const rt::Bytes kind = rt::ltrim(fields[2]);
    double value = 0;
    try {
      value = rt::read_number(rt::ltrim(fields[3]));
    } catch (const rt::Error&) {
      // A value beyond a double's range: the file is refused at that line.
      bad_line = n;
      return false;
    }
    if (kind == "D.N." || kind == "DN" || kind == "N.D." || kind == "ND") {
      counter = 1;
    } else if (kind == "X" || kind == "Y" || kind == "Z") {
      ++counter;
      (kind == "X" ? x : kind == "Y" ? y : z) = value;
    }
    // After D.N. sets 1, three coordinate lines bring the counter to 4; the name comes from the
    // line that completes the element, not from the opening one.
    if (counter == 4) out.push_back({name, x, y, z});
  }
  return true;
}

rt::Bytes comparison_lines(const std::vector<ComparedElement>& first, const std::vector<ComparedElement>& second) {
  rt::Bytes out;
  for (size_t i = 0; i < first.size(); ++i) {
    const double other = i < second.size() ? second[i].y : 0.0;
    out += first[i].name + "  " + rt::format_mask(first[i].y - other, "########0.0#") + "\r\n";
  }
  return out;
}

}  // namespace templates
