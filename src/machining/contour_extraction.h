#pragma once
// Contour extraction: the stretch of the selected contour's point list
// (curv1.1mm, or curv1.crd in the zone mode of a closed contour) made into
// contour points (paradib.mun), their text form (paradib.num) and, for a
// closed contour, the whole loop as a point list (curv1.crd) that is split
// into contour segments and indexed by the segment grid. The list and the
// records are held in memory and each file is written in one piece; a bad
// list or curve record is reported once, naming the file and the line or
// record, before anything is written.
//
// Relies on: the curve's CurveParameterRecord (stretch, normal reversal,
// largest element, whole-contour flag), curve_state_table fields 8 to 17,
// the point-line cache fiche1mm.dat and pto_sobre_curv for the normals at
// the interpolated ends.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "frame/working_files.h"
#include "geometry/contour_points.h"
#include "geometry/fitting.h"
#include "geometry/records.h"
#include "machining/contour_records.h"
#include "machining/path_records.h"

namespace machining {

// The point lists are read by the one reader of contour point lines.
using geometry::ListPoint;
using geometry::parse_point_list;

// The stretch: it starts on the chord from line a to line a + 1 at the
// fraction fa and ends on the chord from line b to b + 1 at fb; it wraps
// when a + fa > b + fb.
struct Stretch {
  int64_t a = 1, b = 0;
  double fa = 0, fb = 0;
  bool wraps() const { return double(a) + fa > double(b) + fb; }
};

// What the extraction takes from the contour's CurveParameterRecord.
struct ContourParameters {
  Stretch stretch;
  int reverse = 0;               // 1 reverses the list's normals
  int32_t largest_element = 0;  // the element number to start int_settings[51] from
  int whole = 0;                 // the whole-contour flag
};
// False for a record the extraction cannot take: a fraction that is no
// number or beyond a million, a start index below 0.
bool contour_parameters(const geometry::CurveParameterRecord& rec, ContourParameters& out);
// A fraction along a chord that the extraction takes (a number, at most a
// million either way).
bool sound_fraction(double f);

struct ExtractionRules {
  bool reverse_normals = false;  // the contour's normal-reversal option
  bool zone = false;             // W carries the line numbers
  // 0 none; 1 on from the list's start, closing the loop at the start
  // point; 2 on from the list's start to the end point.
  int second_pass = 0;
};

// The unit normal of the contour's curve in XY at a point.
using NormalAt = std::function<void(double x, double y, double z, double& nx, double& ny)>;

// The contour points of a stretch in record order, with the list's radii.
// Why a contour was refused: the element number beyond the limit, or the
// list line whose point overflows (a value beyond any real number), or
// neither when there are more than 32767 points.
struct ExtractionRefusal {
  int64_t element = 0;
  int64_t line = 0;
};

// The contour points of a stretch in record order, with the list's radii.
// False when the contour does not fit the records.
bool extract_points(const std::vector<ListPoint>& list, const Stretch& s, const ExtractionRules& rules,
                    const NormalAt& normal, std::vector<ContourPointRecord>& out, ExtractionRefusal& refusal);

// Gives each record the larger radius of its two neighbour pairs, from
// where the normal lines of the pair meet (within 100 normal lengths).
void estimate_radii(std::vector<ContourPointRecord>& records);

// Where a tool of `radius` on the side `side_sign` (+1/-1, with the
// normals of the list already turned by `normal_sign`) stands with its
// lead-in and lead-out arcs of `lead` at a loop's start.
struct StartReach {
  double radius = 0, lead = 0;
  int side_sign = 1;
  double normal_sign = 1;
};
// A whole loop whose stored start the tool cannot stand at (a corner that
// turns towards the tool, where the tool and its lead arcs would cut the
// next or the previous edge) starts instead at the middle of the first
// chord, along the loop from there, where they keep clear of the loop.
// False, with `s` untouched, when the start is clear or no chord is.
bool clear_loop_start(const std::vector<ListPoint>& list, const StartReach& reach, Stretch& s);

// The second pass of the open-contour extraction. A stretch that does not
// wrap already ended in the first pass, so it never runs on to its end again.
int open_second_pass(const Stretch& s, bool closed, bool whole_contour, bool zone);

// Open-contour extraction of curve |int_settings[19]|; for a closed contour
// out of the zone mode it runs cogeori_cerrada afterwards. Errors under
// "cogeori ".
void cogeori();
// Closed-contour extraction: the whole loop from the stored start, written
// to paradib.mun and curv1.crd, then split and indexed (tramossolo,
// cuadricula); marks the contour as segmented. Errors under
// "cogeori_cerrada ".
void cogeori_cerrada();
// Copies the curve's cached sampled lines (when the cache holds them) into
// curv1.1mm. False, after a message, when the cached range is bad.
bool copy_cached_points(int curve);

}  // namespace machining
