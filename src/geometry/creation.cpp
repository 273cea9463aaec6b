/*
 * Turns the picked points into a new curve and reports how well it fits them. crear_curvas cleans
 * the points, then branches on how many remain: two or three go to the line and arc routines, more
 * go through a constrained spline fit. A fitted curve is previewed, written as text cards,
 * converted, stored and registered, in that order, because each step reads what the one before it
 * left behind. Only then can measure_points compare it with the points, since it reads the
 * segments of the stored curve. Settings, tangents and counters are shared through the numerics,
 * state and model objects.
 */
#include "geometry/creation.h"

#include <algorithm>
#include <cmath>

#include "frame/command_codes.h"
#include "frame/formatting.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/command_state.h"
#include "frame/working_files.h"
#include "geometry/arcs.h"
#include "geometry/conversions.h"
#include "geometry/messages.h"
#include "geometry/model.h"
#include "geometry/nearest.h"
#include "geometry/segments.h"
#include "geometry/numerics.h"
#include "geometry/smoothing.h"
#include "geometry/store.h"
#include "frame/slots.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

namespace geometry {

namespace {

constexpr int kTriFile = 54;

rt::Bytes general_number(double v) { return rt::trim(frame::formato(v, "")); }

// The segments of the curve just stored, for the deviation check: block k
// in slot k, its count in orders[k].
struct Segments {
  CoefficientArray coefficients;
  std::vector<int> orders;
};

// Segments, coefficients and axes count from 0 in the curve read and from 1 in the result, hence
// the + 1 on each index. The array is as wide as the longest segment, and orders[k] tells how many
// coefficients of segment k are real.
Segments stored_curve_segments() {
  const Model& g = model();
  const CurveSegments curve = read_segments(g.curve_table.at(10, g.store_curve_count));
  size_t most = 1;
  for (const auto& s : curve) most = std::max(most, s.size());
  Segments out;
  out.coefficients.redim(int(curve.size()), int(most), 1, 3);
  out.orders.assign(curve.size() + 2, 0);
  for (size_t k = 0; k < curve.size(); ++k) {
    out.orders[k + 1] = int(curve[k].size());
    for (size_t i = 0; i < curve[k].size(); ++i)
      for (int a = 0; a < 3; ++a) out.coefficients(int(k + 1), int(i + 1), 1, a + 1) = curve[k][i][size_t(a)];
  }
  return out;
}

}  // namespace

// With nk knots of degree k there are nk - k - 1 control points, and K is the index of the last
// one: 8 knots of degree 3 give K = 3, so four weights and four points.
std::vector<std::string> iges_hand_over_lines(const fitpack::SplineCurve& curve, IgesTail tail) {
  const int nk = curve.n(), k = curve.k, K = nk - k - 2;
  std::vector<std::string> lines;
  // An 80-column card: the text, cut or filled with blanks.
  auto pad = [](const std::string& s) {
    std::string card(80, ' ');
    std::copy_n(s.begin(), std::min<size_t>(s.size(), card.size()), card.begin());
    return card;
  };
  lines.push_back(pad("126," + rt::trim(frame::formato(K, "####")) + "," + rt::trim(frame::formato(k, "####")) +
                      ",0,1,0,0,"));
  std::string line;
  int counter = 0;
  auto append = [&](const std::string& value) {
    // The reader takes columns 1 to 64: an entry that would reach past them
    // opens the next card.
    if (!line.empty() && line.size() + value.size() > kIgesDataColumns) {
      lines.push_back(pad(line));
      line.clear();
      counter = 0;
    }
    line += value;
    if (++counter == 3) {
      lines.push_back(pad(line));
      line.clear();
      counter = 0;
    }
  };
  for (int i = 0; i < nk; ++i) append(general_number(curve.t[size_t(i)]) + ",");
  // Only the count restarts; the text in hand stays. With 8 knots, two are left over and share
  // their card with the first three weights, if the width allows.
  counter = 0;
  for (int i = 0; i <= K; ++i) append("1.,");
  // The coefficients lie axis by axis, nk apart, not nk - k - 1: y of point i is c[nk + i].
  for (int i = 0; i <= K; ++i)
    for (int j = 0; j < 3; ++j) append(general_number(curve.c[size_t(j * nk + i)]) + ",");
  if (tail == IgesTail::Corrected) {
    lines.push_back(pad(line));
    lines.push_back(pad("0.,1.;"));
    return lines;
  }
  // The parameter range starts at 0, which matches the first chord parameter in crear_curvas.
  lines.push_back(pad(line + "0.," + general_number(curve.t[size_t(nk - 1)]) + ","));
  lines.push_back(pad("0.,0.,1.;"));
  return lines;
}

void write_iges_hand_over(const fitpack::SplineCurve& curve, IgesTail tail) {
  rt::FileTable& f = rt::files();
  // Frees the file number in case it is still open; the close at the end completes the file before
  // the converter reads it.
  f.close(kIgesHandOverFile);
  f.open_output(kIgesHandOverFile, kIgesHandOverPath);
  rt::Bytes out;
  for (const auto& l : iges_hand_over_lines(curve, tail)) out += l, out += "\r\n";
  f.print_part(kIgesHandOverFile, out);
  f.close(kIgesHandOverFile);
}

// Slot 0 of the points is unused, so the mean divides by size - 1. A point whose search raises
// keeps distance 0 and still counts in the mean.
PointDistances measure_points(const std::vector<Vec3>& points, int curve, double tolerance) {
  rt::Trap t("pto_sobre_curv ");
  PointDistances out;
  Segments segments;
  t([&] { segments = stored_curve_segments(); });
  double sum = 0.0;
  out.distances.assign(points.size(), 0.0);
  for (size_t i = 1; i < points.size(); ++i) {
    t([&] {
      double parameter = 0, distance = 0, nx = 0, ny = 0, nz = 0;
      pto_sobre_curv(points[i][1], points[i][2], points[i][3], curve, parameter, distance, tolerance,
                     segments.coefficients, segments.orders, 1, nx, ny, nz);
      out.distances[i] = distance;
      if (distance > out.greatest) out.greatest = distance, out.greatest_point = int(i);
      sum += distance;
    });
  }
  if (points.size() > 1) out.mean = sum / double(points.size() - 1);
  return out;
}

// Leaves result alone on success, so the caller's preset decides what success looks like; each
// failure found here sets it to -1.
void crear_curvas(int& result) {
  rt::Trap t("crear_curvas ");
  rt::FileTable& f = rt::files();
  frame::State& s = frame::state();
  Model& g = model();
  Numerics& nm = numerics();

  t([&] {
    if (g.curve_state_table.last_curve() < g.curve_count + 1) set_curve_rows(g.curve_count + 10);
  });
  nm.saved_curve_count = g.curve_count;
  t([&] { f.close(kTriFile); });
  t([&] { f.open_output(kTriFile, kReplacementCopyPath); });
  t([&] { f.close(kTriFile); });

  // The points: a point that is not a number makes no curve, and a point
  // picked twice in a row is taken once.
  std::vector<Vec3> P(1);
  bool finite = true, dropped = false;
  // The second bound guards against a count larger than the array. Each point is compared with the
  // last one kept, so A, A, B, A becomes A, B, A: a return to an earlier point survives.
  for (int i = 1; i <= g.picked_point_count && i < int(g.picked_points.size()); ++i) {
    const auto& q = g.picked_points[size_t(i)];
    const Vec3 p{0.0, q[1], q[2], q[3]};
    finite = finite && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(p[3]);
    if (P.size() > 1 && point_distance(P.back(), p) == 0.0) {
      dropped = true;
      continue;
    }
    P.push_back(p);
  }
  const int n = int(P.size()) - 1;
  if (!finite || n < 2) {
    t([&] { frame::tell(1902); });
    result = -1;
    return;
  }
  if (dropped) t([&] { frame::tell(1909); });

  // The fit input.
  const Vec3 saved_start = nm.start_tangent, saved_end = nm.end_tangent;
  std::vector<double> u(static_cast<size_t>(n)), x(static_cast<size_t>(3 * n)), db(6), de(6);
  for (int i = 1; i <= n; ++i) {
    // Chord-length parameters: points (0,0,0), (3,4,0), (3,4,12) get 0, 5, 17. The fit needs them
    // strictly increasing, which is why repeated neighbours had to go first.
    if (i > 1) u[size_t(i - 1)] = u[size_t(i - 2)] + point_distance(P[size_t(i)], P[size_t(i - 1)]);
    for (int j = 1; j <= 3; ++j) x[size_t(3 * (i - 1) + j - 1)] = P[size_t(i)][size_t(j)];
  }
  const double rs = tangent_divisor(nm.start_tangent_scale), re = tangent_divisor(nm.end_tangent_scale);
  // Each end holds three position values followed by three derivative values, the order in which
  // the fit reads its constraints.
  for (int j = 1; j <= 3; ++j) {
    db[size_t(j - 1)] = P[1][size_t(j)], db[size_t(j + 2)] = nm.start_tangent[size_t(j)] / rs;
    de[size_t(j - 1)] = P[size_t(n)][size_t(j)], de[size_t(j + 2)] = nm.end_tangent[size_t(j)] / re;
  }
  // Without end tangents the fit needs more points than the degree, so degree 5 is possible from
  // six points on.
  const int k = n < 6 ? 3 : 5;
  // 1 fixes the end position alone, 2 the tangent as well; the spans below pass 3 or 6 values to
  // match.
  const int ib = nm.start_tangent_on == 1 ? 2 : 1, ie = nm.end_tangent_on == 1 ? 2 : 1;

  if (n == 2) {
    linea_con_dos_ptos(P[1], P[2], nm.start_tangent_on, nm.start_tangent, nm.end_tangent_on, nm.end_tangent);
    return;
  }
  if (n == 3) {
    // The mode is on only around cir3pts, and it is reset and both files closed before the failure
    // exit. The arc file is then reopened for reading.
    nm.circle_output_mode = 1;
    t([&] { f.close(kPointListingFile); });
    t([&] { f.open_output(kPointListingFile, kPointListingPath); });
    t([&] { f.close(kArcFile); });
    t([&] { f.open_output(kArcFile, kArcPath); });
    frame::list_for_deletion(kPointListingPath);
    frame::list_for_deletion(kArcPath);
    CircleRecord circle{};
    const bool made = cir3pts(P[1], P[2], P[3], circle);
    nm.circle_output_mode = 0;
    t([&] { f.close(kPointListingFile); });
    t([&] { f.close(kArcFile); });
    if (!made) {
      result = -1;
      return;
    }
    // The arc routine reads the picked points themselves.
    for (int i = 1; i <= 3; ++i) g.picked_points[size_t(i)] = P[size_t(i)];
    t([&] { f.open_input(kArcFile, kArcPath); });
    const ArcResult arc = circle_con_tres_ptos(nm.start_tangent_on, nm.start_tangent, nm.end_tangent_on,
                                               nm.end_tangent);
    t([&] { f.close(kArcFile); });
    if (arc == ArcResult::Withdrawn) result = -1;
    // coeficie.dat holds a block of this run only after a replacement.
    if (arc == ArcResult::Replacement) t([&] { rt::file_copy(kReplacementPath, kTextBlockPath); });
    if (frame::command_state().current_command != cmd::kChain) s.int_settings[frame::kRegisteredCurveCount] = 0;
    return;
  }

  // Four or more points: the smoothing fit.
  nm.smoothing_factor = s.creation_tolerance * 0.5;
  // Written as a negated test so that NaN is caught along with negative values. Zero stays and
  // asks for interpolation.
  if (!(nm.smoothing_factor >= 0)) nm.smoothing_factor = 0.005;
  fitpack::CurveFitRequest request;
  request.u = u, request.x = x, request.ib = ib, request.ie = ie, request.k = k, request.s = nm.smoothing_factor;
  request.db = std::span<const double>(db).first(size_t(3 * ib));
  request.de = std::span<const double>(de).first(size_t(3 * ie));
  fitpack::CurveFitResult fit;
  // Code 1 means the knot storage was too small, so it doubles each time: 10 points try 20, 40, 80
  // and 160.
  for (int retry = 0; retry <= 3; ++retry) {
    request.nest = (2 * n) << retry;
    t([&] { fit = fitpack::fit_constrained_curve(request); });
    if (fit.ier != 1) break;
  }
  // Not fatal: the fit still returns the spline it reached, and that one is used unless it has no
  // knots.
  if (fit.ier == 1) t([&] { frame::tell(1903); });
  if (fit.ier == 10 || fit.curve.n() == 0) {
    t([&] { frame::show_message(frame::text(1904, 1905)); });
    result = -1;
    nm.start_tangent = saved_start, nm.end_tangent = saved_end;
    return;
  }

  // The preview: the fitted curve and the picked points.
  t([&] {
    const double a = fit.curve.t.front(), b = fit.curve.t.back();
    // Twenty steps a point, capped: 10 points give 200 steps and 201 samples, both ends included.
    const int samples = std::min(2000, 20 * n);
    std::vector<double> at(size_t(samples + 1));
    for (int i = 0; i <= samples; ++i) at[size_t(i)] = a + (b - a) * i / samples;
    const std::vector<double> xyz = fit.curve.evaluate(at);
    std::vector<Vec3> line;
    for (size_t i = 0; i + 2 < xyz.size(); i += 3) line.push_back({0.0, xyz[i], xyz[i + 1], xyz[i + 2]});
    draw_world_polyline(line, 3, 0.0);
    for (int i = 1; i <= n; ++i) draw_world_polyline({P[size_t(i)]}, 3, 3.0);
  });

  // The hand-over through iges.dat.
  t([&] { write_iges_hand_over(fit.curve, IgesTail::Creation); });
  // The entity converter writes the curve text block; the file numbers of
  // other features (an IGES file being pre-read) stay as they are.
  bool converted = false;
  t([&] { converted = frame::convert_iges_entity(126, 1); });
  // Storing is tried only after a successful conversion; converted stays false if the converter
  // raises.
  if (!converted || !t.value([&] { return store_and_register(); })) {
    result = -1;
    nm.start_tangent = saved_start, nm.end_tangent = saved_end;
    return;
  }

  // How far the picked points lie from the new curve.
  const PointDistances measured = measure_points(P, g.curve_count, nm.smoothing_factor / 3);
  const double worst = measured.greatest;
  const int worst_point = measured.greatest_point;
  const double sum = measured.mean * n;
  t([&] {
    s.message_text = frame::text(1906) + frame::formato(worst, "####0.0######") + frame::text(1907) +
                     frame::formato(double(worst_point), "") + frame::text(1908) +
                     frame::formato(sum / n, "####0.0######");
    frame::show_readout(s.message_text);
  });
  nm.start_tangent = saved_start, nm.end_tangent = saved_end;
  // Under the chain command the count is kept; any other command starts again from 0.
  if (frame::command_state().current_command != cmd::kChain) s.int_settings[frame::kRegisteredCurveCount] = 0;
}

}  // namespace geometry
