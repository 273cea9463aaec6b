#pragma once
// The contour point text file c:\K_T_R\temp\paradib.num, written and read
// here only (the repaint and the printout draw it): one linear-move line per
// contour point, "G01 X x Y y Z z C c I i J j K k S s R r U u W w",
// numbers in the general number form with "." as the decimal separator.

#include <optional>
#include <vector>

#include "runtime/text.h"

namespace geometry {

struct ContourPoint {
  double x = 0, y = 0, z = 0;
  int c = 0;
  double i = 0, j = 0, k = 0;
  int s = 0;
  double r = 0, u = 0;
  int w = 0;
};

// The line of a contour point; none for a point without a direction in the
// XY plane (|I| and |J| both at most 0.0000001). C is written unsigned.
std::optional<rt::Bytes> contour_point_line(const ContourPoint& p);

// Creates paradib.num anew with the lines of the points, in order.
void write_contour_points(const std::vector<ContourPoint>& points);

// The value after the first occurrence of `letter` in a line (commas read
// as "."), 0 when the letter is missing.
double contour_field(const rt::Bytes& line, char letter);

// Every field of a line; C, S and W rounded to whole numbers (a value out of
// their range raises overflow). A missing field reads as 0.
ContourPoint parse_contour_line(const rt::Bytes& line);

// The point of a line as the drawings take it: none when the line does not
// name X, Y and Z, which no point can do without.
std::optional<ContourPoint> read_contour_point(const rt::Bytes& line);

}  // namespace geometry
