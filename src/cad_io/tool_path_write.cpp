/*
 * Turns the moves of a parsed NC program into tool-path records through one writer, tracking the
 * current position so that each arc can be traced from where the previous move ended. The record
 * and element counts in the frame state, read before and after writing, give the appended range.
 */
#include "cad_io/tool_path_write.h"

#include "frame/state.h"
#include "machining/path_writers.h"
#include "runtime/errors.h"

namespace cad_io {

ToolPathAppend append_tool_path(const NcProgram& program, const ToolPathSettings& s) {
  auto& st = frame::state();
  ToolPathAppend out;
  out.first_record = st.int_settings[frame::kToolPathRecordCount] + 1;
  machining::ToolPathWriter w;
  out.first_element = w.first_element();
  // The fields a read does not set keep those of the last element.
  machining::ToolPathIndexRecord element_values = w.element_template();
  element_values.tool_radius = rt::single(s.tool_radius);
  element_values.element_flag = 1;
  element_values.allowance_a = rt::single(s.offset);
  element_values.allowance_b = rt::single(s.offset_b);
  auto element = [&] { w.end_element(element_values); };
  machining::ToolPathRecord rec;
  auto point_record = [&](int code, const std::array<double, 3>& p) {
    w.ponereg44(rec, code, p[0], p[1], p[2], 0, 0, 0, 1);
  };
  // A program that opens with an arc has it traced from the origin.
  std::array<double, 3> at{};
  std::vector<geometry::Vec3> arc;
  for (const NcMove& m : program.moves) {
    if (m.code < 0) {
      // Text leaves `at` alone, so a following arc still starts at the last point.
      w.text_line(-1, program.text(m));
    } else if (m.code >= 2) {
      arc.clear();
      arc_move_points(vec3(at), m, s.arcs, arc);
      // The start point is the previous record already.
      for (size_t k = 1; k < arc.size(); ++k) {
        // Vec3 holds x, y, z at indices 1 to 3.
        point_record(s.arc_code, {arc[k][1], arc[k][2], arc[k][3]});
      }
      at = m.xyz;
    } else {
      point_record(m.code, m.xyz);
      at = m.xyz;
      if (s.point) s.point(m.xyz);
    }
    if (m.ends_element) element();
  }
  // Moves after the last ends_element still need their element.
  element();
  w.close();
  // Read only after close(), once the writer has finished.
  out.last_record = st.int_settings[frame::kToolPathRecordCount];
  out.last_element = st.int_settings[frame::kToolPathElementCount];
  return out;
}

}  // namespace cad_io
