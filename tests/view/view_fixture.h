#pragma once
// A fresh drive and program state, a recording canvas standing for Picture1,
// and helpers that write the working files the repaint reads.

#include <QFile>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "../app/app_fixture.h"
#include "frame/texts.h"
#include "runtime/files.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"

// Saves a picture where a developer asked for it (KTR_VIEW_SHOTS), to look at.
inline void keep_shot(const QString& name, const QString& from_file) {
  const QString dir = qEnvironmentVariable("KTR_VIEW_SHOTS");
  if (dir.isEmpty()) return;
  QFile::remove(dir + "/" + name);
  QFile::copy(from_file, dir + "/" + name);
}
// The pixels darker than light grey.
inline int inked_pixels(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 200) ++n;
  return n;
}

// A packed record of `size` bytes with values at byte offsets.
struct PackedRecord {
  explicit PackedRecord(size_t size) : bytes(size, '\0') {}
  template <class V>
  PackedRecord& at(size_t offset, V value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(V));
    return *this;
  }
  std::string bytes;
};

// A recording canvas standing for Picture1, with its line controls 0 to 2,
// installed for the life of the fixture that mixes it in.
class RecordingPicture {
 protected:
  RecordingPicture() : redirect_({&canvas, &lines, nullptr}) {
    for (int i = 0; i <= 2; ++i) lines[i] = view::LineControl{};
  }
  // The primitives of one colour, of the given kinds (all kinds when none).
  std::vector<view::Primitive> in_colour(int colour, std::initializer_list<view::Primitive::Kind> kinds = {}) const {
    std::vector<view::Primitive> out;
    for (const auto& p : canvas.ops)
      if (p.colour == colour && (kinds.size() == 0 || std::find(kinds.begin(), kinds.end(), p.kind) != kinds.end()))
        out.push_back(p);
    return out;
  }

  view::RecordingCanvas canvas;
  std::map<int, view::LineControl> lines;
  view::PictureRedirect redirect_;
};

// The front view at scale 1, centred on the world origin: world X to the
// right, Z up.
inline void front_view_at_scale_1() {
  auto& v = view::state();
  v.view_angle_a = v.view_angle_b = 0;
  view::calcwmat();
  v.view_scale_x = v.view_scale_y = 1;
  v.view_origin_x = v.view_origin_y = 0;
  v.view_screen_centre_x = v.view_screen_centre_y = 0;
}

// A top view at scale 1 centred on the origin: surface x is world x, surface
// up is world y, world z is depth.
inline void top_view_at_scale_1() {
  auto& v = view::state();
  v.view_matrix = {};
  v.view_matrix[1] = 1;
  v.view_matrix[7] = -1;
  v.view_matrix[10] = 1;
  v.view_scale_x = v.view_scale_y = 1;
  v.view_origin_x = v.view_origin_y = 0;
  v.view_screen_centre_x = v.view_screen_centre_y = 0;
}

class ViewTest : public AppTest, protected RecordingPicture {
 protected:
  using RecordingPicture::lines;  // the line controls, not AppTest's lines()
  ViewTest() {
    auto& g = geometry::model();
    g.point_state_table.assign(11, {});
    g.picked_points.assign(11, {});
    g.ucs_matrices.assign(11, {});
    g.ucs_matrices_inverse.assign(11, {});
    g.axis_matrix_list.assign(11, {});
    auto& v = view::state();
    v.view_scale_x = v.view_scale_y = 1.0;
    view::calcwmat();  // identity: X right, Z up
    std::filesystem::create_directories(drive.root() / "piezas");  // the part folder
    frame::state().language = 2;
    rt::Trap t("test ");
    frame::open_message_table(t, 2);
  }

  using Rec = PackedRecord;
  void write_records(const std::string& path, int reclen, const std::vector<Rec>& recs) {
    rt::files().close(90);
    rt::files().open_random(90, path, reclen);
    for (size_t i = 0; i < recs.size(); ++i) rt::files().put(90, int64_t(i + 1), recs[i].bytes);
    rt::files().close(90);
  }
  // A tool-path point: code, x y z, direction, point type, validity, display.
  static Rec path_point(int16_t code, float x, float y, float z, int16_t type = 1, int16_t validity = 0,
                        float i = 0, float j = 0, float k = 0, int16_t display = 0) {
    Rec r(83);
    r.at(0, code).at(2, x).at(6, y).at(10, z).at(14, i).at(18, j).at(22, k);
    r.at(28, type).at(32, validity).at(81, display);
    return r;
  }
  static Rec path_element(int32_t first, int32_t last, int16_t flag, float a = 0, float b = 0, float c = 0,
                          int16_t matrix = 0) {
    Rec r(83);
    r.at(2, a).at(6, first).at(10, last).at(14, flag).at(25, b).at(29, c).at(41, matrix);
    return r;
  }
  static Rec stored_point(float x, float y, float z) {
    Rec r(90);
    r.at(0, x).at(4, y).at(8, z).at(12, int16_t(1));
    return r;
  }

  std::vector<view::Primitive> of(view::Primitive::Kind k) const { return canvas.of(k); }
};
