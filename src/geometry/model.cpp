#include "geometry/model.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "runtime/memory.h"

namespace geometry {

void CurvePointPool::resize(size_t n) {
  const size_t blocks = (n + kBlock - 1) / kBlock;
  if (n < size_) {
    if (blocks < blocks_.size()) ahead_.forget();
    blocks_.resize(blocks);
    // What is cut off comes back as the origin if the pool grows again.
    if (const size_t from = n % kBlock; from != 0) {
      Block& last = *blocks_.back();
      std::fill(last.xyz + 3 * from, last.xyz + 3 * kBlock, 0.0);
      std::fill(last.pen + from, last.pen + kBlock, std::uint8_t(0));
    }
  }
  // Zeroed memory is a whole block only while a block is plain numbers.
  static_assert(std::is_trivial_v<Block>);
  while (blocks_.size() < blocks) {
    std::unique_ptr<Block, Free> b(static_cast<Block*>(rt::take_pages(sizeof(Block))));
    // Pages a read has given up are held already: cheaper than fresh ones.
    rt::reuse_kept_pages(b.get(), sizeof(Block));
    blocks_.push_back(std::move(b));
    // A new last block, which may lie where an earlier one did.
    ahead_.forget();
  }
  if (blocks > 0 && n > size_) {
    const size_t in_last = n - (blocks - 1) * kBlock;
    ahead_.before_writing(blocks_.back()->xyz, 3 * in_last * sizeof(double), sizeof blocks_.back()->xyz);
  }
  size_ = n;
}

void size_model_tables() {
  Model& g = model();
  g.drawn_curve_points.assign(1001);
  g.point_state_table.assign(11, {});
  g.measuring_point_flags.assign(101, 0);
  g.work_point_list.assign(1001, {});
  g.picked_points.assign(1001, {});
  g.ucs_matrices.assign(101, {});
  g.ucs_matrices_inverse.assign(101, {});
  g.curve_table_width = 15;
  g.curve_real_width = 10;
  g.curve_state_width = 26;
  g.curve_end_width = 26;
  g.curve_table.resize(g.curve_table_width, g.curve_count);
  g.curve_real_table.resize(g.curve_real_width, g.curve_count);
  g.curve_state_table.resize(g.curve_state_width, g.curve_count);
  g.curve_end_table.resize(g.curve_end_width, g.curve_count);
  g.axis_matrix_list.resize(101);
  g.drawn_curve_segments.assign(101, 0);
  g.iges_parameter_data.assign(5001, 0.0);
}

}  // namespace geometry
