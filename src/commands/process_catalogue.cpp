/*
 * Walks the catalogue's records from header to header and edits or reads the columns of an
 * operation line; it works on bytes in memory and opens no file.
 */
#include "commands/process_catalogue.h"

#include <algorithm>

namespace commands {

// Each header's count leads to the next one: a header at record 1 with a count of 3 puts the next
// at record 5.
std::vector<rt::Bytes> process_lines(std::string_view catalogue, int process, int64_t& stopped_at) {
  std::vector<rt::Bytes> lines;
  stopped_at = 0;
  const int64_t records = int64_t(catalogue.size()) / kProcessSlot;
  auto record = [&](int64_t r) { return process_header_layout.decode(catalogue.substr(size_t(r - 1) * kProcessSlot, kProcessSlot)); };
  int number = 0;
  for (int64_t r = 1; r <= records;) {
    const ProcessHeaderRecord h = record(r);
    if (h.count == kCatalogueEnd || h.count < 0) return lines;
    // A process cut short still gives the operation lines that are there. The step past the end
    // then finishes the loop with stopped_at kept.
    if (r + h.count > records) {
      stopped_at = r;
      if (number != process) return lines;
    }
    if (number == process)
      for (int64_t k = 1; k <= h.count && r + k <= records; ++k) {
        const auto entry = record(r + k);
        lines.emplace_back(entry.name.bytes.data(), entry.name.bytes.size());
      }
    r += int64_t(h.count) + 1;
    ++number;
  }
  // Ran out without an end mark.
  if (stopped_at == 0) stopped_at = records + 1;
  return lines;
}

// The nine columns count from the label's first character: a label at offset 20 has its number
// read from offset 29.
double line_value(const rt::Bytes& line, const rt::Bytes& label) {
  if (label.empty()) return 0;
  const size_t p = line.find(label);
  if (p == rt::Bytes::npos || p + 9 >= line.size()) return 0;
  // A value beyond the range of reals is no value.
  try {
    return rt::read_number(std::string_view(line).substr(p + 9));
  } catch (const std::exception&) {
    return 0;
  }
}

// A short line is first padded with blanks. Writing "AB" at column 5 of a three-character line
// makes it six long.
void put_field(rt::Bytes& line, int first, int width, const rt::Bytes& text) {
  const size_t n = std::min<size_t>(size_t(width), text.size());
  if (line.size() < size_t(first - 1) + n) line.resize(size_t(first - 1) + n, ' ');
  line.replace(size_t(first - 1), n, text.substr(0, n));
}

}  // namespace commands
