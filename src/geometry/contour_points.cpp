#include "geometry/contour_points.h"

#include <cmath>

#include "frame/formatting.h"
#include "geometry/fitting.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace geometry {

namespace {
constexpr int kContourFile = 3;
rt::Bytes general(double v) { return rt::trim(frame::formato(v, "")); }
}  // namespace

std::optional<rt::Bytes> contour_point_line(const ContourPoint& p) {
  if (std::fabs(p.i) <= 0.0000001 && std::fabs(p.j) <= 0.0000001) return std::nullopt;
  rt::Bytes line = "G01 X " + general(p.x) + " Y " + general(p.y) + " Z " + general(p.z) + " C " +
                   std::to_string(std::abs(p.c)) + " I " + general(p.i) + " J " + general(p.j) + " K " +
                   general(p.k) + " S " + std::to_string(p.s) + " R " + general(p.r) + " U " + general(p.u) +
                   " W " + std::to_string(p.w);
  for (char& ch : line)
    if (ch == ',') ch = '.';
  return line;
}

void write_contour_points(const std::vector<ContourPoint>& points) {
  rt::Trap t("cogeori ");
  rt::FileTable& f = rt::files();
  t([&] { f.close(kContourFile); });
  t([&] { f.open_output(kContourFile, kContourDumpPath); });
  t([&] {
    rt::Bytes out;
    for (const auto& p : points)
      if (auto line = contour_point_line(p)) out += *line, out += "\r\n";
    f.print_part(kContourFile, out);
  });
  t([&] { f.close(kContourFile); });
}

double contour_field(const rt::Bytes& line, char letter) {
  const size_t at = line.find(letter);
  if (at == rt::Bytes::npos) return 0.0;
  size_t end = at + 1;
  while (end < line.size() && !(line[end] >= 'A' && line[end] <= 'Z' && line[end] != 'E')) ++end;
  return rt::read_number(rt::decimal_points(line.substr(at + 1, end - at - 1)));
}

ContourPoint parse_contour_line(const rt::Bytes& line) {
  ContourPoint p;
  p.x = contour_field(line, 'X'), p.y = contour_field(line, 'Y'), p.z = contour_field(line, 'Z');
  p.c = rt::round_half_even(contour_field(line, 'C'));
  p.i = contour_field(line, 'I'), p.j = contour_field(line, 'J'), p.k = contour_field(line, 'K');
  p.s = rt::round_half_even(contour_field(line, 'S'));
  p.r = contour_field(line, 'R'), p.u = contour_field(line, 'U');
  p.w = rt::round_half_even(contour_field(line, 'W'));
  return p;
}

std::optional<ContourPoint> read_contour_point(const rt::Bytes& line) {
  for (char letter : {'X', 'Y', 'Z'})
    if (line.find(letter) == rt::Bytes::npos) return std::nullopt;
  return parse_contour_line(line);
}

}  // namespace geometry
