#pragma once
// Vectors and rigid 3 x 4 transforms.
//
// A TransformMatrix holds elements 1..12 row by row: x' = m1 x + m2 y + m3 z
// + m4, y' = m5 .. m8, z' = m9 .. m12; the fourth row (0 0 0 1) is implicit
// and element 0 unused. Angles handed to matrot and returned by calculagiro
// are degrees, converted with 3.14159265; a sine or cosine below 1e-7 in
// magnitude is exactly 0 in a rotation. Tables of matrices keep one matrix
// per entry. Non-finite results are overflows (6).

#include <array>

#include "frame/working_files.h"
#include "geometry/model.h"
#include "geometry/vec3.h"

namespace geometry {

// The three axis points of a new coordinate system as text, written by
// crea_transfo.
inline constexpr frame::TempFile kPointListPath{"lisdepun.txt"};

// The eight-decimal pi the program converts angles with.
inline constexpr double kPi = 3.14159265;

// out = b applied after a. `out` must be distinct from `a` and `b`.
void produmat(const TransformMatrix& a, const TransformMatrix& b, TransformMatrix& out);

// c = (a x b) / |a x b|; a product shorter than 1e-50 is divided by
// real_settings[kVanishingLength] instead. c may be a or b.
void cross(const Vec3& a, const Vec3& b, Vec3& c);
// (x, y, z) replaced by its image under m.
void transformar(double& x, double& y, double& z, const TransformMatrix& m);
// m = the translation by (tx, ty, tz).
void mattra(TransformMatrix& m, double tx, double ty, double tz);
// m = the right-handed rotation by `angle` degrees: k = 1 about Z (x towards
// y), 2 about X (y towards z), 3 about Y (z towards x).
void matrot(int k, double angle, TransformMatrix& m);
// The inverse of a rigid transform: the transposed rotation and the
// translation -R^T t. No test of orthogonality is made. `m` and `inv` must be
// distinct.
void matrizinversa(const TransformMatrix& m, TransformMatrix& inv);
// The rotation (degrees) about axis k (1 X, 2 Y, 3 Z) that brings v into a
// coordinate plane with the reference component non-negative; to be applied
// by matrot with code 2, 3 and 1 respectively.
void calculagiro(const Vec3& v, int k, double& angle);

// Whether an axis matrix is put in force (numbered in axis_matrix_list for
// the tool paths written under it) or only shown while angles are typed.
enum class AxisMatrixUse { Record, Preview };
// axis_matrix = rotation about Y by b, then about Z by a (degrees), with its
// inverse; Record also appends it to axis_matrix_list as entry
// axis_matrix_count + 1.
void matrizeje(double a, double b, AxisMatrixUse use = AxisMatrixUse::Record);
// The axis matrix of angles a and b as matrizeje makes it, for showing typed
// angles: the matrices in force stay as they are.
TransformMatrix axis_matrix_preview(double a, double b);

// Command 197, confirm button 16: defines the system from the three picked
// points. False when a point is still missing (text 4516, the command stays
// armed); true when the command ends, with a new system or refused.
bool eje_por_3_ptos();
// System 1, the base system (the identity and its inverse), as the only
// coordinate system, as the program starts.
void start_base_system();
// Command 197 armed: the next pick stores point 1, and no point is taken.
void start_axis_points();
// Stores a picked point as the point axis_point_step names (point 1 when it
// names none), marks it taken and moves the step on to the next point, which
// it returns.
int take_axis_point(const Vec3& p);
// Builds system ucs_count from the three points of lisdepun.txt.
void crea_transfo();

// Command 187: the rigid motion that carries system |ucs_source| onto
// system |ucs_target|, applied to a point, and to a copy of a stored point.
void transforma_coor(double& x, double& y, double& z);
void transforma_puntos(int point);

}  // namespace geometry
