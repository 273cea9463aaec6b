#pragma once
// The shapes of the seven-segment display: a pixel region kept as horizontal
// spans (polygons filled by the winding rule, rectangles and ellipses with
// exclusive right and bottom edges, as the platform's regions are), the
// vertex lists of the segment shapes and marks, the cell sizes and left
// edges, and where each segment of a cell is placed for the three styles.
// Pure integer arithmetic; "\" of the formulas is C++'s truncating "/".
//
//   Region bar = Region::polygon(bar_vertices(4, 8));   // style 0, vertical
//   bar.fill(image, x, y, qRgb(0, 255, 255));           // placed at (x, y)

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <array>
#include <cstdint>
#include <vector>

namespace widgets {

// A set of pixels. Pixel (x, y) belongs to a polygon when the grid point
// (x, y) lies inside it by the winding rule, a point on a left or top edge
// counting in and one on a right or bottom edge out, so the polygon of a
// rectangle covers the same pixels as the rectangle region.
class Region {
 public:
  struct Span {
    int y, x0, x1;  // pixels x0 <= x < x1 of row y
  };
  Region() = default;
  static Region rect(int x1, int y1, int x2, int y2);  // corners in any order
  static Region polygon(const std::vector<QPoint>& vertices);
  static Region ellipse(int x1, int y1, int x2, int y2);  // inscribed in the rectangle

  Region minus(const Region& other) const;
  bool contains(int x, int y) const;
  bool empty() const { return spans_.empty(); }
  const std::vector<Span>& spans() const { return spans_; }
  QRect bounds() const;  // empty QRect when the region is empty
  QRegion to_qregion() const;
  // The pixels of the region that have a left, right, upper or lower
  // neighbour outside it: a frame one pixel wide and high.
  Region frame() const;

  // Painting with the region moved by (dx, dy), clipped to the image.
  void fill(QImage& target, int dx, int dy, QRgb colour) const;
  // The width x height block at the source's top left corner copied to
  // (dx, dy) of the target through the region (moved by (dx, dy)) as clip.
  void blit(const QImage& source, int width, int height, QImage& target, int dx, int dy) const;
  // The pixels of the region (moved) copied from the same place of source.
  void copy_same_place(const QImage& source, QImage& target, int dx, int dy) const;

 private:
  std::vector<Span> spans_;  // by row, then x; disjoint within a row
};

// The vertex lists, each built at the origin.
std::vector<QPoint> bar_vertices(int a, int b);                  // pointed bar
std::vector<QPoint> bevel_vertices(int a, int b, int p, int q);  // bevelled bar
std::vector<QPoint> comma_vertices(int h, int w, int y_offset);  // slanted mark

// Cell size of a field for a segment style; false (size unchanged) for a
// style other than 0, 1 and 2.
bool cell_size(int style, int h, int w, int g, int& cell_width, int& cell_height);

// One segment of a cell: the region index it is painted with and its place.
struct SegmentPlace {
  int region, x, y;
};
// Segments a to g of the cell whose left edge is l in the field whose top is
// t; all seven at (0, 0) with region -1 for a style other than 0, 1 and 2.
std::array<SegmentPlace, 7> segment_places(int style, int l, int t, int h, int w, int g);

// Copies the rectangle (x, y, w, h) of source to the same place of target,
// clipped to both.
void copy_rect(const QImage& source, QImage& target, int x, int y, int w, int h);

}  // namespace widgets
