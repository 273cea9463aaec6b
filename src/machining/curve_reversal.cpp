#include "machining/curve_reversal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "geometry/sampling.h"
#include "geometry/store.h"

namespace machining {

namespace {

constexpr size_t kRecord = size_t(geometry::kCacheRecord);
constexpr int kFields = 9;

std::string_view cache_file() { return frame::kCurveCache.view(); }
std::string_view parameter_file() { return geometry::kCurveParametersPath.view(); }

[[noreturn]] void bad_line(int64_t record) { throw ReversalRefused(ReversalRefused::kBadRecord, cache_file(), record); }

// A list of records first..last; both 0 (or either) when the curve has none.
struct Range {
  int64_t first = 0, last = 0;
  bool present() const { return first != 0 && last != 0; }
};

// The main list, the list of sign +1 and the list of sign -1.
std::array<Range, 3> lists_of(const CurveStateRow& st) {
  std::array<Range, 3> r;
  r[0] = {st[9], st[10]};
  if (st[11] == 1) r[1] = {st[13], st[14]};
  if (st[12] == 1) r[2] = {st[15], st[16]};
  return r;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\0'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The record without its padding: most of a record is blanks, compared in
// one go before the character-wise trim.
std::string_view content(std::string_view record) {
  static const std::string blanks(kRecord, ' ');
  size_t end = record.size();
  while (end >= 32 && std::memcmp(record.data() + end - 32, blanks.data(), 32) == 0) end -= 32;
  return trimmed(record.substr(0, end));
}

// The nine numbers of a point line; false when it is not nine finite numbers.
bool parse_line(std::string_view record, std::array<double, kFields>& v) {
  record = content(record);
  size_t k = 0;
  while (true) {
    const size_t comma = record.find(',');
    std::string_view field = trimmed(record.substr(0, comma));
    if (k == kFields) return false;
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v[k]);
    if (ec != std::errc() || end != field.data() + field.size() || !std::isfinite(v[k])) return false;
    ++k;
    if (comma == std::string_view::npos) break;
    record.remove_prefix(comma + 1);
  }
  return k == kFields;
}

char* put_number(char* at, char* end, double v) {
  if (v == 0) v = 0;  // no "-0"
  return std::to_chars(at, end, v).ptr;
}

// The reversed line of a parsed record with its new element number, as
// text; refused when it no longer fits its record (it would be cut).
size_t reversed_line(const std::array<double, kFields>& v, int group, char* line, size_t room, int64_t record) {
  char* at = line;
  char* const end = line + room;
  for (int i = 0; i < kFields; ++i) {
    if (i > 0) *at++ = ',';
    if (i == 3) at = std::to_chars(at, end, group).ptr;
    else at = put_number(at, end, (i >= 4 && i <= 6) || i == 8 ? -v[size_t(i)] : v[size_t(i)]);
  }
  const size_t length = size_t(at - line);
  if (length > kRecord) bad_line(record);
  return length;
}

// The list of records [first, last] of `block` (which starts at block_first)
// reversed into the same records: elements renumbered 1, 2, ... in the new
// running order, normal and U negated, R kept. With `scratch`, it gets the
// records in reversed order as they were. Every record is read and checked
// before any is changed.
void reverse_list(rt::Bytes& block, int64_t block_first, Range list, rt::Bytes* scratch) {
  const size_t count = size_t(list.last - list.first + 1);
  char* const base = block.data() + size_t(list.first - block_first) * kRecord;
  auto record_at = [&](size_t i) { return std::string_view(base + i * kRecord, kRecord); };
  if (scratch) {
    scratch->clear();
    scratch->reserve(count * (kRecord + 2));
  }
  // The numbers and new element number of each line, in the new running order.
  struct Parsed {
    std::array<double, kFields> v;
    int group;
  };
  std::vector<Parsed> lines(count);
  int group = 0;
  double previous = -9000;
  for (size_t k = 0; k < count; ++k) {
    const size_t from = count - 1 - k;
    Parsed& p = lines[k];
    if (!parse_line(record_at(from), p.v)) bad_line(list.first + int64_t(from));
    if (scratch) {
      scratch->append(record_at(from));
      *scratch += "\r\n";
    }
    if (p.v[3] != previous) ++group;
    previous = p.v[3];
    p.group = group;
  }
  char line[kRecord + 256];
  for (size_t k = 0; k < count; ++k) {
    const size_t length = reversed_line(lines[k].v, lines[k].group, line, sizeof line, list.first + int64_t(count - 1 - k));
    std::memcpy(base + k * kRecord, line, length);
    std::memset(base + k * kRecord + length, ' ', kRecord - length);
  }
}

// Records [first, last] of the block as text lines, each a whole record.
rt::Bytes as_lines(const rt::Bytes& block, int64_t block_first, Range list) {
  rt::Bytes text;
  if (!list.present()) return text;
  const size_t count = size_t(list.last - list.first + 1);
  text.reserve(count * (kRecord + 2));
  for (size_t k = 0; k < count; ++k) {
    text.append(block, size_t(list.first - block_first) * kRecord + k * kRecord, kRecord);
    text += "\r\n";
  }
  return text;
}

}  // namespace

std::pair<int64_t, int64_t> reversal_span(const CurveStateRow& st, int64_t file_records) {
  const std::array<Range, 3> lists = lists_of(st);
  if (!lists[0].present()) throw ReversalRefused(ReversalRefused::kNoMainList, cache_file(), 0);
  int64_t lo = std::numeric_limits<int64_t>::max(), hi = 0;
  for (size_t i = 0; i < lists.size(); ++i) {
    const Range& r = lists[i];
    if (!r.present()) continue;
    if (r.first < 1 || r.first > file_records) bad_line(r.first);
    if (r.last < r.first || r.last > file_records) bad_line(r.last);
    for (size_t j = 0; j < i; ++j)
      if (lists[j].present() && r.first <= lists[j].last && lists[j].first <= r.last)
        bad_line(std::max(r.first, lists[j].first));
    lo = std::min(lo, r.first);
    hi = std::max(hi, r.last);
  }
  return {lo, hi};
}

CurveReversal reverse_curve(ReversalInput in) {
  CurveReversal out;
  out.state = in.state;
  out.ends = in.ends;
  out.record = in.record;
  out.block = std::move(in.block);
  CurveStateRow& st = out.state;
  const std::array<Range, 3> lists = lists_of(in.state);
  const int64_t n = in.state[5];

  // The parameter record first: nothing of it may be out of reach.
  auto& head = out.record.head;
  auto& tail = out.record.tail;
  const auto refuse_record = [&] { throw ReversalRefused(ReversalRefused::kBadRecord, parameter_file(), in.curve); };
  if (!std::isfinite(head.start_parameter) || !std::isfinite(head.end_parameter)) refuse_record();
  // An index of 0 or below carries over as it is (a reversed "to the end"
  // is a start index of -1); one beyond the line count has no line.
  if (head.first_segment > n || head.last_segment > n) refuse_record();
  const int64_t e1 = int64_t(tail.block_count) - tail.end_option + 1;
  const int64_t e2 = int64_t(tail.block_count) - tail.start_option + 1;
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  if (e1 < kMin || e1 > kMax || e2 < kMin || e2 > kMax) refuse_record();
  // The line count the stretch counts in cannot pass the main list.
  if (n < 0 || n > lists[0].last - lists[0].first + 1) bad_line(lists[0].last);

  const int64_t span_end = in.block_first + int64_t(out.block.size() / kRecord) - 1;
  size_t last_present = 0;
  for (size_t i = 0; i < lists.size(); ++i) {
    const Range& r = lists[i];
    if (!r.present()) continue;
    if (r.first < in.block_first || r.last > span_end) bad_line(r.first < in.block_first ? r.first : r.last);
    last_present = i;
  }
  for (size_t i = 0; i < lists.size(); ++i)
    if (lists[i].present())
      reverse_list(out.block, in.block_first, lists[i], i == last_present ? &out.last_reversed : nullptr);

  // The side: a side list now belongs to the other sign.
  out.normals_reversed = in.state[20] == 2 ? 1 : 0;
  out.tool_side = in.state[20] == 1 ? 2 : 1;
  out.tool_side_sign = out.tool_side == 2 ? -1 : 1;
  st[20] = st[20] == 1 ? 2 : 1;
  std::swap(st[11], st[12]);
  std::swap(st[13], st[15]);
  std::swap(st[14], st[16]);
  // A side list flagged without its records is passed over for the main one.
  Range working{st[9], st[10]};
  if (st[11] == 1 && out.tool_side_sign == 1 && Range{st[13], st[14]}.present()) working = {st[13], st[14]};
  else if (st[12] == 1 && out.tool_side_sign == -1 && Range{st[15], st[16]}.present()) working = {st[15], st[16]};
  out.working_list = as_lines(out.block, in.block_first, working);
  st[17] = 0;

  // The ends: start and end exchanged, their directions turned.
  for (int k = 0; k < 3; ++k) {
    std::swap(out.ends[size_t(9 + k)], out.ends[size_t(15 + k)]);
    out.ends[size_t(12 + k)] = -in.ends[size_t(18 + k)];
    out.ends[size_t(18 + k)] = -in.ends[size_t(12 + k)];
  }

  // The stretch seen from the other end of the n-line list; an index of 0
  // or below (to the end) carries over as it is.
  const int32_t a = in.record.head.first_segment, b = in.record.head.last_segment;
  const float fa = in.record.head.start_parameter, fb = in.record.head.end_parameter;
  head.first_segment = b > 0 ? int32_t(n - b) : b;
  head.start_parameter = b > 0 ? float(1.0 - double(fb)) : fb;
  // A stretch that ran to the last line starts at the first one: mirrored
  // as it stands it would start after a line 0 that no list has, at the
  // origin.
  if (b > 0 && b >= n) {
    head.first_segment = 1;
    head.start_parameter = 0;
  }
  head.last_segment = a > 0 ? int32_t(n - a) : a;
  head.end_parameter = a > 0 ? float(1.0 - double(fa)) : fa;
  tail.start_option = int32_t(e1);
  tail.end_option = int32_t(e2);
  return out;
}

}  // namespace machining
