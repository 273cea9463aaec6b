/*
 * Builds the list as one growing string: the constructor puts in the header and point() appends
 * four lines per call, so the order of calls is the order of the list.
 */
#include "measurement/metrolog_export.h"

#include "frame/formatting.h"
#include "frame/texts.h"

namespace measurement {

namespace {

std::string number(double v) { return rt::trim(frame::formato(v, "########0.0##")); }

}  // namespace

MetrologExport::MetrologExport() {
  // texts: 1921-1922
  text_ = frame::text(1921, 1922) + "\r\n";
}

void MetrologExport::point(double x, double y, double z, double xn, double yn, double zn, double dn) {
  ++counter_;
  const std::string name = "Pnt. Sup.;BRD-" + rt::trim(frame::formato(counter_, "######0")) + ";";
  // The nominal is a fixed 0.0, so dn stands both as the measured value and as the deviation.
  const std::string value = number(dn);
  text_ += name + "D.N.;" + value + ";0.0;" + value + ";;;;En Borde FACE-000 [Espesor :  0.0]\r\n";
  const double measured[3] = {x, y, z}, nominal[3] = {xn, yn, zn};
  const char* axis[3] = {"X", "Y", "Z"};
  for (int a = 0; a < 3; ++a)
    text_ += name + axis[a] + ";" + number(measured[a]) + ";" + number(nominal[a]) + ";" +
             number(measured[a] - nominal[a]) + ";;;;\r\n";
}

}  // namespace measurement
