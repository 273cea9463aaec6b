#pragma once
// Registration of stored curves in the curve tables and curvas.par, the
// point of a stored curve at a curve parameter, the rebuild of the tables
// after an import, the straight polyline and the stored points.

#include <climits>
#include <string>

namespace geometry {

// Fills row |n| of the four curve tables from the curve's element in the
// store (colour 10, shown, form, bounding sphere of the Bezier poles, end
// points and vectors, closed flag) and, for a simple element, its record in
// curvas.par. The sign of n carries no meaning. Errors under "nuevacurva ".
void nuevacurva(int n);
// nuevacurva for rows first..last, with curvas.par opened once for them all.
// Rows from blank_from on hold zeros in the four tables (but for the base
// record) beforehand, as rows do that a table gained after its last row.
void nuevacurvas(int first, int last, int blank_from = INT_MAX);
// The same for the records in curvas.par only: the curve tables are left
// as they were (tables loaded from a file keep their values).
void nuevacurvas_keeping_tables(int first, int last);
// The point and the direction vector of curve |n| at the curve parameter t
// (0 start, 1 end). Errors under "punto_fijo ".
void punto_fijo(double t, int n, double& x, double& y, double& z, double& vx, double& vy, double& vz);
// Clears curve_state_table fields 1, 11, 12, 8 and 17 of every curve.
void inicializa_curvas();
// Brings the curve tables to curve_count rows and refreshes colour, shown,
// selected, form and level of every curve from the store's headers. The
// curves after `old_curves` (by default curve_count_before_import) are new
// and shown; the older ones keep their shown flag.
void render_geo();
void render_geo(int old_curves);

// One polyline curve through picked_points 1..picked_point_count, stored and
// registered. Fewer than two points make no curve.
void crea_linea();
// Stores a point in puntos.par (commands that create stored points) and/or
// appends it to the point list (commands that collect points); returns its
// formatted label in `name`.
void crea_punto(double x, double y, double z, double label, int kind, double a1, double a2, double a3, double b1,
                double b2, double b3, std::string& name);
// Empties the point list (point_table 1..point_count); `marked` has the
// repaint mark the points collected from now on.
void clear_point_list(bool marked = false);
// Adds a point at the end of the point list, growing its table as needed.
void append_list_point(double x, double y, double z);
// Does nothing.
inline void no_operation() {}

}  // namespace geometry
