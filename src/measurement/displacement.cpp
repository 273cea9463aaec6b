#include "measurement/displacement.h"

#include <QEvent>
#include <QGridLayout>
#include <cmath>
#include <cstring>

#include "correction/measured_points.h"
#include "correction/state.h"
#include "forms/forms.h"
#include "frame/formatting.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/execution.h"
#include "commands/state.h"
#include "frame/working_files.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/projection.h"

namespace measurement {

namespace {
constexpr int kPointsFile = 52;
constexpr int kPointRecord = correction::kMeasuredPointSlot;
constexpr const frame::TempFile& kPointsPath = correction::kEnteredPointsFile;

// The fields of a measuring point that the dialog reads.
struct MeasuringPoint {
  double nominal[3]{}, current[3]{}, deviation = 0, direction[3]{}, factor = 1;
  int flag = 0, second_flag = 0;
};

MeasuringPoint decode(const std::string& bytes) {
  const correction::MeasuredPointRecord r = correction::measured_point_layout.decode(bytes);
  MeasuringPoint p;
  p.nominal[0] = r.nominal_x, p.nominal[1] = r.nominal_y, p.nominal[2] = r.nominal_z;
  p.current[0] = r.current_x, p.current[1] = r.current_y, p.current[2] = r.current_z;
  p.direction[0] = r.direction_i, p.direction[1] = r.direction_j, p.direction[2] = r.direction_k;
  p.deviation = r.deviation;
  p.flag = r.fix_state;
  p.factor = r.deviation_factor;
  p.second_flag = r.in_fit;
  return p;
}

// Records 1..count of the point list, read in one block.
std::vector<MeasuringPoint> read_points(rt::Trap& t) {
  std::vector<MeasuringPoint> points;
  const int count = correction::state().correction_point_count;
  if (count <= 0) return points;
  rt::FileTable& f = rt::files();
  t([&] { f.close(kPointsFile); });
  t([&] { f.open_random(kPointsFile, kPointsPath, kPointRecord); });
  t([&] {
    const rt::Bytes all = f.get_block(kPointsFile, 1, count);
    for (int i = 0; i < count; ++i) points.push_back(decode(all.substr(size_t(i) * kPointRecord, kPointRecord)));
  });
  t([&] { f.close(kPointsFile); });
  return points;
}

int current_mode() {
  const correction::State& c = correction::state();
  return c.deviation_mode_3d == 1 ? 2 : (c.deviation_mode_2d_xy == 1 ? 1 : 0);
}

}  // namespace

void desplazamientosOption1_MouseDown(int index) {
  if (index < 0 || index > 2 || index == current_mode()) return;
  choose_deviation_mode("Option1_MouseDown ", index, displacement_edit_point());
}

int& displacement_edit_point() {
  static int point = 0;
  return point;
}

bool deviation_typed(const char* name, int editing) {
  rt::Trap t(name);
  const std::vector<MeasuringPoint> points = read_points(t);
  for (size_t i = 0; i < points.size(); ++i)
    if (int(i) + 1 != editing && points[i].flag != 0) return true;
  return false;
}

bool choose_deviation_mode(const char* name, int index, int editing) {
  rt::Trap t(name);
  correction::State& c = correction::state();
  if (index != current_mode() && deviation_typed(name, editing)) {
    // texts: 270-272
    t([&] { commands::tell(index == 0 ? 272 : (index == 1 ? 271 : 270)); });
    return false;
  }
  c.deviation_mode_3d = index == 2 ? 1 : 0;
  c.deviation_mode_2d_xy = index == 1 ? 1 : 0;
  forms::VorlanForm& v = forms::Vorlan();
  t([&] {
    for (int i = 0; i <= 2; ++i) v.verdosu.at(i)->setChecked(i == index);
  });
  t([&] { Desplazamientos().Option1.at(index)->setChecked(true); });
  return true;
}

bool open_point_under(double x, double y, int end_points) {
  rt::Trap t("Picture1_DblClick ");
  const std::vector<MeasuringPoint> points = read_points(t);
  auto near = [&](double px, double py, double pz) {
    const view::SurfacePoint s = view::project(px, py, pz);
    return std::hypot(s.x - x, s.y - y) < 10.0;
  };
  int hit = 0;
  for (size_t i = 0; i < points.size() && hit == 0; ++i) {
    const MeasuringPoint& p = points[i];
    if (std::abs(p.second_flag) != 1) continue;
    const double factor = p.flag == 1 ? p.factor : 1.0;
    double shown[3];
    for (int k = 0; k < 3; ++k) shown[k] = p.nominal[k] + p.deviation * factor * p.direction[k];
    if (near(p.nominal[0], p.nominal[1], p.nominal[2]) || near(shown[0], shown[1], shown[2])) hit = int(i) + 1;
  }
  if (hit == 0) return false;
  const int count = int(points.size());
  if ((hit == 1 || hit == count) && end_points == 0) {
    // texts: 3085
    t([] { commands::tell(3085); });
    return true;
  }
  const MeasuringPoint& p = points[size_t(hit - 1)];
  DesplazamientosForm& d = Desplazamientos();
  displacement_edit_point() = hit;
  const rt::Bytes mask = "#####0.0##";
  // texts: 3086-3090
  t([&] {
    d.setWindowTitle(rt::to_qstring(frame::text(3087) + frame::text(3086) + frame::formato(hit, " ######0 ")));
    d.Text1.at(3)->setText(rt::to_qstring(frame::formato(p.deviation, mask)));
    for (int k = 0; k < 3; ++k)
      d.Text1.at(k)->setText(rt::to_qstring(frame::formato(p.current[k] - p.nominal[k], mask)));
  });
  const int mode = current_mode();
  t([&] {
    for (int k = 0; k < 3; ++k) d.Text1.at(k)->setEnabled(k < mode + 1 && mode > 0);
    d.Label1.at(3)->setText(rt::to_qstring(frame::text(3088 + mode)));
    d.Option1.at(mode)->setChecked(true);
  });
  t([&] { forms::show_owned(&d); });
  commands::state().command_panel_active = 1;
  return true;
}

}  // namespace measurement
