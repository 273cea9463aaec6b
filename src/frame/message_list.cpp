/*
 * Keeps the program's messages in state().message_lines and reports each change through an
 * optional upcall. A call either clears the lines, or stores message_text at an index worked out
 * from the key, the previous key, message_list_count and the list's real length.
 */
#include "frame/message_list.h"

#include <algorithm>

#include "frame/slots.h"
#include "frame/state.h"
#include "runtime/trap.h"

namespace frame {

namespace {
// An index equal to the size grows the list by one, and a larger one throws from at(). The upcall
// comes last, so its receiver finds the new text in place.
void write_line(std::vector<Bytes>& lines, int index, const Bytes& text) {
  if (index == int(lines.size())) lines.push_back(text);
  else lines.at(size_t(index)) = text;
  if (upcalls().message_list_changed) upcalls().message_list_changed(index);
}
}  // namespace

void ges_masinfo(const int& key) {
  rt::Trap t("ges_masinfo ");
  State& s = state();
  std::vector<Bytes>& lines = s.message_lines;
  const int count = int(lines.size());
  if (key == -1) {
    t([&] {
      // Lines become a single blank but are not removed, so the list keeps its length.
      for (auto& line : lines) line.assign(1, ' ');
      if (upcalls().message_list_changed) upcalls().message_list_changed(-1);
    });
    // After a clear, a key other than 50 does not count as a repeat.
    s.message_last_key = 50;
    return;
  }
  if (key != 1 && key == s.message_last_key) {
    // Nothing to overwrite yet: the line is appended instead.
    const int line = std::max(0, std::min(s.message_list_count, count));
    if (s.message_list_count < 0) s.message_list_count = 0;
    t([&] { write_line(lines, line, s.message_text); });
  } else if (s.message_list_count < 50) {
    ++s.message_list_count;
    // Lines blanked by a clear stay above; the index never passes the list's end.
    t([&] { write_line(lines, std::min(s.message_list_count, count), s.message_text); });
  } else {
    t([&] {
      for (int j = 0; j < 50; ++j) lines.at(size_t(j)) = lines.at(size_t(j + 1));
      write_line(lines, 50, s.message_text);
    });
  }
  s.message_last_key = key;
}

}  // namespace frame
