#pragma once
// The nearest point of a measured point on the geometry, block by block:
// one power-basis block (a curve segment or a surface patch of the store),
// the trimming curves of a trimmed face and the surface under it. Reads the
// geometry store from its memory image and writes nothing.
//
// A block's polynomial: point(u, v) = sum c(i, j, axis) u^(i-1) v^(j-1),
// i = 1..nu, j = 1..nv, u and v in [0, 1]. Its normal is unit(Pu x Pv); for
// a curve block (nv = 1) the result carries the unit tangent in the
// direction of increasing u instead, the edge vector of a trimming curve.
//
// The search of one block (patch_nearest_point) finds the nearest point of
// the whole block, not a local one: on a curve every root of
// (C - P) . C' is bracketed (by subdividing its Bernstein form) and refined;
// on a patch Newton runs from every local minimum of a sampling grid and
// each side is searched as a curve. Its signed distance is positive on the
// side the normal points to (always positive on a curve). Where the
// derivatives vanish at the foot point (a collapsed corner) the normal or
// tangent is their limit from inside; a block of zero length has none
// (0, 0, 0).
//
// A store that holds no valid record where one is needed, a count out of
// range or a block above 30 coefficients raises a run-time error (63 bad
// record number, 9 subscript out of range) naming the record.
//
//   BlockCoefficients b;
//   read_block(store_records(), g, b);
//   const BlockResult r = patch_nearest_point({0, x, y, z}, b);

#include <array>
#include <cstdint>
#include <vector>

#include "geometry/vec3.h"

namespace measurement {

using geometry::Vec3;

inline constexpr int kMaxBlockOrder = 30;
// The distance of "nothing found".
inline constexpr double kNoDistance = 9999.0;

// The store's records as the search reads them: index = record number.
class StoreRecords {
 public:
  explicit StoreRecords(const std::vector<double>& records) : r_(records) {}
  // Raises 63 outside 1..last record.
  double at(int64_t record) const;
  // A whole number held as a real, rounded (halves to even); 63 when it is
  // not finite or does not fit.
  int whole(int64_t record) const;
  // A record number held in `record`: 63 unless it names a record of the store.
  int64_t record_number(int64_t record) const;
  int64_t last() const { return int64_t(r_.size()) - 1; }

 private:
  const std::vector<double>& r_;
};
// The geometry store's memory image (loaded on first use; edge_point.cpp).
StoreRecords store_records();

struct BlockCoefficients {
  int nu = 0, nv = 0;
  // c(i, j, axis) at ((axis - 1) * 30 + (j - 1)) * 30 + (i - 1).
  std::array<double, 3 * kMaxBlockOrder * kMaxBlockOrder> c{};
  double& at(int i, int j, int axis) { return c[size_t(((axis - 1) * kMaxBlockOrder + (j - 1)) * kMaxBlockOrder + (i - 1))]; }
  double at(int i, int j, int axis) const {
    return c[size_t(((axis - 1) * kMaxBlockOrder + (j - 1)) * kMaxBlockOrder + (i - 1))];
  }
};
// Reads the block at record g: nu (g), nv (g + 1), coefficients from g + 8,
// all x, then y, then z, each i = 1..nu and within it j = 1..nv.
void read_block(const StoreRecords& s, int64_t g, BlockCoefficients& b);

// The point, its partial derivatives and the unit normal at (u, v) (the
// sampling of the loaded geometry's evaluation): a normal shorter than
// 0.0001 is divided by 0.0001, so a curve block gets (0, 0, 0).
struct BlockPoint {
  Vec3 point{}, du{}, dv{}, normal{};
};
BlockPoint ptosbe(double u, double v, const BlockCoefficients& b);

struct BlockResult {
  Vec3 foot{};
  double distance = kNoDistance;
  // Surface: unit(Pu x Pv) at the foot point; curve: the unit tangent.
  Vec3 normal{};
  double u = 0, v = 0;
};
BlockResult patch_nearest_point(const Vec3& p, const BlockCoefficients& b);

// An element as the searches take it: its base record in the store (0 when
// it is no element of the curve table) and the form of its curve-table
// field 6 (1 composite, 2 simple, 0 unset).
struct Element {
  int64_t base = 0;
  int form = 0;
};

// What the trimming-curve search saw beside the nearest point: blocks of
// zero length passed over (they give no edge direction), and the side of
// the face: twice the vector area of the nearest block's loop, turned
// round for a hole, so that a loop running counter-clockwise about it runs
// counter-clockwise about the face.
struct EdgeSearchNotes {
  int degenerate_blocks = 0;
  Vec3 face_side{};
};

// The nearest point of p on the trimming curves of a composite element:
// distance 9999 when it is no element, its form is unset, or its loops name
// no block with a direction; `nominal` and `edge` (the trimming curve's
// unit tangent there) are then left as given.
void dista_a_restri_curv(const StoreRecords& s, Element e, const Vec3& p, Vec3& nominal, Vec3& edge, double& distance,
                         EdgeSearchNotes* notes = nullptr);
// The same, with the nominal point starting at (0, 0, 0).
void dista_a_cons(const StoreRecords& s, Element e, const Vec3& p, double& distance, Vec3& nominal, Vec3& edge,
                  EdgeSearchNotes* notes = nullptr);

// The nearest point of p on the surface of an element (the blocks of a
// simple element, the underlying surface of a composite one): its foot point
// and unit normal; false when the element names no block (outputs unchanged).
bool mesure_pto(const StoreRecords& s, Element e, const Vec3& p, Vec3& foot, Vec3& normal);

// The block that loading the element at `base` leaves last: its own list,
// or for a composite element the last block of the last element its loops
// name; 0 when there is none.
int64_t last_block_record(const StoreRecords& s, int64_t base);

}  // namespace measurement
