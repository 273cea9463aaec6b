#pragma once
// Any bytes as the input of a contour reversal: a curvas.par slot (152
// bytes), the curve's ten table fields 5, 9..16 and 20 (signed 32-bit each),
// then the point-line cache as text lines, one record each. Shared by the
// libFuzzer target and the test that replays what it found; aborts when the
// reversal breaks its own promises (sizes, a second reversal undoing the
// first).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "geometry/records.h"
#include "geometry/sampling.h"
#include "machining/curve_reversal.h"
#include "runtime/errors.h"

namespace reversal_fuzz {

enum class Outcome { kTooShort, kRefused, kReversedTwice };

inline Outcome reverse_bytes(std::string_view data) {
  constexpr size_t kSlot = size_t(geometry::kCurveParameterSlot), kRecord = size_t(geometry::kCacheRecord);
  constexpr int kFieldNumbers[] = {5, 9, 10, 11, 12, 13, 14, 15, 16, 20};
  constexpr size_t kFields = sizeof kFieldNumbers / sizeof kFieldNumbers[0];
  if (data.size() < kSlot + 4 * kFields) return Outcome::kTooShort;
  machining::ReversalInput in;
  in.curve = 1;
  try {
    in.record = geometry::decode_curve_parameters(data.substr(0, kSlot));
  } catch (const rt::Error&) {
    return Outcome::kRefused;  // texts that overrun the slot: the reader refuses the record
  }
  for (size_t k = 0; k < kFields; ++k) {
    int32_t v = 0;
    std::memcpy(&v, data.data() + kSlot + 4 * k, 4);
    in.state[size_t(kFieldNumbers[k])] = v;
  }
  std::string file;
  std::string_view rest = data.substr(kSlot + 4 * kFields);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string line(rest.substr(0, end));
    line.resize(kRecord, ' ');
    file += line;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  const int64_t records = int64_t(file.size() / kRecord);
  try {
    const auto [first, last] = machining::reversal_span(in.state, records);
    if (first < 1 || last > records || first > last) std::abort();
    in.block_first = first;
    in.block = file.substr(size_t(first - 1) * kRecord, size_t(last - first + 1) * kRecord);
    const machining::CurveReversal once = machining::reverse_curve(in);
    if (once.block.size() != in.block.size() || once.working_list.size() % (kRecord + 2) != 0) std::abort();
    machining::ReversalInput again = in;
    again.state = once.state, again.ends = once.ends, again.record = once.record, again.block = once.block;
    const machining::CurveReversal twice = machining::reverse_curve(again);
    if ((in.state[20] == 1 || in.state[20] == 2) && twice.state[20] != in.state[20]) std::abort();
    for (int f = 11; f <= 16; ++f)
      if (twice.state[size_t(f)] != in.state[size_t(f)]) std::abort();
    return Outcome::kReversedTwice;
  } catch (const machining::ReversalRefused&) {
    return Outcome::kRefused;
  }
}

}  // namespace reversal_fuzz
