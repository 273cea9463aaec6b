#pragma once
// The edge-point measurement (mesure_bor): a measured point P and its
// probing direction D against the trimming curves of the trimmed faces of
// the loaded geometry. The nearest trimming curve gives the nominal edge
// point N and the edge vector E; the face's surface at N gives the normal
// Ns; the deviation is measured along A = unit(Ns x E), which lies in the
// surface across the edge: DN = |(P - F) . A| signed by (P - F) . D, less
// the probe radius, and (DX, DY, DZ) = DN A. E is taken in the sense of a
// loop running counter-clockwise about the face (holes clockwise), so A
// points into the face whichever way the file wrote the loop. A candidate
// whose surface has no normal there, or whose edge runs along it, is passed
// over by name for the next; so are faces whose curves near P have no length.
//
// Each measured point goes to the read-out resultados, the counter of
// Puntosurf, the square Line1(12..15) around N, a stored point at N when
// |DN| > 0.025, and the result file resultad.dat (channel 88, opened by the
// caller). The point comes from the caller (typed or picked) or, point
// after point, from the machine (read_probe_point) until it sends a short
// direction, times out, sends a bad reply or the line is lost; each of the
// last three is told. No trimmed face within the search distance: told,
// nothing stored.
//
// The candidate table is kept for the curve-point pick, which reads the
// nominal point and the work direction of the chosen row.

#include <array>
#include <string>
#include <vector>

#include "geometry/vec3.h"
#include "measurement/manual_point.h"
#include "runtime/text.h"

namespace measurement {

// Fields 1..14 of a candidate row: 1 d, 2 and 3 zero, 4 accepted (1),
// 5 element, 6..8 N, 9..11 the work direction's normal entries at the time
// (the surface normal of the point before, machine route), 12..14 E.
using EdgeCandidateRow = std::array<double, 15>;

struct EdgeState {
  // Rows 0..20 at first, grown by 20; rows 1..edge_candidate_count in use.
  std::vector<EdgeCandidateRow> edge_candidates = std::vector<EdgeCandidateRow>(21);
  int edge_candidate_count = 0;
  // 1 once the candidates are sorted: row 1 is the one measured.
  int chosen_edge_candidate = 0;
  // The element the view's point read-out marks (-1 none).
  int highlighted_element = 0;
  // 1 once the view's point read-out handed a picked point over; never
  // reset in the run, so every later edge point takes the caller's point
  // and writes the picked-point line.
  int picked_point_mode = 0;
};
EdgeState& edge_state();

// What one measured point gave, for the tools and the tests.
struct EdgePointReport {
  geometry::Vec3 p{}, direction{};
  int element = 0;
  std::string name;
  geometry::Vec3 nominal{}, foot{}, normal{}, edge{}, axis{}, d{};
  double dn = 0;
  bool stored = false;
  // Empty when measured; else why not ("no edge").
  std::string error;
};
// How a machine series ended: "end", "time-out", "bad reply", "line end"
// (a reply ended by LF alone), "link lost", "cancelled"; empty for a
// caller's point.
struct EdgeRun {
  std::vector<EdgePointReport> points;
  std::string end_reason;
  rt::Bytes end_message;
};
// The reports of the last call.
EdgeRun& last_edge_run();

// Where a measured point comes from, given by each call.
enum class PointSource { kByCommand = 0, kTyped = 1, kPicked = 2, kMachine = 3 };

// The measurement; m.source (PointSource) chooses the route: by command,
// the caller's point under 269 and -152, the machine otherwise. Once a
// point was picked (picked_point_mode), a call by command or with a typed
// point is a picked one.
void mesure_bor(EdgeMeasurement& m);
// The surface-point twin: measures nothing.
void measure_surface_point(EdgeMeasurement& m);
// The view's point read-out found the point (x, y, z) of `element`: the
// read-out window comes forward, picked_point_mode is set, and the
// surface-point call runs with the direction (0, 0, 1), the probe radius 0
// and resultad.dat open for appending; the element is highlighted.
void measure_picked_point(double x, double y, double z, int element);

// The deviation of P measured against nominal N, foot F, normal Ns and
// edge E (normalised here unless shorter than 1e-5).
struct EdgeDeviation {
  geometry::Vec3 axis{}, d{}, corrected{};
  double dn = 0;
};
EdgeDeviation edge_deviation(const geometry::Vec3& p, const geometry::Vec3& direction, const geometry::Vec3& nominal,
                             const geometry::Vec3& foot, const geometry::Vec3& normal, geometry::Vec3 edge,
                             double probe_radius);

}  // namespace measurement
