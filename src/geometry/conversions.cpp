/*
 * Converts curve segments and surface blocks between Bezier poles and power-basis coefficients.
 * The binomial weights come from one shared table in the model, which crea_vmatri must fill before
 * the conversions that read it, because some of them divide by its entries. Blocks are converted
 * one parameter direction after the other, u first, with a working array between the two passes;
 * sacacoef takes its weights from matrices held in the model instead of the binomials.
 */
#include "geometry/conversions.h"

#include "geometry/model.h"
#include "runtime/trap.h"

namespace geometry {

namespace {
// Both indices are one above the usual ones: binomial(5, 3) reads C(4, 2) = 6.
double binomial(int i, int j) { return model().binomial_table.at(size_t(i)).at(size_t(j)); }
// Only the upper end is tested; an order of 0 passes and the loops of the callers then run zero
// times.
void check_order(int n, int limit) {
  if (n > limit) rt::raise(rt::kSubscriptOutOfRange, "order above the working limit");
}
}  // namespace

void crea_vmatri() {
  rt::Trap t("crea_vmatri ");
  auto& b = model().binomial_table;
  for (int i = 1; i <= 35; ++i) {
    t([&] {
      b[size_t(i)][1] = 1.0;
      for (int j = 2; j <= 35; ++j) b[size_t(i)][size_t(j)] = 0.0;
    });
  }
  t([&] { b[1][1] = 1.0; });
  // Pascal's rule, so row i - 1 must be complete before row i. The zeros set right of the diagonal
  // supply the missing term at j = i: row 4 (1 3 3 1) gives row 5 (1 4 6 4 1).
  for (int i = 2; i <= 35; ++i)
    for (int j = 2; j <= i; ++j)
      t([&] { b[size_t(i)][size_t(j)] = b[size_t(i - 1)][size_t(j - 1)] + b[size_t(i - 1)][size_t(j)]; });
}

// Coefficient k is C(n-1, k-1) times the alternating sum of poles 1..k; for n = 4, coefficient 3
// is 3 * (P1 - 2 P2 + P3). The two arrays must be distinct, since later coefficients still read
// the earlier poles.
void polos_a_coef(int n, const PoleArray& poles, PoleArray& coefficients) {
  rt::Trap t("polos_a_coef ");
  if (!t([&] { check_order(n, 35); })) return;
  for (int axis = 1; axis <= 3; ++axis) {
    for (int k = 1; k <= n; ++k) {
      t([&] {
        double a = 0.0;
        for (int j = 1; j <= k; ++j) {
          const double sign = ((k - j) % 2 == 0) ? 1.0 : -1.0;
          a += sign * binomial(n, k) * binomial(k, j) * poles(j, 1, axis);
        }
        coefficients(k, 1, axis) = a;
      });
    }
  }
}

// Pole i needs coefficients 1..i only; for n = 4, pole 2 is c1 + c2 / 3. Here too the arrays must
// be distinct.
void coef_a_polos(int n, PoleArray& poles, const PoleArray& coefficients, int) {
  rt::Trap t("coef_a_polos ");
  if (!t([&] { check_order(n, 35); })) return;
  for (int axis = 1; axis <= 3; ++axis) {
    for (int i = 1; i <= n; ++i) {
      t([&] {
        double p = 0.0;
        for (int k = 1; k <= i; ++k) p += binomial(n + 1 - k, n + 1 - i) / binomial(n, i) * coefficients(k, 1, axis);
        poles(i, 1, axis) = p;
      });
    }
  }
}

void coef_a_polos_iges(int nu, int nv, PoleArray& poles, const CoefficientArray& coefficients, int block) {
  rt::Trap t("coef_a_polos_iges ");
  if (!t([&] {
        check_order(nu, 30);
        check_order(nv, 30);
      }))
    return;
  // The weights depend on the order only: computed once for all axes and
  // rows (the same quotients, so the same poles to the last bit).
  PoleWeights pw;
  if (!t([&] { pole_weights(nu, pw); })) return;
  // These bounds stand in for the range check of each access, so a change to the loops below must
  // be matched here. Whatever fails them takes the checked loops further down.
  if (nv == 1 && block >= 0 && block <= coefficients.upper(0) && nu <= coefficients.upper(1) &&
      coefficients.upper(2) >= 1 && coefficients.upper(3) >= 3 && nu <= poles.upper(0) && poles.upper(1) >= 1 &&
      poles.upper(2) >= 3) {
    // A curve's block inside both arrays (every import registers thousands):
    // the same sums without a range check per term.
    const double* c = coefficients.data();
    double* q = poles.data();
    for (int axis = 1; axis <= 3; ++axis)
      for (int i = 1; i <= nu; ++i)
        q[poles.offset_unchecked(i, 1, axis)] =
            pw.pole(i, [&](int k) { return c[coefficients.offset_unchecked(block, k, 1, axis)]; });
    return;
  }
  for (int axis = 1; axis <= 3; ++axis)
    for (int j = 1; j <= nv; ++j)
      for (int i = 1; i <= nu; ++i)
        t([&] { poles(i, j, axis) = pw.pole(i, [&](int k) { return coefficients(block, k, j, axis); }); });
  if (nv == 1) return;  // the v direction leaves a single row as it is
  // The v pass needs the rows as the u pass left them: pole j sums rows 1..j, and in place row 2
  // would already be overwritten when row 3 reads it.
  PoleArray w(30, 30, 3);
  for (int i = 1; i <= nu; ++i)
    for (int j = 1; j <= nv; ++j)
      for (int axis = 1; axis <= 3; ++axis) t([&] { w(i, j, axis) = poles(i, j, axis); });
  for (int axis = 1; axis <= 3; ++axis)
    for (int i = 1; i <= nu; ++i)
      for (int j = 1; j <= nv; ++j)
        t([&] {
          double p = 0.0;
          for (int k = 1; k <= j; ++k) p += binomial(nv + 1 - k, nv + 1 - j) / binomial(nv, j) * w(i, k, axis);
          poles(i, j, axis) = p;
        });
}

// Raises without a trap of its own, so the caller wraps it. Entries with k > i are left unset, and
// PoleWeights::pole never reads them.
void pole_weights(int order, PoleWeights& w) {
  check_order(order, 30);
  const auto& b = model().binomial_table;
  for (int i = 1; i <= order; ++i)
    for (int k = 1; k <= i; ++k)
      w.weight[i][k] = b.at(size_t(order + 1 - k)).at(size_t(order + 1 - i)) / b.at(size_t(order)).at(size_t(i));
  w.order = order;
}

void sacacoef(int nu, int nv, int are_coefficients, const PoleArray& poles, CoefficientArray& coefficients,
              int block) {
  rt::Trap t("sacacoef ");
  // The plain copy uses no working array, so the limit of 30 applies only after this branch.
  if (are_coefficients != 0) {
    for (int axis = 1; axis <= 3; ++axis)
      for (int i = 1; i <= nu; ++i)
        for (int j = 1; j <= nv; ++j) t([&] { coefficients(block, i, j, axis) = poles(i, j, axis); });
    return;
  }
  if (!t([&] {
        check_order(nu, 30);
        check_order(nv, 30);
      }))
    return;
  const Model& g = model();
  PoleArray w(30, 30, 3);
  for (int axis = 1; axis <= 3; ++axis)
    for (int a = 1; a <= nu; ++a)
      for (int s = 1; s <= nv; ++s)
        t([&] {
          double sum = 0.0;
          for (int k = 1; k <= nu; ++k) sum += double(g.coefficient_matrices(nu, a, k)) * poles(k, s, axis);
          w(a, s, axis) += sum;
        });
  for (int axis = 1; axis <= 3; ++axis)
    for (int a = 1; a <= nu; ++a)
      for (int b = 1; b <= nv; ++b)
        t([&] {
          // The summed index k comes before b here, while the u pass sums over the last index; the
          // two matrix sets are therefore not interchangeable.
          double sum = 0.0;
          for (int k = 1; k <= nv; ++k) sum += double(g.coefficient_matrices_b(nv, k, b)) * w(a, k, axis);
          coefficients(block, a, b, axis) = sum;
        });
}

}  // namespace geometry
