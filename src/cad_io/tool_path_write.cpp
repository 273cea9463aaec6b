#include "cad_io/tool_path_write.h"

#include "frame/state.h"
#include "machining/tool_path_records.h"
#include "runtime/files.h"
#include "runtime/record.h"

namespace cad_io {

namespace {

constexpr int kPointsFile = 44;
constexpr int kIndexFile = 5;

rt::Bytes point_record(int code, const std::array<double, 3>& p) {
  machining::ToolPathRecord rec;
  rec.code = int16_t(code);
  rec.x = rt::single(p[0]);
  rec.y = rt::single(p[1]);
  rec.z = rt::single(p[2]);
  rec.type = 1;
  return machining::tool_path_point_layout.encode(rec);
}

rt::Bytes text_record(const std::string& text) {
  machining::ToolPathTextRecord rec;
  rec.code = -1;
  rec.text.set(text);
  return machining::tool_path_text_layout.encode(rec);
}

}  // namespace

ToolPathAppend append_tool_path(const NcProgram& program, const ToolPathSettings& s) {
  auto& st = frame::state();
  rt::FileTable& f = rt::files();
  ToolPathAppend out;
  const int first = st.int_settings[frame::kToolPathRecordCount] + 1;
  rt::Bytes points;
  rt::Bytes index;
  int count = first - 1;
  int element_first = first;
  // The index fields that a read does not set keep those of the last
  // element that existed before.
  machining::ToolPathIndexRecord templ;
  f.close(kIndexFile);
  f.open_random(kIndexFile, machining::kToolPathIndexFile, kToolPathRecordLength);
  const int elements = st.int_settings[frame::kToolPathElementCount];
  if (elements >= 1) templ = machining::tool_path_index_layout.decode(f.get(kIndexFile, elements));
  f.close(kIndexFile);
  auto element = [&] {
    if (count < element_first) return;
    machining::ToolPathIndexRecord rec = templ;
    rec.a = rt::single(s.tool_radius);
    rec.first = element_first;
    rec.last = count;
    rec.flag = 1;
    rec.contour = 0;  // a program read follows no contour
    rec.b = rt::single(s.offset);
    rec.c = rt::single(s.offset_b);
    rec.matrix = 0;
    index += machining::tool_path_index_layout.encode(rec);
    element_first = count + 1;
  };
  std::array<double, 3> at{};
  std::vector<geometry::Vec3> arc;
  for (const NcMove& m : program.moves) {
    if (m.code < 0) {
      points += text_record(m.text);
      ++count;
    } else if (m.code >= 2) {
      arc.clear();
      arc_move_points(vec3(at), m, s.arcs, arc);
      // The start point is the previous record already.
      for (size_t k = 1; k < arc.size(); ++k) {
        points += point_record(s.arc_code, {arc[k][1], arc[k][2], arc[k][3]});
        ++count;
      }
      at = m.xyz;
    } else {
      points += point_record(m.code, m.xyz);
      ++count;
      at = m.xyz;
      if (s.point) s.point(m.xyz);
    }
    if (m.ends_element) element();
  }
  element();
  out.first_record = first;
  out.last_record = count;
  if (!points.empty()) {
    f.close(kPointsFile);
    f.open_binary(kPointsFile, machining::kToolPathPointsFile);
    f.put_bytes(kPointsFile, int64_t(first - 1) * kToolPathRecordLength + 1, points);
    f.close(kPointsFile);
  }
  st.int_settings[frame::kToolPathRecordCount] = count;
  out.first_element = st.int_settings[frame::kToolPathElementCount] + 1;
  if (!index.empty()) {
    f.close(kIndexFile);
    f.open_binary(kIndexFile, machining::kToolPathIndexFile);
    f.put_bytes(kIndexFile, int64_t(st.int_settings[frame::kToolPathElementCount]) * kToolPathRecordLength + 1, index);
    f.close(kIndexFile);
    st.int_settings[frame::kToolPathElementCount] += int(index.size() / kToolPathRecordLength);
  }
  out.last_element = st.int_settings[frame::kToolPathElementCount];
  return out;
}

}  // namespace cad_io
