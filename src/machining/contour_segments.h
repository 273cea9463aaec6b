#pragma once
// The contour as straight segments for the tool-path checks: tramossolo
// splits the contour's point list into the segments of trms1.dat and the
// boxed steps of twenty segments of curv1.trm; cuadricula lays the two-level
// box grid regs44prev.rrr / regs44prev.sss over the steps. Each file is
// written in one piece over the start of the old one (records beyond the
// counts keep what they held; readers go by the counts).

#include <vector>

#include "machining/contour_extraction.h"
#include "machining/path_records.h"

namespace machining {

// Splits the points into segments and steps (see tramossolo); sets
// segment_count and leaves trms1.dat open on its channel (55).
void split_contour(const std::vector<ListPoint>& points);

// Reads curv1.1mm (curv1.crd for a closed contour unless the whole sampled
// curve is being split) and splits it. Where an element starts more than
// 0.01 from the end of the previous one, text 1046 is shown; a smaller gap
// is closed by moving the point. Errors under "tramossolo ".
void tramossolo();

// The grid over the segment_count steps of curv1.trm: one level-1 box per
// three steps, one level-2 box per fifteen level-1 boxes. Sets
// grid_rrr_count, grid_sss_count and last_contour_segment. Errors under
// "cuadricula ".
void cuadricula();

// The steps whose boxes come within `margin` of the query box through the
// grid (each stored box shrunk by 0.005); the readers pass current_radius + 1.
std::vector<ContourStepRecord> steps_near(double min_x, double min_y, double max_x, double max_y, double margin);

}  // namespace machining
