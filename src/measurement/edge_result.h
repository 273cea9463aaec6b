#pragma once
// The result of the last edge-point measurement, which the surface-point
// picks of the measuring command read back into the manual point entry.

#include <array>
#include <vector>

namespace measurement {

struct EdgeResult {
  // 0 = no result yet; 1 = row 1 of the table holds it.
  int edge_result_row = 0;
  // Columns 0 to 11 a row; 6 to 8 the point x, y, z, 9 to 11 the direction
  // i, j, k.
  std::vector<std::array<double, 12>> edge_result_table = std::vector<std::array<double, 12>>(2);
};

EdgeResult& edge_result();

}  // namespace measurement
