#pragma once
// Further loops of a self-crossing contour: otros_lazos walks the contour
// segments of the whole sampled curve (the contour index: trms1.dat, the
// steps of curv1.trm and the grid over them) from the first one and, at
// every crossing with another segment, turns onto the crossed segment
// towards the tool side. The points it passes are the loop-free path
// curv1.mm1; when it took a crossing that path replaces curv1.1mm and is
// stored in fiche1mm.dat for the curve and side (curve_state_table fields 11
// to 16), which later contour extractions take instead of the curve's own
// points. search_further_loops is the job driver's step before contour
// preparation.
//
//   if (search_further_loops(curve)) ...  // 922 shown, curv1.1mm loop-free
//
// The walk never takes one crossing twice and stops after as many crossings
// as the contour has segments, telling the user and keeping the curve's own
// points.

#include <functional>
#include <vector>

#include "machining/contour_extraction.h"
#include "machining/contour_index.h"
#include "machining/curve_reversal.h"

namespace machining {

// The walked path, written from empty by every search (the file the
// reversal uses as its scratch copy).
inline constexpr const frame::TempFile& kLoopFreePath = kReversedListPath;

struct LoopWalkRules {
  int side_sign = 1;          // tool_side_sign: the normals times it point to the tool
  bool closed = false;        // the first and the last segment are neighbours
  int last_segment = 0;       // last_contour_segment, the closed contour's neighbour of segment 1
  double radius = 0;          // margin of the box test between a walked segment and a candidate
};

// What the walk draws: each walked piece, and a mark at each crossing found.
struct LoopWalkDrawing {
  std::function<void(double x1, double y1, double z1, double x2, double y2, double z2)> segment;
  std::function<void(double x, double y, double z)> crossing;
};

struct LoopWalk {
  // The point lines of curv1.mm1: X, Y, Z, C, I, J, K (0), R (30000), U.
  std::vector<ListPoint> points;
  int crossings = 0;  // crossings taken
  // The walk came round to as many crossings as the contour has segments,
  // or a point left the range of real numbers: the points are incomplete.
  enum Stop { kEnded, kTooManyCrossings, kOverflow } stop = kEnded;
};

// The walk over the contour held in `contour` (its last step's last segment
// is the last one walked).
LoopWalk walk_further_loops(const ContourIndex& contour, const LoopWalkRules& rules,
                            const LoopWalkDrawing& draw = {});

// The further-loop search of curve |int_settings 19| on tool_side, on the
// contour files as tramossolo (whole curve) and cuadricula left them. Sets
// tool_side_sign and further_loop_found; writes curv1.mm1; after a crossing
// taken, curv1.1mm becomes the walked path, which is appended to
// fiche1mm.dat, and the curve's field 11 (side +1) or 12 (-1) becomes 1 with
// the records in 13 and 14 or 15 and 16; without one the field becomes -1,
// as it does when the walk had to stop (after a message naming the curve).
// Draws the walked segments (colour 11) and the crossings (circles, colour
// 12). Errors under "otros_lazos ".
void otros_lazos();

// The job driver's search for a curve and side not yet searched (field 11
// or 12 of the curve is 0): the curve's own sampled points into curv1.1mm,
// split whole and gridded, then otros_lazos; a loop-free path found is told
// with text 922. True when one was stored; false when the side was searched
// before or nothing could be searched. The caller prepares the contour
// afterwards, from curv1.1mm.
bool search_further_loops(int curve);

}  // namespace machining
