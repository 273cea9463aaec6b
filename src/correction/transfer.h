#pragma once
// The transfer of measured deviations from an origin curve to a destination
// curve (asociados_origen): each selected stored point is placed along the
// origin stretch as a fraction of its length, put at the same fraction of the
// destination stretch (optionally counted from its end and shifted by an
// offset), projected onto the destination curve and displaced by its
// deviation along the curve's normal; created as stored points or only
// marked on the drawing surface.

#include <array>
#include <optional>
#include <vector>

#include "correction/measured_points.h"

namespace correction {

// The association's work file of sampled stretches.
inline constexpr frame::TempFile kStretchFile{"filepunb.dat", 289};

// icrear 1 creates the stored points, 0 only marks them (red squares; the
// previous preview's turn cyan).
void asociados_origen(int icrear);

// The position of (x, y) along a sampled stretch, 0 at its start and 1 at its
// end; nothing when it lies beside every segment.
std::optional<double> stretch_position(const std::vector<MeasuredPointRecord>& stretch, double x, double y);
// The point at distance `target` along a sampled stretch, counted from its
// end when inverted; up to 0.01 past the far end gives the far end, further
// nothing. A negative target extends the first segment.
std::optional<std::array<double, 3>> stretch_point(const std::vector<MeasuredPointRecord>& stretch, double target,
                                                   bool inverted);

// The preview's markers (x y z), kept for the next preview.
std::vector<std::array<double, 3>>& association_markers();

}  // namespace correction
