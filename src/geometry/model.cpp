#include "geometry/model.h"

namespace geometry {

Model& model() {
  static Model m;
  return m;
}

void size_model_tables() {
  Model& g = model();
  g.drawn_curve_points.assign(1001, {});
  g.drawn_curve_point_flags.assign(1001, 0);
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
