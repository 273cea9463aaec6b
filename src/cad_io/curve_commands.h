#pragma once
// Curve commands that make new curves out of stored ones: explode (every
// segment a curve of its own), chop at a curve parameter, join the chained
// curves. Each new curve goes through the curve text block and the store
// step, then is registered; the source curves stay in the store.

#include <string>
#include <vector>

#include "frame/working_files.h"
#include "geometry/segments.h"

namespace cad_io {

// The segments of one curve: per segment, per coefficient, x y z.
using CurveSegments = geometry::CurveSegments;
// The two halves of a segment cut at local parameter t (0 < t < 1).
void split_segment(const geometry::SegmentCoefficients& segment, double t, geometry::SegmentCoefficients& first,
                   geometry::SegmentCoefficients& second);
// A segment run backwards.
geometry::SegmentCoefficients reversed_segment(const geometry::SegmentCoefficients& segment);

// Results: the numbers of the curves made; an explode of a one-segment curve
// makes none and says so.
std::vector<int> explode_curve(int c);
std::vector<int> chop_curve(int c, double parameter);
// The chain of encadena.dos as one curve; `gaps` receives the number of
// joints where a curve does not start where the one before ended.
std::vector<int> join_chain(int& gaps);
// The chain entries, created anew (empty) when the chaining command ends.
inline constexpr frame::TempFile kChainEntriesPath{"popo.1mm"};
// Ends the chaining command: joins the chain and warns when a curve does not
// start where the one before it ended.
void fin_encadenado();
// The zero line's points (curv0.mm1) as a G01 program in `path`.
bool write_zero_line_program(const std::string& path);

}  // namespace cad_io
