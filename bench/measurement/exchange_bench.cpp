// The measurement exchange timed in the general application on a fresh
// drive, offscreen:
//   exchange_bench [circles] [store_megabytes]
// reads a DMIS output file of `circles` measured circles (default 1,000)
// as File item 12 does (a point, a stored and registered circle curve and
// a label each), then saves and loads a geometry file of a store of
// `store_megabytes` (default 100), and prints the times and the rates.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "startup/start.h"
#include "frame/working_files.h"
#include "frame/settings_files.h"
#include "geometry/model.h"
#include "geometry/store.h"
#include "measurement/dmis_menu.h"
#include "measurement/exchange_state.h"
#include "measurement/geometry_file.h"
#include "support/test_drive.h"

namespace {

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  const int circles = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int megabytes = argc > 2 ? std::atoi(argv[2]) : 100;
  testing_support::TestDrive drive;
  drive.write_text(frame::kApplicationListPath.path(), "2 SI\n");
  try {
    startup::start_program();
  } catch (...) {
  }

  std::string dmis;
  for (int k = 1; k <= circles; ++k) {
    const std::string x = std::to_string(k % 100 * 10.0), y = std::to_string(k / 100 * 10.0);
    dmis += "F(C" + std::to_string(k) + ")=FEAT/CIRCLE,INNER,CART," + x + "," + y + ",0,0,0,1,8\r\n";
    dmis += "FA(C" + std::to_string(k) + ")=FEAT/CIRCLE,INNER,CART," + x + "," + y + ",0.01,0,0,1,8.01\r\n";
  }
  const std::string in = frame::temp_path("bench.dmo");
  drive.write_text(in, dmis);
  auto t0 = std::chrono::steady_clock::now();
  measurement::read_dmis_file(in);
  const double dmis_s = since(t0);
  std::printf("DMIS output: %d circles in %.3f s (%d curves, %d labels)\n", circles, dmis_s,
              geometry::model().curve_count, measurement::exchange().dmis_feature_count);

  // A store of the given size behind the curves just read.
  geometry::Model& g = geometry::model();
  const int64_t records = int64_t(megabytes) * 1000 * 1000 / 8;
  if (records > g.geo_last_record) {
    std::vector<double> fill(size_t(records - g.geo_last_record));
    for (size_t i = 0; i < fill.size(); ++i) fill[i] = double(i % 977) * 0.5;
    geometry::geo_put_run(g.geo_last_record + 1, std::move(fill));
    g.geo_last_record = int(records);
  }
  const std::string file = frame::temp_path("bench.geo");
  t0 = std::chrono::steady_clock::now();
  measurement::write_geometry_file(file);
  const double save_s = since(t0);
  t0 = std::chrono::steady_clock::now();
  const measurement::GeometryLoad r = measurement::read_geometry_file(file);
  const double load_s = since(t0);
  const double mb = double(records) * 8 / 1e6;
  std::printf("geometry file: %.0f MB saved in %.3f s (%.0f MB/s), loaded in %.3f s (%.0f MB/s)%s\n", mb, save_s,
              mb / save_s, load_s, mb / load_s, r.error.empty() ? "" : " REFUSED");
  return r.error.empty() ? 0 : 1;
}
