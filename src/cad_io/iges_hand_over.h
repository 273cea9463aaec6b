#pragma once
// The IGES route of a fitted curve: the curve creation writes its spline as
// the parameter data of one entity 126 to iges.dat (80-column lines, no
// sections or directory) and the entity converter turns it into the curve
// text block of the new curve.

namespace cad_io {

// Converts the entity of `type` whose parameter data start at record
// `first_record` of iges.dat (geometry::kIgesHandOverPath), whole, without
// its V(0)..V(1) window: writes the curve text block to coeficie_pri.dat and,
// per segment, its count and Bezier poles "x,y,z" to polos.dat
// (geometry::kIgesPolesPath). Only entity 126 is handed over. False, with
// neither file written, when the file holds no usable entity.
bool convert_iges_entity(int type, int first_record);

}  // namespace cad_io
