#pragma once
// Working arrays with the index ranges the curve routines give them: every
// dimension runs from 0 to its upper bound, an index outside raises a
// subscript error (9) instead of touching memory, and a re-dimension keeps the
// contents where asked.

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "runtime/errors.h"

namespace geometry {

template <class T, size_t N>
class Array {
 public:
  Array() { bounds_.fill(-1); }
  template <class... I>
  explicit Array(I... upper) {
    redim(upper...);
  }

  // New upper bounds, contents cleared.
  template <class... I>
  void redim(I... upper) {
    static_assert(sizeof...(I) == N);
    bounds_ = {int(upper)...};
    data_.assign(count(bounds_), T{});
  }
  // New upper bounds, keeping what lies inside both the old and new ranges.
  template <class... I>
  void redim_preserve(I... upper) {
    static_assert(sizeof...(I) == N);
    std::array<int, N> nb = {int(upper)...};
    std::vector<T> grown(count(nb), T{});
    if (!data_.empty()) copy_into(grown, nb, std::array<int, N>{}, 0);
    data_ = std::move(grown);
    bounds_ = nb;
  }

  template <class... I>
  T& operator()(I... index) {
    return data_[offset({int(index)...})];
  }
  template <class... I>
  const T& operator()(I... index) const {
    return data_[offset({int(index)...})];
  }
  int upper(size_t dim) const { return bounds_[dim]; }
  // Element access without a check, for loops whose ranges were checked
  // against upper() before: the offset of an index set, and the data.
  // One step a dimension, written out: drawings and reads ask for it at
  // every segment.
  template <class... I>
  size_t offset_unchecked(I... index) const {
    static_assert(sizeof...(I) == N);
    size_t off = 0, d = 0;
    ((off = off * size_t(bounds_[d++] + 1) + size_t(int(index))), ...);
    return off;
  }
  const T* data() const { return data_.data(); }
  T* data() { return data_.data(); }
  void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }

 private:
  static size_t count(const std::array<int, N>& b) {
    size_t n = 1;
    for (int u : b) n *= size_t(std::max(u + 1, 0));
    return n;
  }
  size_t offset(const std::array<int, N>& idx) const {
    size_t off = 0;
    for (size_t d = 0; d < N; ++d) {
      if (idx[d] < 0 || idx[d] > bounds_[d]) rt::raise(rt::kSubscriptOutOfRange);
      off = off * size_t(bounds_[d] + 1) + size_t(idx[d]);
    }
    return off;
  }
  void copy_into(std::vector<T>& out, const std::array<int, N>& nb, std::array<int, N> idx, size_t d) const {
    const int last = std::min(nb[d], bounds_[d]);
    for (int i = 0; i <= last; ++i) {
      idx[d] = i;
      if (d + 1 < N) {
        copy_into(out, nb, idx, d + 1);
      } else {
        size_t o = 0;
        for (size_t k = 0; k < N; ++k) o = o * size_t(nb[k] + 1) + size_t(idx[k]);
        out[o] = data_[offset(idx)];
      }
    }
  }
  std::array<int, N> bounds_{};
  std::vector<T> data_;
};

// Coefficients of segment blocks: (block, i, j, axis).
using CoefficientArray = Array<double, 4>;
// Whether every coefficient (block, 1..nu, 1..nv, 1..3) lies inside the
// array, so that a block can be read or written without a check per value.
inline bool block_inside(const CoefficientArray& coefficients, int block, int nu, int nv) {
  return block >= 0 && block <= coefficients.upper(0) && nu <= coefficients.upper(1) &&
         nv <= coefficients.upper(2) && coefficients.upper(3) >= 3;
}
// Poles or coefficients of one segment or patch: (i, j, axis).
using PoleArray = Array<double, 3>;

}  // namespace geometry
