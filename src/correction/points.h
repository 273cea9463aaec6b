#pragma once
// The correction point list: measuring points put along the selected curve
// (crear_puntos), a point added or fixed at its place along the list
// (anadir_punto) and the list completed by interpolating the deviations
// between the fixed points (calcular_resto), kept in the two point files of
// measured_points.h and mirrored by the grid of misco, one row a point.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "correction/measured_points.h"
#include "geometry/contour_points.h"
#include "runtime/text.h"

class QTableWidget;

namespace correction {

// Puts the measuring points on curve |int_settings[kCurrentCurve]| by count,
// distance or chord tolerance as the panel says, into both point files and
// the grid. Under the zero line (-139) and while points are added between
// two parameters it only samples curv0.1mm for its caller.
void crear_puntos();

// Adds the point (x, y, z) with direction (i, j, k): a point within 0.01 of
// a nominal point, or whose place along the list lies within 0.1 of a
// neighbour, fixes that point with -deviation; any other is inserted at its
// place. has_deviation 0 means no deviation. (dx, dy, dz) is the measured
// displacement of the 3D and 2D-XY modes.
void anadir_punto(double x, double y, double z, double i, double j, double k, int has_deviation, double deviation,
                  double dx, double dy, double dz);

// "Generar resto": completes filepunt.dat from filepuun.dat and fills the
// fit's point list and end tangents.
void calcular_resto();

// The sampled points of curv0.1mm; a bad line is reported once (the file and
// the line) and gives nothing.
std::optional<std::vector<geometry::ListPoint>> read_sampled_points();

// The records of the sampled points as the point creation writes them,
// each at its chord length from the first (length: the whole). Nothing when
// a value does not fit a record; bad_point is then its number.
std::optional<std::vector<MeasuredPointRecord>> sampled_records(const std::vector<geometry::ListPoint>& sampled,
                                                                int& bad_point, double& length);

// Where a point lies along the list, in the XY plane of the nominal points:
// on the segment from record `place` to place + 1 at `fraction` of it;
// place 0 when it lies beside no segment.
struct ListPlace {
  int place = 0;
  double fraction = 0.0;
};
ListPlace place_on_list(const std::vector<MeasuredPointRecord>& records, double x, double y);

// What completing the list needs beyond the records.
struct CompletionInputs {
  int deviation_mode_3d = 0;
  int start_on_other_curve = 0, end_on_other_curve = 0;
  std::array<double, 3> start_point{}, end_point{};  // the picks on the other curve
};
// The completion of step "Generar resto" on the records of filepuun.dat (in
// place): the ends fixed, the fixed points moved, every other point's
// deviation interpolated in curve_distance between its fixed neighbours.
// Two fixed neighbours at the same place give the earlier one's deviation.
void complete_list(std::vector<MeasuredPointRecord>& records, const CompletionInputs& in);

// A grid row from its cells: joined by tabs, padded with blanks or cut to
// 100 characters, so the last filled cell carries the blanks.
std::vector<rt::Bytes> grid_row_cells(const std::vector<rt::Bytes>& cells);
// Inserts that row at `row` (-1: at the end) of the grid.
void add_grid_row(QTableWidget* grid, int row, const std::vector<rt::Bytes>& cells);
// Those rows appended at the grid's end in one batch.
void append_grid_rows(QTableWidget* grid, const std::vector<std::vector<rt::Bytes>>& rows);
// The grid down to its header row, with the correction list's 10 columns.
void reset_point_grid(QTableWidget* grid);

}  // namespace correction
