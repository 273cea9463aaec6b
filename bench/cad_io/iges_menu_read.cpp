// iges_menu_read FILE.igs
//
// One IGES file read as the File menu reads it in the general application
// (the list of entities, every row switched on, then the import, the
// registration and the drawing), in a fresh drive; prints the store's
// counts and the time of the read. A whole process, so that it can be timed
// from outside beside OpenCASCADE's igesread on the same file
// (bench/cad_io/iges_vs_draw.sh).
//   iges_menu_read --points N FILE.igs   writes a file of N point entities

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "startup/start.h"
#include "cad_io/iges_menu.h"
#include "forms/forms.h"
#include "frame/errors.h"
#include "frame/state.h"
#include "frame/settings_files.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "installer/installer.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "platform/settings_store.h"
#include "runtime/errors.h"
#include "runtime/files.h"

namespace {

// N point entities (116) on a grid, in 80-column records.
int write_points(long n, const std::string& path) {
  std::ofstream o(path, std::ios::binary);
  auto rec = [&](const std::string& text, char section, long seq) {
    char tail[24];
    std::snprintf(tail, sizeof tail, "%c%07ld", section, seq);
    std::string r = text;
    r.resize(72, ' ');
    o << r << tail << '\n';
  };
  rec("points", 'S', 1);
  rec("1H,,1H;,6Hpoints,10Hpoints.igs,4Htest,4Htest,32,38,6,308,15,6Hpoints,", 'G', 1);
  rec("1.,2,2HMM,1,0.01,15H20260101.000000,0.001,1000.,4Htest,4Htest,11,0,", 'G', 2);
  rec("15H20260101.000000;", 'G', 3);
  char line[128];
  for (long k = 0; k < n; ++k) {
    std::snprintf(line, sizeof line, "%8d%8ld%8d%8d%8d%8d%8d%8d%08d", 116, k + 1, 0, 1, 0, 0, 0, 0, 0);
    rec(line, 'D', 2 * k + 1);
    std::snprintf(line, sizeof line, "%8d%8d%8d%8d%8d%8s%8s%8s%8d", 116, 0, 0, 1, 0, "", "", "", 0);
    rec(line, 'D', 2 * k + 2);
  }
  for (long k = 0; k < n; ++k) {
    std::snprintf(line, sizeof line, "116,%.3f,%.3f,%.3f,0;", double(k % 1000), double(k / 1000), double(k % 7));
    std::string p = line;
    p.resize(64, ' ');
    char de[24];
    std::snprintf(de, sizeof de, "%8ld", 2 * k + 1);
    rec(p + de, 'P', k + 1);
  }
  std::snprintf(line, sizeof line, "S%07dG%07dD%07ldP%07ld", 1, 3, 2 * n, n);
  rec(line, 'T', 1);
  return o ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--points") return write_points(std::atol(argv[2]), argv[3]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: iges_menu_read FILE.igs | --points N FILE.igs\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  QTemporaryDir dir;
  installer::lay_out_fresh_drive(dir.path().toStdString());
  auto boxes_owner = std::make_unique<platform::ScriptedDialogs>();
  platform::ScriptedDialogs* boxes = boxes_owner.get();
  platform::set_dialogs(std::move(boxes_owner));
  frame::install_error_reporter();
  std::ofstream(platform::map_path(frame::kApplicationListPath.path()), std::ios::binary | std::ios::trunc) << "2 SI\r\n";
  try {
    startup::start_program();
  } catch (const rt::ProgramEnd&) {
    std::fprintf(stderr, "iges_menu_read: the program did not start\n");
    return 1;
  }
  // The file dialog answers the file where it lies: nothing is copied.
  boxes->queue(rt::Bytes(std::filesystem::absolute(argv[1]).string()));
  const auto t0 = std::chrono::steady_clock::now();
  try {
    cad_io::leeiges_Click();
    cad_io::iges_import_listed();
  } catch (const rt::ProgramEnd&) {
    std::fprintf(stderr, "iges_menu_read: the reader ended the program\n");
    return 1;
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("curves %d points %d read %.3f s\n", geometry::model().curve_count, frame::state().int_settings[70], s);
  rt::files().close_all();
  forms::unload_all_forms();
  return 0;
}
