#pragma once
// Fixed points along the curve selected for correction, handed over as the
// point file curv0.1mm (nine values a line: x, y, z, 0, the direction, the
// absolute radius of curvature and a last value).

namespace geometry {

// How the correction panel spaces the points it creates; the panel owns the
// choice and hands it in.
enum class PointSpacing { ByCount, ByChord, ByDistance };

// N = Text15(7) points at equal steps of the curve parameter over the
// panel's range of curve |int_settings[kCurrentCurve]|, each segment taking an equal
// share of the parameter; last value the normal component. By distance it
// leaves curv0.1mm empty. N below 2 or a
// range outside 0..1 is refused (texts 322, 319) with curv0.1mm empty.
// True when curv0.1mm holds the points. Errors under "puntos_fijos ".
bool puntos_fijos(PointSpacing spacing);

// Points at equal distances along the dense polyline curv0.mm1: by count
// (Text15(7)) or by distance (Text15(0)); the two ends evaluated on the
// curve, the points between projected onto it; last value the curve
// parameter. Texts 322 to 324 refuse too few points or too short a
// distance. True when curv0.1mm holds the points, false after a refusal.
// Errors under "puntos_fijos_new ".
bool puntos_fijos_new(PointSpacing spacing);

}  // namespace geometry
