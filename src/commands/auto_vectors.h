#pragma once
// The automatic measuring vectors of the command panel, autovec.dat: one
// AutoVectorRecord per vector in 84-byte slots numbered from 1. Its readers
// (the vector marks, the guide picks and the marking of command 155) keep
// it open as file number 4.

#include <cstdint>

#include "frame/working_files.h"
#include "runtime/record.h"

namespace commands {

inline constexpr frame::TempFile kAutoVectorsPath{"autovec.dat", 4};
inline constexpr int kAutoVectorSlot = 84;

struct AutoVectorRecord {
  int16_t mark_kind = 0;  // 1 and 5 a cross, 2 a small circle, 3 and 4 a larger one
  float x = 0, y = 0, z = 0;  // the vector's point
  // The last whole number of the numeric part: 0 a vector that command 155
  // marks and command 149 does not offer, 1 the other way round.
  int16_t kind_flag = 0;
  rt::FixedText<20> name;
};
inline constexpr auto auto_vector_layout = rt::record_layout<AutoVectorRecord, kAutoVectorSlot>(
    rt::field(&AutoVectorRecord::mark_kind, 0), rt::field(&AutoVectorRecord::x, 18),
    rt::field(&AutoVectorRecord::y, 22), rt::field(&AutoVectorRecord::z, 26),
    rt::field(&AutoVectorRecord::kind_flag, 62), rt::field(&AutoVectorRecord::name, 64));

}  // namespace commands
