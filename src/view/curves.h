#pragma once
// Drawing of stored curves on the current picture: one curve from its
// segment blocks (with its point cache), the highlight of a picked or
// chained curve, and the gaps of the curve chain.

#include "geometry/arrays.h"
#include "view/projection.h"

namespace frame {
struct State;
}
namespace geometry {
struct Model;
}
namespace rt {
class FileTable;
}

namespace view {

class Canvas;
struct State;

// Scratch storage of the curve drawing, (block 0..1, i 0..100, j 0..1,
// axis 0..3): one segment's power-basis coefficients in block 1.
using CurveScratch = geometry::CoefficientArray;
CurveScratch curve_scratch();

// Draws curve `curve` of the curve table in palette colour `colour` and
// widens drawn_extents with every point it projects. A curve whose bounding
// sphere lies off the window is not drawn; a curve already in the point
// cache is replayed from it while its cached chords stay short on the
// surface; otherwise every segment is subdivided until its chords are short,
// and the first such drawing fills the cache (curve_table fields 12 and 13,
// curve_real_table field 5, curve_cache_count). While smoothing_segment_only
// is 1 or 2 only the segment of that smoothing limit is drawn. After each
// block list the colour changes (10 to 4, anything else to 10), so the
// members of a composite curve alternate. Errors under "dibunew".
void dibunew(int curve, CurveScratch& scratch, int& colour);
// The same on a canvas the caller holds: a repaint draws every curve on the
// one canvas of its picture without looking the picture up again.
void dibunew(int curve, CurveScratch& scratch, int& colour, Canvas& canvas);

// A repaint's drawing of its curves one after another on one canvas: what
// dibunew looks up for every curve (the model, the view and its projection,
// what kind of canvas it is) is looked up once, when the run is made, and a
// straight segment goes to the canvas as its dot and its chord in one call.
// The view must stay as it is while the run draws: a repaint makes a new run
// after it has let events through.
class CurveRun {
 public:
  CurveRun(CurveScratch& scratch, Canvas& canvas);
  // dibunew(curve, scratch, colour, canvas), to the same outcome.
  void draw(int curve, int& colour);

  // What every drawing of the run reads.
  struct Setup {
    CurveScratch& scratch;
    Canvas& canvas;
    // Only the extents are asked for: curves are neither cut into chords
    // nor cached.
    bool measuring;
    // A straight segment's dot and chord handed over together (dibunew
    // hands them over one by one, as it does every other segment's).
    bool straight_in_one;
    geometry::Model& model;
    State& view;
    frame::State& app;
    rt::FileTable& files;
    SurfaceProjection projection;
  };
  static Setup setup(CurveScratch& scratch, Canvas& canvas, bool straight_in_one);

 private:
  Setup setup_;
};

// Empties the point cache of every curve (a zoom to extents draws every
// curve afresh): the cache fields, the count and the pool itself.
void reset_curve_cache();

// The curve |curve| (a picked, selected or chained curve, signed as picking
// and chaining carry it) in a palette colour; a hidden curve only in the
// hidden-elements view (command 151), curve 0 never.
void dibunacurv(int curve, int colour);

// Reviews the curve chain of encadena.dos after a change by hand: settles
// the direction of every entry from the geometry, rebuilds chain_text and
// shows it, and warns of and draws (red) every gap between two consecutive
// curves.
void dibuintermed();

}  // namespace view
