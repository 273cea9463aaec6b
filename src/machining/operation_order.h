#pragma once
// The order in which the elements of one group go out as NC programs
// (optimiza): a nearest-neighbour tour from each element of the group in
// turn, the shortest total travel winning. The group is handed over in
// listoper.dat and the order taken back from listoper.001, with regs44.dat
// open on channel 44 for the element records.

#include <array>
#include <cstdint>
#include <vector>

#include "frame/working_files.h"

namespace machining {

// Records of one 2-byte whole number each, numbered from 1: the group
// (entries negated once placed; all negative at the end), the best order,
// and the order of a trial.
inline constexpr frame::TempFile kGroupFile{"listoper.dat", 35};
inline constexpr frame::TempFile kGroupOrderFile{"listoper.001", 36};
inline constexpr frame::TempFile kGroupTrialFile{"listoper.002", 37};
inline constexpr int kGroupSlot = 2;
// reg44.dat while the ends of the elements are read.
inline constexpr int kOrderPointsChannel = 40;

// The point a tour takes from an element's end record: (X, Y, Z), or for a
// surface point (code 29) that point moved by the direction (thousandths)
// times the radius of the element that starts the trial.
struct EndRecord {
  bool surface = false;
  std::array<double, 3> at{}, dir{};
};
struct ElementEnds {
  bool has_points = false;  // an element without a move or surface point goes last
  float radius = 0;
  EndRecord first, last;
};

// The best order, as positions into `ends`.
std::vector<int> tour_order(const std::vector<ElementEnds>& ends);

// Orders listoper.dat records 1..n into listoper.001; leaves channels 35
// and 36 open, closes 37 and 40. n is left unchanged.
void optimiza(int& n);

}  // namespace machining
