#pragma once
// Binomials and the conversions between Bezier poles and power-basis
// coefficients of a segment (k, 1, axis) or of a block (block, i, j, axis).
// Coefficient k multiplies s^(k-1) of the local parameter s in [0, 1].

#include "geometry/arrays.h"

namespace geometry {

// Fills binomial_table: (i, j) = C(i - 1, j - 1), 0 for j > i, i, j 1..35.
void crea_vmatri();
// The n poles (k, 1, axis) of one segment into its n coefficients; n <= 35.
void polos_a_coef(int n, const PoleArray& poles, PoleArray& coefficients);
// The inverse; n <= 35. The fourth argument changes nothing.
void coef_a_polos(int n, PoleArray& poles, const PoleArray& coefficients, int spare = 0);
// Block `block` of a coefficient array into poles (i, j, axis), in u and in
// v; nu, nv <= 30.
void coef_a_polos_iges(int nu, int nv, PoleArray& poles, const CoefficientArray& coefficients, int block);
// The weights coef_a_polos_iges turns coefficients into poles with, in one
// direction: pole i = sum over k = 1..i of weight[i][k] * coefficient k. They
// depend on the order (1..30) alone; orders above raise.
struct PoleWeights {
  int order = 0;
  double weight[31][31];
  // Pole i from coefficients c(1) .. c(i), summed in that order.
  template <class Coefficient>
  double pole(int i, Coefficient&& c) const {
    double p = 0.0;
    for (int k = 1; k <= i; ++k) p += weight[i][k] * c(k);
    return p;
  }
};
void pole_weights(int order, PoleWeights& w);
// Poles (i, j, axis) into block `block` of a coefficient array through the
// installed matrices (coefficient_matrices, coefficient_matrices_b), or a
// plain copy when are_coefficients is not 0; nu, nv <= 30 for the matrices.
void sacacoef(int nu, int nv, int are_coefficients, const PoleArray& poles, CoefficientArray& coefficients,
              int block);

}  // namespace geometry
