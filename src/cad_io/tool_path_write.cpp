#include "cad_io/tool_path_write.h"

#include <cstring>

#include "frame/state.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "view/elements.h"

namespace cad_io {

namespace {

constexpr int kPointsFile = 44;
constexpr int kIndexFile = 5;

template <class V>
void put(rt::Bytes& rec, size_t at, V v) {
  const rt::Bytes b = rt::pack(v);
  std::memcpy(rec.data() + at, b.data(), b.size());
}

rt::Bytes point_record(int code, const std::array<double, 3>& p) {
  rt::Bytes rec(kToolPathRecordLength, '\0');
  put(rec, 0, int16_t(code));
  put(rec, 2, rt::single(p[0]));
  put(rec, 6, rt::single(p[1]));
  put(rec, 10, rt::single(p[2]));
  put(rec, 28, int16_t(1));
  return rec;
}

rt::Bytes text_record(const std::string& text) {
  rt::Bytes rec(kToolPathRecordLength, '\0');
  put(rec, 0, int16_t(-1));
  std::string t = text.substr(0, 81);
  t.resize(81, ' ');
  std::memcpy(rec.data() + 2, t.data(), 81);
  return rec;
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
  rt::Bytes templ(kToolPathRecordLength, '\0');
  f.close(kIndexFile);
  f.open_random(kIndexFile, view::kToolPathIndexPath, kToolPathRecordLength);
  const int elements = st.int_settings[frame::kToolPathElementCount];
  if (elements >= 1) templ = f.get(kIndexFile, elements);
  f.close(kIndexFile);
  auto element = [&] {
    if (count < element_first) return;
    rt::Bytes rec = templ;
    put(rec, 2, rt::single(s.tool_radius));
    put(rec, 6, int32_t(element_first));
    put(rec, 10, int32_t(count));
    put(rec, 14, int16_t(1));
    put(rec, 17, int32_t(0));
    put(rec, 25, rt::single(s.offset));
    put(rec, 29, rt::single(s.offset_b));
    put(rec, 41, int16_t(0));
    index += rec;
    element_first = count + 1;
  };
  std::array<double, 3> at{};
  std::vector<std::array<double, 3>> arc;
  for (const NcMove& m : program.moves) {
    if (m.code < 0) {
      points += text_record(m.text);
      ++count;
    } else if (m.code >= 2) {
      arc.clear();
      arc_points(at, m, s.arc_tolerance, s.min_arc_points, arc);
      if (s.exactly_four && arc.size() != 4) {
        std::vector<std::array<double, 3>> four;
        for (int k = 0; k < 4; ++k) four.push_back(arc[size_t(k * (arc.size() - 1) / 3)]);
        arc = four;
      }
      // The start point is the previous record already.
      for (size_t k = 1; k < arc.size(); ++k) {
        points += point_record(s.arc_code, arc[k]);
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
    f.open_binary(kPointsFile, view::kToolPathPointsPath);
    f.put_bytes(kPointsFile, int64_t(first - 1) * kToolPathRecordLength + 1, points);
    f.close(kPointsFile);
  }
  st.int_settings[frame::kToolPathRecordCount] = count;
  out.first_element = st.int_settings[frame::kToolPathElementCount] + 1;
  if (!index.empty()) {
    f.close(kIndexFile);
    f.open_binary(kIndexFile, view::kToolPathIndexPath);
    f.put_bytes(kIndexFile, int64_t(st.int_settings[frame::kToolPathElementCount]) * kToolPathRecordLength + 1, index);
    f.close(kIndexFile);
    st.int_settings[frame::kToolPathElementCount] += int(index.size() / kToolPathRecordLength);
  }
  out.last_element = st.int_settings[frame::kToolPathElementCount];
  return out;
}

}  // namespace cad_io
