/*
 * Turns the raw bytes of the two button files into plain structures, and reads a random-access
 * file whole by its channel number. The two parsers work on bytes alone. Neither gives up on bad
 * input: they set damaged and carry on with what is legible, while empty input counts as
 * undamaged.
 */
#include "forms/bar_files.h"

#include <cstring>
#include <limits>

#include "runtime/files.h"
#include "runtime/text.h"

namespace forms {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\0'; }

// The code field: blanks (or the zeros of a never-written record) are code
// 0 as an unwritten button always was; otherwise an optional minus sign and
// digits, with blanks only after them.
bool read_code(std::string_view field, int& code) {
  size_t i = 0;
  while (i < field.size() && is_blank(field[i])) ++i;
  if (i == field.size()) {
    code = 0;
    return true;
  }
  bool negative = false;
  if (field[i] == '-') negative = true, ++i;
  long value = 0;
  size_t digits = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i, ++digits) value = value * 10 + (field[i] - '0');
  for (; i < field.size(); ++i)
    if (!is_blank(field[i])) return false;
  // A lone minus sign ends here; "12  " gives 12, and "1 2" was already refused by the loop above.
  if (digits == 0) return false;
  code = int(negative ? -value : value);
  return true;
}

}  // namespace

BarFile read_bar_file(std::string_view bytes) {
  BarFile f;
  f.damaged = !bytes.empty() && bytes.size() != size_t(kBarButtonCount) * kBarButtonSlot;
  for (int i = 1; i <= kBarButtonCount; ++i) {
    const size_t at = size_t(i - 1) * kBarButtonSlot;
    std::string slot = at < bytes.size() ? std::string(bytes.substr(at, kBarButtonSlot)) : std::string();
    // Padding a short or absent record to full length keeps substr(10) below within range.
    slot.resize(kBarButtonSlot, ' ');
    BarButton& b = f.buttons[size_t(i)];
    if (!read_code(std::string_view(slot).substr(0, 4), b.code)) {
      f.damaged = true;
      b.code = 2998;
    }
    if (b.code != 2998) {
      std::string caption = slot.substr(10);
      for (char& c : caption)
        if (c == '\0') c = ' ';
      b.caption = rt::trim(caption);
    }
  }
  return f;
}

PanelProfile read_panel_profile(std::string_view bytes) {
  PanelProfile p;
  p.damaged = !bytes.empty() && bytes.size() != size_t(kPanelProfileRecords) * 2;
  const size_t n = std::min(bytes.size() / 2, size_t(kPanelProfileRecords));
  p.entries.resize(n);
  // Copied byte by byte because the data may be unaligned; the entry takes the host's byte order.
  for (size_t r = 0; r < n; ++r) std::memcpy(&p.entries[r], bytes.data() + 2 * r, 2);
  return p;
}

rt::Bytes whole_random_file(int number) {
  rt::FileTable& f = rt::files();
  const int64_t length = f.length(number);
  const int64_t slot = f.record_length(number);
  if (length <= 0 || slot <= 0) return {};
  // The record count is rounded up: 250 bytes in records of 100 need (250 + 99) / 100 = 3, and the
  // resize then cuts the result back to 250.
  rt::Bytes bytes = f.get_block(number, 1, (length + slot - 1) / slot);
  bytes.resize(size_t(length));
  return bytes;
}

}  // namespace forms
