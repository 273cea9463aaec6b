#pragma once
// IGES entities into polynomial segments: the converters of points, lines,
// arcs, parametric splines, B-spline curves, composite curves and the three
// kinds of surface. They read parameter lists and directory entries through
// an IgesFile and never look at its bytes; they produce blocks of power-basis
// coefficients in memory and never touch the geometry store.
//
// A block's coefficient (axis, i, j) multiplies u^(i-1) v^(j-1) of the local
// parameters u, v in [0, 1]; curves have nv = 1. Ranges are the block's
// share of its element's parameter, in the store's order u start, v start,
// u end, v end.
//
// Transformation matrices (124) are applied wherever an entity names one,
// composed through the matrices they name themselves, through composite
// curves to their members and through ruled surfaces to their rails.
// Rational curves and surfaces are approximated by polynomial pieces within
// a tolerance and refused when they cannot be held.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "cad_io/iges_file.h"
#include "cad_io/power_basis.h"
#include "geometry/vec3.h"

namespace cad_io {

// Element 0 unused; 1..12 row by row: x' = m1 x + m2 y + m3 z + m4 ...
using IgesMatrix = std::array<double, 13>;
IgesMatrix identity_matrix();
// a after b.
IgesMatrix compose(const IgesMatrix& a, const IgesMatrix& b);
bool is_identity(const IgesMatrix& m);

struct PolyBlock {
  int nu = 0, nv = 1;
  double u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  std::vector<double> c;  // (axis 1..3, i 1..nu, j 1..nv), j fastest

  PolyBlock() = default;
  PolyBlock(int nu_, int nv_) : nu(nu_), nv(nv_), c(size_t(3 * nu_ * nv_), 0.0) {}
  double& at(int axis, int i, int j = 1) { return c[size_t(((axis - 1) * nu + (i - 1)) * nv + (j - 1))]; }
  double at(int axis, int i, int j = 1) const { return c[size_t(((axis - 1) * nu + (i - 1)) * nv + (j - 1))]; }
  // The point at local parameters (s, t) in [0, 1].
  std::array<double, 3> point(double s, double t = 0.0) const;
};

struct PolyCurve {
  std::vector<PolyBlock> blocks;
};

struct PolySurface {
  int patches_u = 0, patches_v = 0;  // patch k = (row - 1) * patches_u + column
  std::vector<PolyBlock> patches;
};

// A message for the user: a text number and, for some, what follows it.
struct IgesNote {
  int text = 0;
  std::string detail;
};

// Why an entity is not converted: a text number to show and the detail
// (which entity, which value). The import goes on with the next entity.
struct IgesRefused {
  int text = 0;
  std::string detail;
};

// A composite curve none of whose members is left; a composite or ruled
// surface that refers to itself, directly or through others.
inline constexpr int kEmptyComposite = 1382;
inline constexpr int kSelfReference = 1383;

// The conversion of one file's entities.
class IgesConverter {
 public:
  // `tolerance`: the largest deviation allowed where a rational entity is
  // held as polynomial pieces.
  IgesConverter(const IgesFile& file, double tolerance, std::function<void(const IgesNote&)> note);

  // The matrix that the entry `sequence` names, composed with the matrices
  // that matrix names in turn; the identity for 0. A pointer that names no
  // 124 entity, or a loop, raises IgesFormatError.
  IgesMatrix matrix_of(int sequence) const;

  // A curve entity (100, 102, 110, 112, 126) with `outer` applied after its
  // own matrix. `cut` trims a 126 to its V(0)..V(1) (off for the curves a
  // trimmed surface refers to). Raises IgesRefused or IgesFormatError.
  PolyCurve curve(int sequence, const IgesMatrix& outer, bool cut = true) const;
  // A point entity (116), transformed by its matrix.
  geometry::Vec3 point(int sequence) const;
  // A surface entity (114, 118, 128), transformed by its matrix.
  PolySurface surface(int sequence) const;

  // The converters proper, on a parameter list and a matrix.
  PolyCurve line(const IgesParams& p, const IgesMatrix& m) const;
  PolyCurve arc(const IgesParams& p, const IgesMatrix& m, double* radius = nullptr) const;
  PolyCurve spline(const IgesParams& p, const IgesMatrix& m) const;
  PolyCurve bspline(const IgesParams& p, const IgesMatrix& m, bool cut) const;
  PolySurface spline_surface(const IgesParams& p, const IgesMatrix& m) const;
  PolySurface bspline_surface(const IgesParams& p, const IgesMatrix& m) const;
  PolySurface ruled_surface(const IgesParams& p, const IgesMatrix& m) const;

  // The radius of the last arc converted.
  double last_radius() const { return last_radius_; }

 private:
  IgesParams params_of(int sequence) const;
  PolyCurve curve_depth(int sequence, const IgesMatrix& outer, bool cut, int depth) const;

  const IgesFile& file_;
  double tolerance_;
  std::function<void(const IgesNote&)> note_;
  mutable double last_radius_ = 0.0;
};

// Degree raising of a Bezier segment to `target` poles.
std::vector<std::array<double, 3>> raise_degree(std::vector<std::array<double, 3>> poles, int target);
// The stretch [s0, s1] of a power-basis polynomial, over [0, 1] again.
std::vector<std::array<double, 3>> power_portion(const std::vector<std::array<double, 3>>& coefficients, double s0,
                                                 double s1);
// p(1 - s) for a power-basis polynomial p(s).
std::vector<std::array<double, 3>> reverse_power(const std::vector<std::array<double, 3>>& coefficients);

}  // namespace cad_io
