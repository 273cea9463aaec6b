/*
 * Merges result texts held in memory, one input after the other in the order given. Each text is
 * split into lines, the first input with lines supplies the title, and the data lines follow with
 * CR LF ends. For kind 2 a line must pass kind2_keeps, and its merge_key must not have come from
 * an earlier input.
 */
#include "templates/merge.h"

#include <algorithm>
#include <unordered_set>

#include "templates/pcdmis_rtf.h"

namespace templates {

// "PT;  12;3.5" gives "PT;12;". Without a second ';' the name is left out: "PT;12" gives just
// "PT;".
rt::Bytes merge_key(std::string_view line) {
  const size_t first = line.find(';');
  if (first == std::string_view::npos) return {};
  rt::Bytes key(line.substr(0, first + 1));
  std::string_view rest = line.substr(first + 1);
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(' ') == std::string_view::npos
                                               ? rest.size()
                                               : rest.find_first_not_of(' ')));
  const size_t next = rest.find(';');
  if (next != std::string_view::npos) key.append(rest.substr(0, next + 1));
  return key;
}

namespace {

bool kind2_keeps(std::string_view line, bool digit_names_only) {
  if (digit_names_only) {
    const size_t first = line.find(';');
    std::string_view rest = first == std::string_view::npos ? line : line.substr(first + 1);
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos || rest[start] < '0' || rest[start] > '9') return false;
  }
  // Finds the third ';' and drops the line when the fourth field is empty: "a;1;2;;5" goes,
  // "a;1;2;3" stays. Lines with fewer than three ';', or ending at the third, are kept.
  size_t at = std::string_view::npos;
  for (int i = 0, from = 0; i < 3; ++i) {
    at = line.find(';', size_t(from));
    if (at == std::string_view::npos) break;
    from = int(at) + 1;
  }
  return at == std::string_view::npos || at + 1 >= line.size() || line[at + 1] != ';';
}

}  // namespace

rt::Bytes merge_result_texts(const std::vector<std::string_view>& inputs, int kind, bool digit_names_only) {
  rt::Bytes out;
  bool title_written = false;
  std::unordered_set<rt::Bytes> earlier;
  for (std::string_view text : inputs) {
    const std::vector<std::string_view> lines = split_report_lines(text);
    if (lines.empty()) continue;
    if (!title_written) {
      out.append(lines.front()).append("\r\n");
      title_written = true;
    }
    // Keys of this input wait here until it is finished, so an element with several lines in one
    // file keeps them all. A line dropped by kind2_keeps leaves no key, and a later file can still
    // supply that element.
    std::vector<rt::Bytes> recorded;
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::string_view line = lines[i];
      if (kind == 2) {
        if (!kind2_keeps(line, digit_names_only)) continue;
        rt::Bytes key = merge_key(line);
        if (earlier.count(key)) continue;
        recorded.push_back(std::move(key));
      }
      out.append(line).append("\r\n");
    }
    earlier.insert(recorded.begin(), recorded.end());
  }
  return out;
}

}  // namespace templates
