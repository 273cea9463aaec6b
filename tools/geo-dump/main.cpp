// geo-dump [--vda|--iso|--tnc|--dmis|--geo|...] FILE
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
#include "measurement/exchange_state.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "toolkit/curve_dump.h"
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

// DMIS output: feature statements "F(label)=FEAT/..." among the first lines.
bool looks_like_dmis(std::string_view head) {
  return head.find("FEAT/") != std::string_view::npos &&
         (head.find("F(") != std::string_view::npos || head.find("FA(") != std::string_view::npos);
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
      // DMIS output (File item 12) and geometry files (item 15, by option only).
      {"--dmis", ".dmo", looks_like_dmis, [] { cad_io::leevda_Click(12); }},
      {"--geo", ".geo", [](std::string_view) { return false; }, [] { cad_io::leevda_Click(15); }},
      // A Metrolog result file through File menu item 8 (never chosen by content).
      {"--metrolog", ".txt", [](std::string_view) { return false; }, [] { cad_io::leevda_Click(8); }},
      {"--iso", ".iso", [](std::string_view) { return true; }, cad_io::leeiso_Click},
  };
  return table;
}

using toolkit::json_number;
using toolkit::json_point;
using toolkit::json_text;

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
      toolkit::dump_curve(name, toolkit::blocks_of(base + 15));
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
      const int kind = size_t(k) < g.point_state_table.size() ? g.point_state_table[size_t(k)][1] : 0;
      const auto& second = kind == 2 ? rec.second_vector : rec.first_vector;
      toolkit::Line("point")
          .text("name", name)
          .point("xyz", {rec.point_x, rec.point_y, rec.point_z})
          .number("value", rec.label_value)
          .integer("point_kind", kind)
          .point("second", {second[0], second[1], second[2]})
          .print();
    }
    f.close(35);
  }
  const auto& x = measurement::exchange();
  for (int k = 1; k <= x.dmis_feature_count && size_t(k) < x.dmis_feature_labels.size(); ++k)
    toolkit::Line("label").integer("index", k).text("text", x.dmis_feature_labels[size_t(k)]).print();
  const cad_io::NcProgram& program = cad_io::state().last_program;
  for (const cad_io::NcMove& m : program.moves) {
    if (m.code < 0) {
      toolkit::Line("text").text("text", program.text(m)).print();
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
  // The DMIS reader passes a statement it cannot take over and keeps the
  // features it read: its line message goes with the store.
  const bool keeps_what_it_read = std::string(reader->option) == "--dmis";
  bool refused = false;
  std::vector<std::string> kept_messages;
  for (const std::string& t : run.messages_since(before)) {
    bool refusal = false;
    for (int n : {1144, 1510, 1511, 1514, 1515, 1516, 1979, 1376, 2012, 2013, 2014, 2015, 2016, 2017, 6909})
      if (t.rfind(rt::to_utf8(frame::text(n)), 0) == 0) refusal = !(keeps_what_it_read && n == 6909);
    if (keeps_what_it_read) kept_messages.push_back(t);
    refused = refused || refusal;
    std::fprintf(stderr, "%s\n", t.c_str());
  }
  if (refused) return 1;
  dump_store();
  for (const std::string& t : kept_messages) toolkit::Line("message").text("text", rt::from_utf8(t)).print();
  return 0;
}
