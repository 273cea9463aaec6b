// An NC program or a VDA-FS file read through the File menu as the user
// reads it (dialog answer, reader, store or tool-path files, repaint fitted
// to the result, marks) in the general application on a fresh drive,
// offscreen, once the start's office check is over:
//   file_menu_read iso|tnc|vda|vda-long [FILE [PICTURE.png]]
// prints the read's own wall time, up to the curves being in the picture
// (and for VDA-FS the rate in MB/s), and this process's own peak memory
// (a child it starts is not counted); PICTURE.png keeps what was drawn, to
// compare two builds pixel for pixel, and with it the digest of every
// primitive a repaint hands the canvas, cutting the curves afresh and then
// replaying their cache (which the small picture alone would not tell).
// For a program the process as a whole sets it beside the standalone
// interpreter (rs274 -g PROGRAM) on the same file, with
// FILE_MENU_READ_DURING_START=1 so that it does not wait for the office.
// FILE_MENU_READ_KEEP=FOLDER copies the drive as the read left it (the
// store and the other working files) into FOLDER, with the element list's
// texts, row by row, in list.txt, to compare two builds byte for byte.
// Without FILE it writes the 10^6-line ISO program of cad_io_bench, or a
// VDA-FS file of 10^6 short curves (one straight segment each, fixed
// 80-column records), or for vda-long about 100 MB of part-like curves
// (135,000 curves of four cubic pieces each, 50 to 500 mm long over a
// 1000 mm part), under the system's temporary folder and reads that.

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "startup/start.h"
#include "cad_io/file_menu.h"
#include "forms/flex_grid.h"
#include "forms/forms.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "frame/settings_files.h"
#include "frame/working_files.h"
#include "support/long_iso_program.h"
#include "support/test_drive.h"
#include "view/curves.h"
#include "view/painting.h"
#include "view/surface.h"

namespace {

std::string million_lines() {
  const auto p = std::filesystem::temp_directory_path() / "million_menu.ngc";
  testing_support::write_long_iso_program(p);
  return p.string();
}

// Writes 80-column records: 72 of text and a sequence number.
class Cards {
 public:
  explicit Cards(const std::filesystem::path& p) : out_(p, std::ios::binary) {}
  void operator()(const std::string& text) {
    char line[96];
    std::snprintf(line, sizeof line, "%-72s%08ld\r\n", text.c_str(), ++seq_ * 10);
    out_ << line;
  }

 private:
  std::ofstream out_;
  long seq_ = 0;
};

// 10^6 curves of one straight segment each, in 80-column records.
std::string million_curves() {
  const auto p = std::filesystem::temp_directory_path() / "million_curves.vda";
  if (std::filesystem::exists(p)) return p.string();
  Cards card(p);
  card("MILLION = HEADER / 1");
  card("SENDING SYSTEM     : BENCHMARK");
  for (int k = 1; k <= 1000000; ++k) {
    const double x = k % 1000, y = k / 1000;
    char name[16], body[96];
    std::snprintf(name, sizeof name, "C%07d", k);
    std::snprintf(body, sizeof body, "%s= CURVE/1,0.,1.,2,%.1f,0.5,%.1f,0.25,0.,0.", name, x, y);
    card(body);
  }
  card("MILLION = END");
  return p.string();
}

// Part-like curves: each a smooth run of four cubic pieces that bends as it
// goes, from a random start over a 1000 mm square part, in 80-column records
// with the pieces' power-basis coefficients.
std::string long_curves() {
  const auto p = std::filesystem::temp_directory_path() / "long_curves.vda";
  if (std::filesystem::exists(p)) return p.string();
  Cards card(p);
  card("PART = HEADER / 1");
  card("SENDING SYSTEM     : BENCHMARK");
  std::mt19937 random(35);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int k = 1; k <= 135000; ++k) {
    char head[48];
    std::snprintf(head, sizeof head, "L%07d= CURVE/4,0.,1.,2.,3.,4.,", k);
    std::string body = head;
    auto add = [&](double v) {
      char n[32];
      std::snprintf(n, sizeof n, "%.6f,", v);
      if (body.size() + std::strlen(n) > 72) {
        card(body);
        body = " ";
      }
      body += n;
    };
    const double length = 50 + 450 * unit(random), piece = length / 4;
    double x = 1000 * unit(random), y = 1000 * unit(random), z = 20 * unit(random);
    double heading = 6.283185307 * unit(random);
    for (int s = 0; s < 4; ++s) {
      // The Bezier polygon of one piece, turned into the power basis.
      const double bend = 1.5 * (unit(random) - 0.5);
      double bx[4], by[4], bz[4];
      for (int i = 0; i < 4; ++i) {
        const double a = heading + bend * i / 3;
        bx[i] = i == 0 ? x : bx[i - 1] + piece / 3 * std::cos(a);
        by[i] = i == 0 ? y : by[i - 1] + piece / 3 * std::sin(a);
        bz[i] = z + 0.5 * i;
      }
      add(4);
      for (const double* b : {bx, by, bz}) {
        add(b[0]);
        add(3 * (b[1] - b[0]));
        add(3 * (b[0] - 2 * b[1] + b[2]));
        add(b[3] - b[0] + 3 * (b[1] - b[2]));
      }
      x = bx[3], y = by[3], z = bz[3], heading += bend;
    }
    body.pop_back();
    card(body);
  }
  card("PART = END");
  return p.string();
}

// Every primitive handed over, folded into one FNV-1a digest.
class DigestCanvas : public view::Canvas {
 public:
  unsigned long long digest = 1469598103934665603ull;
  size_t count = 0;

 protected:
  void render(const view::Primitive& p) override {
    const double values[] = {double(p.kind), p.x1, p.y1, p.x2, p.y2, p.radius, double(p.colour), double(p.width)};
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    for (size_t i = 0; i < sizeof values; ++i) digest = (digest ^ bytes[i]) * 1099511628211ull;
    ++count;
  }
};

// The digests of a repaint that cuts every curve afresh and of the one
// after it, which replays the cache.
void print_drawing_digests() {
  const view::Canvas* shown = view::picture().canvas;
  for (const char* pass : {"cut afresh", "replayed"}) {
    DigestCanvas d;
    if (shown) d.set_scale(shown->scale_left(), shown->scale_top(), shown->scale_width(), shown->scale_height());
    if (pass[0] == 'c') view::reset_curve_cache();
    {
      view::PictureRedirect into({&d, nullptr, nullptr});
      view::painting();
    }
    std::printf("drawing digest, %s: %016llx, %zu primitives\n", pass, d.digest, d.count);
  }
}

// Whether an office this process started is running (its children by
// /proc, as the office is started by a thread of the program's own).
bool office_running() {
  const long self = ::getpid();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: comm may hold blanks, so read after the ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos || line.find("(soffice", 0) == std::string::npos) continue;
    long ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %*c %ld", &ppid) == 1 && ppid == self) return true;
  }
  return false;
}

// The general application proves at start that the office can be started,
// on a thread of its own, for some seconds (a first start in a new profile
// is started twice). A user opens a file once the program is up: the read
// is timed after that office has come and gone, events answered meanwhile.
void wait_for_start_up_office() {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  auto quiet_since = start;
  bool seen = false;
  while (clock::now() - start < std::chrono::seconds(60)) {
    // Events answered every 20 ms, without spinning: the office starts on cores of its own.
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (office_running()) {
      seen = true;
      quiet_since = clock::now();
      continue;
    }
    // Between the two starts of a new profile there is no office for a moment.
    const auto quiet = clock::now() - quiet_since;
    if (seen ? quiet > std::chrono::milliseconds(400) : quiet > std::chrono::seconds(2)) return;
  }
}

// VmHWM of this process, in MB (0 where /proc cannot tell).
long peak_megabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
  return 0;
}

// The drive's files and the element list's texts (tab between the cells)
// into `folder`.
void keep_drive(const testing_support::TestDrive& drive, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::filesystem::copy(drive.root(), folder / "drive",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  std::ofstream list(folder / "list.txt", std::ios::binary);
  const forms::FlexGrid* grid = forms::misco().flex1;
  if (!grid) return;
  for (int r = 0; r < grid->rows(); ++r) {
    for (int c = 0; c < grid->cols(); ++c) list << (c ? "\t" : "") << grid->text(r, c);
    list << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  const std::string kind = argc > 1 ? argv[1] : "iso";
  const bool tnc = kind == "tnc", vda = kind == "vda" || kind == "vda-long";
  const std::string program = argc > 2               ? argv[2]
                              : kind == "vda-long" ? long_curves()
                              : vda                ? million_curves()
                                                   : million_lines();
  testing_support::TestDrive drive;
  drive.write_text(frame::kApplicationListPath.path(), "2 SI\n");
  try {
    startup::start_program();
  } catch (...) {
  }
  // FILE_MENU_READ_DURING_START=1 times the read while that office starts.
  if (!qEnvironmentVariableIsSet("FILE_MENU_READ_DURING_START")) wait_for_start_up_office();
  drive.boxes().queue(rt::Bytes(program));
  const auto t0 = std::chrono::steady_clock::now();
  cad_io::leevda_Click(vda ? 1 : tnc ? 4 : 3);
  // Drawn means in the picture the window shows, not only handed over.
  view::DrawingSurface* surface = view::picture().surface;
  if (surface) surface->image();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (argc > 3 && surface) surface->image().save(QString::fromLocal8Bit(argv[3]));
  if (vda) {
    const double mb = double(std::filesystem::file_size(program)) / 1e6;
    std::printf("VDA-FS read through the menu: %.3f s for %.1f MB, %.1f MB/s, %d curves\n", s, mb, mb / s,
                geometry::model().curve_count);
  }
  std::printf("read through the menu: %.3f s, %d tool-path records, %zu boxes\n", s, frame::state().int_settings[54],
              drive.boxes().records().size());
  std::printf("peak memory of this process: %ld MB\n", peak_megabytes());
  if (argc > 3) print_drawing_digests();
  // FILE_MENU_READ_REPAINTS=n: the repaint alone, every curve cut afresh
  // into the picture, best of n (the read's share is then the rest).
  if (const int n = qEnvironmentVariableIntValue("FILE_MENU_READ_REPAINTS"); n > 0) {
    double best = 1e30;
    for (int i = 0; i < n; ++i) {
      view::reset_curve_cache();
      const auto r0 = std::chrono::steady_clock::now();
      view::painting();
      if (surface) surface->image();
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count());
    }
    std::printf("repaint cutting every curve afresh: %.3f s (best of %d)\n", best, n);
  }
  if (const QByteArray keep = qgetenv("FILE_MENU_READ_KEEP"); !keep.isEmpty()) keep_drive(drive, keep.toStdString());
  std::fflush(stdout);
  // The forms are static and outlive the application object: leave without
  // running their destructors, but without leaving the drive (with its
  // store, hundreds of MB for the large files) in the temporary folder.
  std::error_code gone;
  std::filesystem::remove_all(drive.root().parent_path(), gone);
  std::_Exit(0);
}
