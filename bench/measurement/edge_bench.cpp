// The edge-point measurement and its neighbours timed in the measuring
// application on a fresh drive, offscreen:
//   edge_bench [faces] [elements] [punches]
// reads `faces` square trimmed faces (default 5,000, a grid of 10 mm faces)
// and measures 200 typed edge points against them; reads `elements` faces
// (default 20,000) and runs the points of the loaded geometry; stores
// `punches` points (default 20,000) and times 200 punch picks. Prints the
// mean time of each.

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../tests/measurement/vda_faces.h"
#include "cad_io/file_menu.h"
#include "commands/state.h"
#include "forms/forms.h"
#include "frame/numbered_settings.h"
#include "frame/settings_files.h"
#include "frame/state.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "geometry/registration.h"
#include "measurement/edge_point.h"
#include "measurement/geometry_points.h"
#include "measurement/punch_panel.h"
#include "runtime/files.h"
#include "startup/start.h"
#include "support/test_drive.h"
#include "view/pick_state.h"
#include "view/projection.h"

namespace {

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A grid of n faces of 10 mm, 100 to a row, each in its own plane.
void read_faces(testing_support::TestDrive& drive, int n) {
  std::vector<std::string> all;
  for (int k = 1; k <= n; ++k) {
    const auto f = vda_faces::square_face(k, 10.0 * ((k - 1) % 100), 10.0 * ((k - 1) / 100), 0.001 * (k % 7), 10);
    all.insert(all.end(), f.begin(), f.end());
  }
  const std::string in = frame::temp_path("bench.vda");
  drive.write_text(in, vda_faces::vda_file(all));
  drive.boxes().queue(rt::Bytes(in));
  cad_io::gesvdb_new();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int faces = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int elements = argc > 2 ? std::atoi(argv[2]) : 20000;
  const int punches = argc > 3 ? std::atoi(argv[3]) : 20000;
  testing_support::TestDrive drive;
  drive.write_text(frame::kApplicationListPath.path(), "22 SI\n");
  try {
    startup::start_program();
  } catch (...) {
  }
  commands::State& c = commands::state();

  read_faces(drive, faces);
  std::printf("faces read: %d elements\n", geometry::model().curve_count);
  c.current_command = c.pending_command = -152;
  constexpr int kPoints = 200;
  auto t0 = std::chrono::steady_clock::now();
  int found = 0;
  for (int i = 0; i < kPoints; ++i) {
    measurement::EdgeMeasurement m;
    m.x = 3.7 + 10.0 * (i % 90), m.y = -0.3 + 10.0 * (i % 40), m.z = 0.5;
    m.j = 1;
    m.source = 1;
    m.options[87] = 300, m.options[98] = 1;
    measurement::mesure_bor(m);
    found += measurement::last_edge_run().points.back().error.empty();
  }
  std::printf("edge point against %d trimmed faces: %.3f ms a point (%d of %d measured)\n", faces,
              1000 * since(t0) / kPoints, found, kPoints);

  geometry::model().curve_count = 0;
  read_faces(drive, elements);
  c.current_command = c.pending_command = 0;
  t0 = std::chrono::steady_clock::now();
  measurement::ptos_de_geom();
  std::printf("points of the geometry: %d elements in %.3f s\n", geometry::model().curve_count, since(t0));

  c.current_command = -126;
  std::string name;
  for (int k = 0; k < punches; ++k)
    geometry::crea_punto(k % 200 * 5.0, k / 200 * 5.0, 0, 0, 1, 0, 0, 0, 0, 0, 1, name);
  c.current_command = 0;
  t0 = std::chrono::steady_clock::now();
  int chosen = 0;
  for (int i = 0; i < kPoints; ++i) {
    const view::SurfacePoint at = view::project(i % 200 * 5.0 + 1, i / 200 * 5.0, 0);
    view::pick().mouse_position = {at.x, at.y};
    measurement::selecciona_punto(chosen);
  }
  std::printf("punch pick among %d points: %.3f ms a pick (last %d)\n",
              frame::state().int_settings[frame::kStoredPointCount], 1000 * since(t0) / kPoints, chosen);
  rt::files().close_all();
  // The forms go before the application object they live on.
  forms::unload_all_forms();
  return 0;
}
