#pragma once
// A stored curve printed as the test tools print it: {"kind":"curve","name",
// "segments","length","at_parameter","at_length"}, its points at eleven
// equal steps of the parameter and of the length along it.

#include <array>
#include <string>
#include <vector>

namespace toolkit {

// One block of a stored curve: the power basis of each axis over [u0, u1].
struct Block {
  double u0, u1;
  int n;
  std::vector<double> c[3];
  std::array<double, 3> at(double s) const;
  double speed(double s) const;
};

// The blocks of the block list at store record `list`.
std::vector<Block> blocks_of(int list);
// A curve of no block (a composite whose members all dropped out) has no
// length and no point to sample: it is printed with empty lists.
void dump_curve(const std::string& name, const std::vector<Block>& blocks);

}  // namespace toolkit
