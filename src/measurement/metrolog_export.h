#pragma once
// The point list of the panel's Metrolog output: a header line, then four
// ";"-separated lines per point (its value, then X, Y and Z as measured,
// nominal and deviation), the points named BRD-1, BRD-2, ... in the order
// they are written. The layout is the one the Metrolog result reader takes.

#include <string>

namespace measurement {

class MetrologExport {
 public:
  // Starts a new list: the header line, numbering from BRD-1.
  MetrologExport();
  // Appends the four lines of one point: measured (x, y, z), nominal
  // (xn, yn, zn) and the value dn along the normal.
  void point(double x, double y, double z, double xn, double yn, double zn, double dn);
  // The whole list, lines ended by CR LF.
  const std::string& text() const { return text_; }

 private:
  int counter_ = 0;
  std::string text_;
};

}  // namespace measurement
