// geo-dump [--vda|--iso|--tnc|...] FILE
// geo-dump --metrolog OUT1 OUT2 FILE   (the two VDA-FS point files written)
//
// Reads FILE through the program's own reader, exactly as the file menu
// does (the file dialog answers FILE, every other box its default), into a
// fresh drive, and prints one JSON object per line: stored curves, points,
// surfaces, and the moves of an NC program. Without an option the reader is
// chosen by the file's content. Used by the tests and to compare with other
// tools; exits 1 with the reader's message on stderr when it refuses the file
// (2 on a wrong command line).
//
// A reader is one line of kReaders: its option, the extension its dialog
// expects, a test on the first bytes of a file (tried in table order, the
// last entry taking whatever is left) and the menu entry that reads.

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "startup/start.h"
#include "cad_io/file_menu.h"
#include "cad_io/iges_menu.h"
#include "cad_io/nc_read.h"
#include "cad_io/vda_tokens.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "toolkit/json_lines.h"
#include "toolkit/session.h"

namespace {

// An IGES file marks its first record as a start record in column 73.
bool looks_like_iges(std::string_view head) {
  const size_t end = head.find_first_of("\r\n");
  const std::string_view first = head.substr(0, end);
  return first.size() >= 73 && (first[72] == 'S' || first[72] == 's');
}

bool looks_like_vda(std::string_view head) {
  // A statement card "name = KEYWORD / ..." among the first lines.
  std::istringstream in{std::string(head)};
  std::string line;
  for (int n = 0; n < 40 && std::getline(in, line); ++n) {
    const size_t eq = line.find('='), slash = line.find('/');
    if (eq == std::string::npos || slash == std::string::npos || slash < eq) continue;
    std::string kw(cad_io::trim(std::string_view(line).substr(eq + 1, slash - eq - 1)));
    for (char& c : kw) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const char* k : {"HEADER", "POINT", "CURVE", "CIRCLE", "SURF", "CONS", "FACE", "GROUP"})
      if (kw == k) return true;
  }
  return false;
}

struct Reader {
  const char* option;
  const char* extension;
  std::function<bool(std::string_view)> sniff;
  std::function<void()> read;
};

const std::vector<Reader>& readers() {
  static const std::vector<Reader> table = {
      {"--iges", ".igs", looks_like_iges, [] { cad_io::leeiges_Click(); cad_io::iges_import_listed(); }},
      {"--vda", ".vda", looks_like_vda, cad_io::gesvdb_new},
      {"--tnc", ".h", cad_io::looks_like_tnc, cad_io::leetcn_Click},
      // A Metrolog result file through File menu item 8 (never chosen by content).
      {"--metrolog", ".txt", [](std::string_view) { return false; }, [] { cad_io::leevda_Click(8); }},
      {"--iso", ".iso", [](std::string_view) { return true; }, cad_io::leeiso_Click},
  };
  return table;
}

using toolkit::json_number;
using toolkit::json_point;
using toolkit::json_text;

// One block of a stored curve.
struct Block {
  double u0, u1;
  int n;
  std::vector<double> c[3];  // power basis per axis
  std::array<double, 3> at(double s) const {
    std::array<double, 3> p{};
    for (int a = 0; a < 3; ++a)
      for (int i = n; i-- > 0;) p[size_t(a)] = p[size_t(a)] * s + c[a][size_t(i)];
    return p;
  }
  double speed(double s) const {
    double d2 = 0;
    for (int a = 0; a < 3; ++a) {
      double d = 0;
      for (int i = n; i-- > 1;) d = d * s + i * c[a][size_t(i)];
      d2 += d * d;
    }
    return std::sqrt(d2);
  }
};

double gauss(const Block& b, double x0, double x1) {
  static const double x[5] = {0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640, 0.9061798459386640};
  static const double w[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665, 0.2369268850561891,
                              0.2369268850561891};
  const double h = (x1 - x0) / 2, m = (x0 + x1) / 2;
  double s = 0;
  for (int k = 0; k < 5; ++k) s += w[k] * b.speed(m + h * x[k]);
  return s * h;
}

double length(const Block& b, double x0, double x1, double whole, int depth = 0) {
  const double mid = (x0 + x1) / 2;
  const double two = gauss(b, x0, mid) + gauss(b, mid, x1);
  if (depth > 40 || std::fabs(two - whole) <= 1e-14 * std::max(1.0, std::fabs(two))) return two;
  return length(b, x0, mid, gauss(b, x0, mid), depth + 1) + length(b, mid, x1, gauss(b, mid, x1), depth + 1);
}
double length(const Block& b, double x1) { return x1 <= 0 ? 0 : length(b, 0, x1, gauss(b, 0, x1)); }

std::vector<Block> blocks_of(int list) {
  std::vector<Block> out;
  const int m = geometry::geo_int(list);
  for (int k = 1; k <= m; ++k) {
    const int64_t r = geometry::geo_int(int64_t(list) + k);
    Block b;
    b.n = geometry::geo_int(r);
    const int nv = geometry::geo_int(r + 1);
    b.u0 = geometry::geo_get(r + 2);
    b.u1 = geometry::geo_get(r + 4);
    for (int a = 0; a < 3; ++a)
      for (int i = 0; i < b.n; ++i) b.c[a].push_back(geometry::geo_get(r + 8 + int64_t(a) * b.n * nv + int64_t(i) * nv));
    out.push_back(std::move(b));
  }
  return out;
}

// A curve of no block (a composite whose members all dropped out) has no
// length and no point to sample: it is printed with empty lists.
void dump_curve(const std::string& name, const std::vector<Block>& bs) {
  std::vector<std::string> segments, at_parameter, at_length;
  std::vector<double> lengths;
  double total = 0;
  for (const Block& b : bs) {
    segments.push_back("{\"order\":" + std::to_string(b.n) + ",\"u\":[" + json_number(b.u0) + "," + json_number(b.u1) +
                       "]}");
    lengths.push_back(length(b, 1.0));
    total += lengths.back();
  }
  for (int k = 0; k <= 10 && !bs.empty(); ++k) {
    const double t = k / 10.0;
    size_t b = 0;
    while (b + 1 < bs.size() && t > bs[b].u1) ++b;
    const double span = bs[b].u1 - bs[b].u0;
    at_parameter.push_back(json_point(bs[b].at(span != 0 ? (t - bs[b].u0) / span : 0)));
  }
  for (int k = 0; k <= 10 && !bs.empty(); ++k) {
    double want = total * k / 10.0;
    size_t b = 0;
    while (b + 1 < bs.size() && want > lengths[b]) want -= lengths[b++];
    // The local parameter whose length from the block's start is `want`.
    double lo = 0, hi = 1, s = lengths[b] > 0 ? std::min(1.0, want / lengths[b]) : 0;
    for (int it = 0; it < 100 && lengths[b] > 0; ++it) {
      const double f = length(bs[b], s) - want;
      if (std::fabs(f) <= 1e-13 * std::max(1.0, total)) break;
      if (f > 0) hi = s;
      else lo = s;
      const double v = bs[b].speed(s);
      double next = v > 0 ? s - f / v : (lo + hi) / 2;
      if (!(next > lo && next < hi)) next = (lo + hi) / 2;
      s = next;
    }
    if (k == 10) s = 1;
    at_length.push_back(json_point(bs[b].at(s)));
  }
  toolkit::Line("curve")
      .text("name", name)
      .raw("segments", toolkit::json_array(segments))
      .number("length", total)
      .raw("at_parameter", toolkit::json_array(at_parameter))
      .raw("at_length", toolkit::json_array(at_length))
      .print();
}

// The patch list at record s: corners and centre of each patch.
void dump_surface(const std::string& name, int s) {
  const int p = geometry::geo_int(s);
  std::vector<std::string> points;
  for (int k = 1; k <= p; ++k) {
    const int64_t r = geometry::geo_int(int64_t(s) + k);
    const int nu = geometry::geo_int(r), nv = geometry::geo_int(r + 1);
    const double uv[5][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5, 0.5}};
    for (int q = 0; q < 5; ++q) {
      std::array<double, 3> pt{};
      for (int a = 0; a < 3; ++a)
        for (int i = 0; i < nu; ++i)
          for (int j = 0; j < nv; ++j)
            pt[size_t(a)] += geometry::geo_get(r + 8 + int64_t(a) * nu * nv + int64_t(i) * nv + j) *
                             std::pow(uv[q][0], i) * std::pow(uv[q][1], j);
      points.push_back(json_point(pt));
    }
  }
  toolkit::Line("surface").text("name", name).integer("patches", p).raw("corners_and_centres", toolkit::json_array(points)).print();
}

void dump_store() {
  geometry::Model& g = geometry::model();
  const auto& names = cad_io::state().curve_names;
  for (int c = 1; c <= g.curve_count; ++c) {
    const int base = g.curve_table.at(10, c);
    const std::string name = size_t(c) < names.size() && !names[size_t(c)].empty() ? names[size_t(c)] : "CURVE" + std::to_string(c);
    if (geometry::geo_int(int64_t(base) + 2) <= 0) {
      dump_curve(name, blocks_of(base + 15));
      continue;
    }
    if (geometry::geo_int(int64_t(base) + 16) == base + 18) {
      dump_surface(name, geometry::geo_int(int64_t(base) + 17));
    } else {
      // A face: its loops, and the surface it trims.
      const int loops = geometry::geo_int(int64_t(base) + 15);
      toolkit::Line("face").text("name", name).integer("loops", loops).print();
      const int s = geometry::geo_int(int64_t(base) + 16 + loops);
      if (s > 0) dump_surface(name, s);
    }
  }
  const int points = frame::state().int_settings[frame::kStoredPointCount];
  if (points > 0) {
    rt::FileTable& f = rt::files();
    f.close(35);
    f.open_random(35, geometry::kStoredPointsPath, geometry::kPointParamRecord);
    const auto& pn = cad_io::state().point_names;
    for (int k = 1; k <= points; ++k) {
      const auto rec = geometry::point_param_layout.decode(f.get(35, k));
      const std::string name = size_t(k) < pn.size() && !pn[size_t(k)].empty() ? pn[size_t(k)] : "POINT" + std::to_string(k);
      toolkit::Line("point").text("name", name).point("xyz", {rec.point_x, rec.point_y, rec.point_z}).print();
    }
    f.close(35);
  }
  for (const cad_io::NcMove& m : cad_io::state().last_program.moves) {
    if (m.code < 0) {
      toolkit::Line("text").text("text", m.text).print();
      continue;
    }
    toolkit::Line("path")
        .integer("code", m.code)
        .point("xyz", m.xyz)
        .point("ijk", m.code >= 2 ? m.centre : std::array<double, 3>{})
        .integer("plane", m.plane)
        .boolean("rapid", m.code == 0)
        .print();
  }
}

int usage() {
  std::string options;
  for (const Reader& r : readers()) options += std::string(options.empty() ? "" : "|") + r.option;
  std::fprintf(stderr, "usage: geo-dump [%s] FILE\n", options.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Declared first: every return below ends the run in the program's order.
  toolkit::Session run(argc, argv);
  std::string option, file;
  // --metrolog OUT1 OUT2: the two VDA-FS files the conversion is told to write.
  std::vector<std::string> outputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--metrolog" && i + 2 < argc) {
      option = a;
      outputs = {argv[i + 1], argv[i + 2]};
      i += 2;
    } else if (a.rfind("--", 0) == 0) {
      option = a;
    } else {
      file = a;
    }
  }
  if (option == "--metrolog" && outputs.size() != 2) return usage();
  if (file.empty()) return usage();
  const std::optional<std::string> head = toolkit::file_head(file);
  if (!head) {
    std::fprintf(stderr, "geo-dump: cannot read %s\n", file.c_str());
    return 1;
  }
  const Reader* reader = nullptr;
  for (const Reader& r : readers())
    if (option.empty() ? r.sniff(*head) : option == r.option) {
      reader = &r;
      break;
    }
  if (!reader) return usage();

  // The general application started on the session's fresh drive.
  if (!run.start(2, startup::start_program)) return 1;
  const std::string program_path = frame::temp_path(std::string("input") + reader->extension);
  run.put_file(file, program_path);
  run.boxes().queue(rt::Bytes(program_path));
  // Each output named, and replaced if it exists.
  for (const std::string& out : outputs) {
    run.boxes().queue(rt::Bytes(out));
    if (rt::file_exists(out)) run.boxes().queue(platform::kYes);
  }
  const size_t before = run.boxes().count();
  if (!run.run("the reader", reader->read)) return 1;
  // The reader's own boxes: a refusal ends the dump, warnings go to stderr.
  bool refused = false;
  for (const std::string& t : run.messages_since(before)) {
    for (int n : {1144, 1510, 1511, 1979, 1376, 2012, 2013, 2014, 2015, 2016, 2017})
      if (t.rfind(rt::to_utf8(frame::text(n)), 0) == 0) refused = true;
    std::fprintf(stderr, "%s\n", t.c_str());
  }
  if (refused) return 1;
  dump_store();
  return 0;
}
