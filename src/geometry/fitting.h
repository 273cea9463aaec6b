#pragma once
// The curve-fitting numerics that the curve model calls: sampling a curve
// text block into a point file, and recording a sampled curve's extent.

#include <array>
#include <string>

#include "frame/working_files.h"
#include "runtime/record.h"
#include "runtime/trap.h"

namespace geometry {

// The sampled points of the checked curve, and the contour points the
// repaint draws.
inline constexpr frame::TempFile kSampledPath{"curv1.1mm"};
inline constexpr frame::TempFile kContourDumpPath{"paradib.num"};

// Reads the curve text block left open for reading under the text-block
// number (54) and writes its points to the text file at `path`, one line of
// nine comma-separated values each (x, y, z, piece, the unit XY normal, the
// radius of curvature, the normal component; while smoothing_recoef is 1
// the first derivative and the segment parameter instead), closing the text
// block. Steps follow the curvature (a sagitta of 0.005 mm), never longer
// than real_settings[kLongestPointStep], with a line of its own on every inflection; each
// segment starts with its own first point, so a junction is listed for both
// segments. The lines are filed in the point-line cache under curve
// |int_settings[kCurrentCurve]|, and a later call for that curve copies them from
// there. Samples of a tentative curve (smoothing) are neither read from nor
// filed in the cache. Errors under "recoef ".
void recoef(const std::string& path);

// Counts the point lines of curv1.1mm and records the count for
// curve |settings(30)|: curve_state_table fields 5 and 6 and last_segment of
// its record in curvas.par (the tables grow to the curve first). An empty
// file, or curve 0, is reported with text 328 and changes nothing. Errors under
// "verifcurmin ".
void verifcurmin(std::array<double, 101>& reals, std::array<int, 151>& settings, int& result);

// Writes curve |n| out as a text block, samples it again in the store's own
// coordinates and records the result (see the header of registration.h).
void nuevacurvatrasmin(int n);

// The fitting matrices: one 4-byte real a record, 52,200 records.
inline constexpr frame::DataFile kMatricesPath{"matrices.dat", 11};
struct MatrixValueRecord {
  float value = 0;
};
inline constexpr auto matrix_value_layout =
    rt::record_layout<MatrixValueRecord, 4>(rt::field(&MatrixValueRecord::value, 0));
inline constexpr int kMatrixValueCount = 52200;

// Both series of fitting matrices from matrices.dat (installation data, read
// as one block of records), as statements of the caller's trap.
void load_fitting_matrices(rt::Trap& t);

}  // namespace geometry
