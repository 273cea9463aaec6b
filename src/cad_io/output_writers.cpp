#include "cad_io/output_writers.h"

#include <algorithm>
#include <fstream>
#include <memory>

#include "cad_io/file_menu.h"
#include "cad_io/iges_menu.h"
#include "cad_io/iges_writer.h"
#include "cad_io/vda_write.h"
#include "commands/output.h"
#include "frame/slots.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "measurement/metrolog_export.h"
#include "runtime/files.h"

namespace cad_io {

bool write_file_bytes(const rt::Bytes& path, std::string_view bytes) {
  std::ofstream out(rt::host_path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  return bool(out);
}

namespace {

// The save dialog of an output; the empty name on Cancel.
rt::Bytes ask_output_file(const rt::Bytes& filter, const rt::Bytes& title = {}) {
  return choose_file(filter, {}, {}, true, title);
}

bool write_whole(const rt::Bytes& path, const std::string& text) {
  if (write_file_bytes(path, text)) return true;
  // texts: 1510
  frame::show_message(frame::text(1510) + " " + path);
  return false;
}

class VdaOutput : public commands::OutputWriter {
 public:
  bool open() override {
    path_ = ask_output_file("VDA-FS (*.vda)|*.vda");
    if (path_.empty()) return false;
    writer_.header();
    return true;
  }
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
    path_ = ask_output_file("IGES (*.igs;*.iges)|*.igs;*.iges");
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

// Measured and saved points as a Metrolog point list, each with its
// direction in the place of the nominal point.
class MetrologOutput : public commands::OutputWriter {
 public:
  bool open() override {
    // texts: 1557 1560
    path_ = ask_output_file(frame::text(1560), frame::text(1557));
    return !path_.empty();
  }
  bool curve(const commands::OutputCurve&) override { return false; }
  void point(const commands::OutputPoint& p) override { list_.point(p.x, p.y, p.z, p.i, p.j, p.k, p.value); }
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

bool write_vda_selection(const rt::Bytes& path, const std::vector<int>& curves, const std::vector<int>& points) {
  geometry::Model& g = geometry::model();
  VdaWriter w(vda_cards());
  w.header();
  for (int c : curves) {
    const std::vector<VdaSegment> segments = vda_segments(geometry::read_segments(g.curve_table.at(10, std::abs(c))));
    if (!segments.empty()) w.curve(segments);
  }
  if (!points.empty()) {
    // Its own channel: the point file may be held open by a command.
    rt::FileTable& f = rt::files();
    const int n = f.free_number();
    f.open_random(n, geometry::kStoredPointsPath, geometry::kPointParamRecord);
    for (int p : points) {
      const auto rec = geometry::point_param_layout.decode(f.get(n, p));
      w.point(rec.point_x, rec.point_y, rec.point_z);
    }
    f.close(n);
  }
  w.finish();
  return write_whole(path, w.text());
}

void install_output_writers() {
  commands::set_output_writer_factory([](int code) -> std::unique_ptr<commands::OutputWriter> {
    if (code == -128) return std::make_unique<VdaOutput>();
    if (code == -143) return std::make_unique<IgesOutput>();
    if (code == -146) return std::make_unique<MetrologOutput>();
    return nullptr;
  });
}

}  // namespace cad_io
