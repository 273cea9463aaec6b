#pragma once
// The reading of a curve text block (coeficie_pri.dat) as the store step
// takes it: the number of "CURVA VDA" lines, then the groups, each a line
// and its lines of four numbers "n, x, y, z".

#include <array>
#include <string>
#include <vector>

#include "runtime/trap.h"

namespace geometry {

struct TextBlockGroup {
  int n = 0;  // coefficients; negative in the terminating group
  std::vector<std::array<double, 3>> c;
};
struct TextBlockRead {
  int groups = 0;  // the "CURVA VDA" lines
  std::vector<TextBlockGroup> read;
};

// Reads the block at `path` on `channel` (closed on return). A failing
// statement goes to the caller's trap, and the reading stops at the first
// one that did not complete; a group of more than 100 coefficients fails.
TextBlockRead read_text_block(rt::Trap& t, int channel, const std::string& path);

}  // namespace geometry
