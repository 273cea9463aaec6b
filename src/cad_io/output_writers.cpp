#include "cad_io/output_writers.h"

#include <algorithm>
#include <memory>

#include "cad_io/file_menu.h"
#include "cad_io/iges_menu.h"
#include "cad_io/iges_writer.h"
#include "cad_io/save_dialog.h"
#include "cad_io/vda_write.h"
#include "commands/output.h"
#include "frame/command_codes.h"
#include "frame/kept_files.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "measurement/metrolog_export.h"
#include "runtime/files.h"

namespace cmd = frame::cmd;

namespace cad_io {

bool write_file_bytes(const rt::Bytes& path, std::string_view bytes) {
  try {
    rt::replace_file(path, bytes);
    return true;
  } catch (const rt::Error&) {
    return false;
  }
}

namespace {

// The save-as dialog of the exports; the empty name on Cancel.
rt::Bytes ask_output_file() {
  rt::Bytes path;
  int result = 0;
  guarda_file(path, result);
  return result < 0 ? rt::Bytes() : path;
}

bool write_whole(const rt::Bytes& path, const std::string& text) { return frame::write_kept_file(path, text); }

bool write_vda_element(VdaWriter& w, int b);

class VdaOutput : public commands::OutputWriter {
 public:
  bool open() override {
    path_ = ask_output_file();
    if (path_.empty()) return false;
    writer_.header();
    return true;
  }
  // Faces and surfaces as Save As writes them, not as one curve of their
  // loops' segments end to end.
  bool element(int base) override { return write_vda_element(writer_, base); }
  bool curve(const commands::OutputCurve& segments) override {
    const std::vector<VdaSegment> out = vda_segments(segments);
    if (out.empty()) return false;
    writer_.curve(out);
    return true;
  }
  void point(const commands::OutputPoint& p) override { writer_.point(p.x, p.y, p.z); }
  void close() override {
    writer_.finish();
    write_whole(path_, writer_.text());
  }

 private:
  VdaWriter writer_{vda_cards()};
  rt::Bytes path_;
};

class IgesOutput : public commands::OutputWriter {
 public:
  bool open() override {
    path_ = ask_output_file();
    if (path_.empty()) return false;
    writer_ = std::make_unique<IgesWriter>(iges_writer_texts(path_));
    return true;
  }
  bool curve(const commands::OutputCurve& segments) override {
    const std::vector<SegmentPoles> poles = iges_curve_poles(segments);
    if (poles.empty()) return false;
    writer_->curve(poles);
    return true;
  }
  void point(const commands::OutputPoint& p) override { writer_->point(p.x, p.y, p.z); }
  void close() override { write_whole(path_, writer_->finish()); }

 private:
  std::unique_ptr<IgesWriter> writer_;
  rt::Bytes path_;
};

// Measured and saved points as a Metrolog point list. A measured point's
// record keeps its nominal point where other points keep a direction; a
// saved point is its own nominal, so its deviations are 0.
class MetrologOutput : public commands::OutputWriter {
 public:
  bool open() override {
    path_ = ask_output_file();
    return !path_.empty();
  }
  bool curve(const commands::OutputCurve&) override { return false; }
  void point(const commands::OutputPoint& p) override {
    if (p.kind == 2) list_.point(p.x, p.y, p.z, p.x, p.y, p.z, p.value);
    else list_.point(p.x, p.y, p.z, p.i, p.j, p.k, p.value);
  }
  void close() override { write_whole(path_, list_.text()); }

 private:
  measurement::MetrologExport list_;
  rt::Bytes path_;
};

}  // namespace

std::vector<VdaSegment> vda_segments(const geometry::CurveSegments& segments) {
  std::vector<VdaSegment> out;
  for (const auto& s : segments) {
    VdaSegment v;
    for (const auto& c : s)
      for (int a = 0; a < 3; ++a) v.coef[size_t(a)].push_back(c[size_t(a)]);
    if (v.order() > 0) out.push_back(std::move(v));
  }
  return out;
}

std::vector<SegmentPoles> iges_curve_poles(const geometry::CurveSegments& segments) {
  size_t order = 0;
  for (const auto& s : segments)
    if (s.size() <= 30) order = std::max(order, s.size());
  std::vector<SegmentPoles> poles;
  for (const auto& s : segments)
    if (!s.empty() && s.size() <= 30) poles.push_back(sube_clase_a_n(s, int(order)));
  return poles;
}

namespace {

// The blocks of the element group whose count stands at `group`, as
// segments, with their parameter values (each block's start, then the
// last one's end) when they rise.
std::vector<VdaSegment> group_segments(int group, std::vector<double>* params = nullptr) {
  std::vector<VdaSegment> out;
  std::vector<double> values;
  const int n = geometry::geo_int(group);
  for (int k = 1; k <= n; ++k) {
    const int b = geometry::geo_int(int64_t(group) + k);
    if (b <= 0) continue;
    const int nu = geometry::geo_int(b), nv = std::max(1, geometry::geo_int(int64_t(b) + 1));
    if (nu < 1) continue;
    VdaSegment v;
    for (int a = 0; a < 3; ++a)
      for (int i = 0; i < nu; ++i) v.coef[size_t(a)].push_back(geometry::geo_get(int64_t(b) + 8 + int64_t(a) * nu * nv + int64_t(i) * nv));
    out.push_back(std::move(v));
    if (values.empty()) values.push_back(geometry::geo_get(int64_t(b) + 2));
    values.push_back(geometry::geo_get(int64_t(b) + 4));
  }
  if (params) {
    params->clear();
    bool rising = values.size() == out.size() + 1;
    for (size_t k = 1; rising && k < values.size(); ++k) rising = values[k] > values[k - 1];
    if (rising) *params = std::move(values);
  }
  return out;
}

// The surface whose patch list stands at `list`: the patches, then the two
// patch counts along s and t.
VdaSurface patch_list_surface(int list) {
  VdaSurface s;
  const int count = geometry::geo_int(list);
  std::vector<std::array<double, 4>> ranges;
  int after = 0;
  for (int p = 1; p <= count; ++p) {
    const int b = geometry::geo_int(int64_t(list) + p);
    if (b <= 0) return {};
    VdaPatch q;
    q.ku = geometry::geo_int(b);
    q.kv = geometry::geo_int(int64_t(b) + 1);
    if (q.ku < 1 || q.kv < 1) return {};
    for (int k = 0; k < 3 * q.ku * q.kv; ++k) q.coef.push_back(geometry::geo_get(int64_t(b) + 8 + k));
    ranges.push_back({geometry::geo_get(int64_t(b) + 2), geometry::geo_get(int64_t(b) + 3), geometry::geo_get(int64_t(b) + 4),
                      geometry::geo_get(int64_t(b) + 5)});
    s.patches.push_back(std::move(q));
    after = b + 8 + 3 * s.patches.back().ku * s.patches.back().kv;
  }
  if (count < 1) return {};
  int ns = geometry::geo_int(after), nt = geometry::geo_int(int64_t(after) + 1);
  if (ns < 1 || nt < 1 || int64_t(ns) * nt != count) ns = count, nt = 1;
  for (int c = 0; c < ns; ++c) s.s.push_back(ranges[size_t(c)][0]);
  s.s.push_back(ranges[size_t(ns - 1)][2]);
  for (int r = 0; r < nt; ++r) s.t.push_back(ranges[size_t(r * ns)][1]);
  s.t.push_back(ranges[size_t((nt - 1) * ns)][3]);
  return s;
}

// The entries of a loop list: negative while another follows.
std::vector<int> loop_entries(int list) {
  std::vector<int> out;
  for (int k = 0; k < 100000; ++k) {
    const int e = geometry::geo_int(int64_t(list) + k);
    out.push_back(std::abs(e));
    if (e >= 0) break;
  }
  return out;
}

enum class ElementKind { kCurve, kSurface, kFace };

// What a registered element holds. A surface element names its patch list
// at B+17 and its four boundary lists from B+18 or B+19 on; a face (or a
// trimmed surface) holds per loop a curve list and, after its surface, a
// list of curves on that surface, the lists following the header.
ElementKind element_kind(int b) {
  if (geometry::geo_int(int64_t(b) + 2) <= 0) return ElementKind::kCurve;
  const int m = geometry::geo_int(int64_t(b) + 15);
  const int first = geometry::geo_int(int64_t(b) + 16);
  if (m == 1 && geometry::geo_int(int64_t(b) + 17) > 0 &&
      (first == b + 18 || (first == b + 19 && geometry::geo_int(int64_t(b) + 18) == -1234)))
    return ElementKind::kSurface;
  if (m >= 1 && first == b + 17 + 2 * m) return ElementKind::kFace;
  return ElementKind::kCurve;
}

// A face as its surface, its loops' curves and curves on the surface, and
// the FACE statement; without its surface, the loops' curves alone.
void write_face(VdaWriter& w, int b) {
  const int m = geometry::geo_int(int64_t(b) + 15);
  const int list = geometry::geo_int(int64_t(b) + 16 + m);
  const VdaSurface surface = list > 0 ? patch_list_surface(list) : VdaSurface{};
  const std::string name = surface.patches.empty() ? std::string() : w.surface(surface);
  std::vector<std::vector<VdaLoopMember>> loops;
  for (int i = 1; i <= m; ++i) {
    const std::vector<int> curves = loop_entries(geometry::geo_int(int64_t(b) + 15 + i));
    const std::vector<int> on_surface = loop_entries(geometry::geo_int(int64_t(b) + 16 + m + i));
    std::vector<VdaLoopMember> loop;
    for (size_t j = 0; j < curves.size(); ++j) {
      if (curves[j] <= 0) continue;
      std::vector<double> params;
      const std::vector<VdaSegment> segments = group_segments(curves[j], &params);
      if (segments.empty()) continue;
      const std::string curve = w.curve(segments, params);
      if (name.empty() || j >= on_surface.size() || on_surface[j] <= 0) continue;
      const std::vector<VdaSegment> uv = group_segments(on_surface[j]);
      if (uv.empty()) continue;
      loop.push_back({w.cons(name, curve, uv), 0.0, double(uv.size())});
    }
    if (!loop.empty()) loops.push_back(std::move(loop));
  }
  if (!name.empty() && !loops.empty()) w.face(name, loops);
}

// A surface or face element at b onto w; false for a curve, which the
// caller writes from its segments.
bool write_vda_element(VdaWriter& w, int b) {
  switch (element_kind(b)) {
    case ElementKind::kSurface: {
      const VdaSurface s = patch_list_surface(geometry::geo_int(int64_t(b) + 17));
      if (!s.patches.empty()) w.surface(s);
      return true;
    }
    case ElementKind::kFace: write_face(w, b); return true;
    case ElementKind::kCurve: return false;
  }
  return false;
}

}  // namespace

bool write_vda_selection(const rt::Bytes& path, const std::vector<int>& curves, const std::vector<int>& points) {
  geometry::Model& g = geometry::model();
  VdaWriter w(vda_cards());
  w.header();
  for (int c : curves) {
    const int b = g.curve_table.at(10, std::abs(c));
    if (write_vda_element(w, b)) continue;
    const std::vector<VdaSegment> segments = vda_segments(geometry::read_segments(b));
    if (!segments.empty()) w.curve(segments);
  }
  if (!points.empty()) {
    // Its own channel: the point file may be held open by a command.
    rt::FileTable& f = rt::files();
    const int n = f.free_number();
    f.open_random(n, geometry::kStoredPointsPath, geometry::kPointParamRecord);
    // The records from the first point to the last in one read, not one each.
    const auto [lo, hi] = std::minmax_element(points.begin(), points.end());
    const rt::Bytes block = f.get_block(n, *lo, int64_t(*hi) - *lo + 1);
    f.close(n);
    const size_t size = geometry::kPointParamRecord;
    for (int p : points) {
      const auto rec = geometry::point_param_layout.decode(std::string_view(block).substr(size_t(p - *lo) * size, size));
      w.point(rec.point_x, rec.point_y, rec.point_z);
    }
  }
  w.finish();
  return write_whole(path, w.text());
}

void install_output_writers() {
  commands::set_output_writer_factory([](int code) -> std::unique_ptr<commands::OutputWriter> {
    if (code == cmd::kSelectionAsVdaFs) return std::make_unique<VdaOutput>();
    if (code == cmd::kSelectionAsIges) return std::make_unique<IgesOutput>();
    if (code == cmd::kSelectionAsMetrologProgram) return std::make_unique<MetrologOutput>();
    return nullptr;
  });
}

}  // namespace cad_io
