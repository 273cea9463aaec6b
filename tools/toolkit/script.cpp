/*
 * Runs a test tool from its command line to its exit code. run_script_tool starts the program in a
 * Session, lets the chosen reader take in a file, then hands standard input line by line to the
 * tool's own action. Around each of these steps it notes the number of boxes shown so far, and
 * afterwards prints the messages above that mark, each looked up in the message table for its
 * number. The word and number helpers serve the actions that parse script lines, and
 * choose_contour sets up a curve through the shared program state.
 */
#include "toolkit/script.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>

#include "cad_io/file_menu.h"
#include "cad_io/iges_menu.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "startup/start.h"
#include "toolkit/json_lines.h"

namespace toolkit {

namespace {

// A free channel for the tools' own reads.
constexpr int kToolChannel = 250;

const std::vector<Reader>& all_readers() {
  static const std::vector<Reader> table = {
      {"--vda", ".vda", cad_io::gesvdb_new},
      {"--iges", ".igs", [] { cad_io::leeiges_Click(); cad_io::iges_import_listed(); }},
      {"--iso", ".iso", cad_io::leeiso_Click},
      {"--tnc", ".h", cad_io::leetcn_Click},
  };
  return table;
}

void print_messages_since(const Session& run, size_t before) {
  // messages_since returns UTF-8, while the table lookup and json_text work on the program's own
  // encoding.
  for (const std::string& t : run.messages_since(before)) print_message(rt::from_utf8(t));
}

}  // namespace

std::vector<Reader> readers(std::initializer_list<const char*> options) {
  std::vector<Reader> out;
  // The copy into std::string makes the comparison below one of characters, not of pointers.
  for (const std::string o : options)
    for (const Reader& r : all_readers())
      if (o == r.option) out.push_back(r);
  return out;
}

std::optional<int> text_number(const std::string& text) {
  // The table of the run's language, read once: the tools do not switch it.
  static const std::map<std::string, int> numbers = [] {
    std::map<std::string, int> out;
    rt::FileTable& f = rt::files();
    // The first call fixes the map for the run, so it has to come once the program has opened its
    // message table; with the file closed the map is empty.
    const int64_t count = f.is_open(frame::kMessageTableFile) ? f.record_count(frame::kMessageTableFile) : 0;
    for (int n = 1; n <= count; ++n) {
      const rt::Bytes t = frame::text(n);
      // emplace keeps the entry already there: if records 12 and 40 hold the same text, it is
      // reported as 12.
      if (!t.empty()) out.emplace(t, n);
    }
    return out;
  }();
  const auto it = numbers.find(text);
  if (it == numbers.end()) return std::nullopt;
  return it->second;
}

void print_message(const std::string& text) {
  Line line("message");
  if (const auto n = text_number(text)) line.integer("number", *n);
  else line.raw("number", "null");
  line.text("text", text).print();
}

std::optional<double> number(const std::string& word) {
  try {
    size_t used = 0;
    const double v = std::stod(word, &used);
    // stod stops at the first character it cannot use, so "12abc" gives 12 with used at 2 and is
    // refused here. It also reads "inf" and "nan", which isfinite turns away; a word with no
    // number or one out of range throws.
    if (used == word.size() && std::isfinite(v)) return v;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::optional<std::vector<double>> numbers(std::istringstream& in, size_t count, size_t optional) {
  std::vector<double> out;
  std::string word;
  // The size is tested before the read, so a word beyond the allowed number stays in the stream
  // for the caller. With count 3 and optional 1, two words give nothing, three or four are
  // returned, and a fifth is left unread.
  while (out.size() < count + optional && in >> word) {
    const std::optional<double> v = number(word);
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  if (out.size() < count) return std::nullopt;
  return out;
}

int run_script_tool(int argc, char** argv, const ScriptTool& tool) {
  // Declared first: every return below ends the run in the program's order.
  Session run(argc, argv);
  const Reader* reader = nullptr;
  std::string file, keep;
  // QApplication has by now taken the options it knows out of argc and argv, so the loop sees only
  // the tool's own.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--keep" && i + 1 < argc) {
      keep = argv[++i];
      continue;
    }
    const Reader* r = nullptr;
    for (const Reader& candidate : tool.readers)
      if (a == candidate.option) r = &candidate;
    // Also reached by a --keep with no folder after it, and by a second reader option.
    if (!r || i + 1 >= argc || reader) {
      std::fprintf(stderr, "usage: %s\n", tool.usage);
      return 2;
    }
    reader = r;
    file = argv[++i];
  }
  if (reader && !file_head(file)) {
    std::fprintf(stderr, "%s: cannot read %s\n", tool.name, file.c_str());
    return 1;
  }
  if (!run.start(tool.app_mode, startup::start_program)) return 1;
  if (reader) {
    const std::string program_path = frame::temp_path(std::string("input") + reader->extension);
    run.put_file(file, program_path);
    // Queued before the reader runs, as the answer to the box in which it asks for its file.
    run.boxes().queue(rt::Bytes(program_path));
    // Taken after the start, so boxes shown while the program started are not printed.
    const size_t before = run.boxes().count();
    if (!run.run("the reader", reader->read)) return 1;
    print_messages_since(run, before);
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t before = run.boxes().count();
    if (!run.run("the script", [&] { tool.run_line(run, line); })) return 1;
    // What the program said in boxes while the action ran.
    print_messages_since(run, before);
  }
  if (!keep.empty()) {
    // Closed before the copy, so that no working file is still open in the program while it is
    // read.
    rt::files().close_all();
    if (!run.keep_temp_files(keep)) std::fprintf(stderr, "%s: cannot keep the files in %s\n", tool.name, keep.c_str());
  }
  return 0;
}

// The current curve is set before the sampling and the contour curve only after it, so a sampling
// that ends the program leaves the first changed and the second as it was. Curve numbers start at
// 1, and each access to the state table is guarded by its own last curve, apart from the model's
// curve count.
bool choose_contour(Session& run, int n) {
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  if (n < 1 || n > g.curve_count) return false;
  s.int_settings[frame::kCurrentCurve] = n;
  if (n <= g.curve_state_table.last_curve() && g.curve_state_table.at(8, n) == 0) {
    if (!run.run("the sampling", [&] { geometry::nuevacurvatrasmin(n); })) return false;
    if (n <= g.curve_state_table.last_curve()) g.curve_state_table.at(1, n) = 1;
  }
  s.int_settings[frame::kContourCurve] = n;
  rt::FileTable& f = rt::files();
  // Frees the channel in case it is still open; it is closed again once the one record has been
  // decoded.
  f.close(kToolChannel);
  f.open_random(kToolChannel, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
  s.int_settings[frame::kContourEndOption] = geometry::decode_curve_parameters(f.get(kToolChannel, n)).tail.end_option;
  f.close(kToolChannel);
  if (n <= g.curve_state_table.last_curve()) s.int_settings[frame::kCurrentCurveClosed] = g.curve_state_table.at(7, n);
  s.int_settings[frame::kContourPointsCurrent] = 0;
  return true;
}

}  // namespace toolkit
