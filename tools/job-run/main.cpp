// job-run [--app MODE] [--set NAME=VALUE]... [--answer TEXT]... --out DIR
//         ((--contour FILE | --program FILE) [--side 1|2] ([--curve N] --job CODE[:D,A[,D,A...]])... | --paths DIR2)
//         [--check E]... [--post CMD [--select E,...] [--order 1|2] [--base NAME]]...
//
// Runs machining jobs and the NC output headless on a fresh drive, every
// message box answering its default button and input boxes and file
// dialogs the queued --answers in order. --contour reads FILE through the
// File menu and arms curve N (1) on side 1 or 2 for the jobs after --curve;
// --program reads the NC
// program FILE as the zero line of the contouring panel (its first entry,
// as the tool compensation applications read one); each --job runs the job
// driver once: 39 or 45 with tool diameter D and allowance A, -67 with the
// pairs written to operac.dat as the process panel writes them (a negative D
// a re-pass). --paths takes reg44.dat and regs44.dat from DIR2. --set takes
// settings by name: active_param_N, safety_plane_z, path_output_z,
// int_settings_N, real_settings_N. Each --check runs the trajectory check
// of the check page (command 169) on element E after the jobs. Each --post marks the elements given (or
// all) for output and runs the post-processor with output command CMD, in
// the work folder c:\K_T_R\nc\NAME with --base, else with automatic names
// on the base the next --answer gives; --order 1 orders each group by the
// shortest tour (the default), 2 keeps the order of selection.
//
// Prints JSON lines: message {first_text, text} per box, input {first_text,
// text} per input box (its prompt), element {n,
// element_kind, tool_radius, first, last, element_flag, job_flag, given_up,
// output_order, mark, contour, allowance_a, allowance_b, transform} per
// element made, state {...} after each job, check {element, min} per
// check, program {file} per program
// written. DIR gets the path and re-pass files, rpsguard.<n> and the
// programs. Exits 0 whenever the program ran, 1 when it ended or a file
// could not be read, 2 on a wrong command line.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cad_io/file_menu.h"
#include "commands/approximation_panel.h"
#include "commands/execution.h"
#include "commands/state.h"
#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "machining/job_files.h"
#include "machining/postprocessor.h"
#include "machining/state.h"
#include "machining/tool_path_records.h"
#include "machining/trajectory_check.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "startup/start.h"
#include "toolkit/json_lines.h"
#include "toolkit/script.h"
#include "toolkit/session.h"

namespace fs = std::filesystem;

namespace {

using toolkit::json_number;
using toolkit::Line;
using toolkit::number;

constexpr int kToolChannel = 250;
constexpr int kMessageChannel = 406;

struct Job {
  int code = 39;
  std::vector<double> values;  // D, A pairs
  int curve = 1;
};
struct Post {
  int command = 3;
  std::vector<int> select;
  int order = 1;
  std::string base;
};
struct Options {
  int app = 18;
  std::vector<std::pair<std::string, double>> settings;
  std::vector<std::string> answers;
  std::string out, contour, paths, program;
  int curve = 1, side = 1;
  std::vector<Job> jobs;
  std::vector<int> checks;
  std::vector<Post> posts;
};

int usage(const std::string& why) {
  std::fprintf(stderr,
               "job-run: %s\nusage: job-run [--app MODE] [--set NAME=VALUE]... [--answer TEXT]... --out DIR "
               "((--contour FILE | --program FILE) [--side 1|2] ([--curve N] --job CODE[:D,A[,D,A...]])... | "
               "--paths DIR2) [--check E]... "
               "[--post CMD [--select E,...] [--order 1|2] [--base NAME]]...\n",
               why.c_str());
  return 2;
}

std::optional<std::vector<double>> numbers(const std::string& list) {
  std::vector<double> out;
  size_t at = 0;
  while (at <= list.size()) {
    const size_t comma = std::min(list.find(',', at), list.size());
    const auto v = number(list.substr(at, comma - at));
    if (!v) return std::nullopt;
    out.push_back(*v);
    at = comma + 1;
  }
  return out;
}

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    const auto v = a.rfind("--", 0) == 0 ? value() : std::nullopt;
    if (!v) return usage("bad argument " + a), std::nullopt;
    auto whole = [&](int lo, int hi) -> std::optional<int> {
      const auto n = number(*v);
      if (!n || *n != std::floor(*n) || *n < lo || *n > hi) return std::nullopt;
      return int(*n);
    };
    if (a == "--app") {
      const auto n = whole(1, 999);
      if (!n) return usage("bad --app"), std::nullopt;
      o.app = *n;
    } else if (a == "--set") {
      const size_t eq = v->find('=');
      const auto x = eq == std::string::npos ? std::nullopt : number(v->substr(eq + 1));
      if (!x) return usage("bad --set"), std::nullopt;
      o.settings.emplace_back(v->substr(0, eq), *x);
    } else if (a == "--answer") {
      o.answers.push_back(*v);
    } else if (a == "--out" || a == "--contour" || a == "--paths" || a == "--program") {
      (a == "--out" ? o.out : a == "--contour" ? o.contour : a == "--paths" ? o.paths : o.program) = *v;
    } else if (a == "--curve" || a == "--side") {
      const auto n = whole(1, a == "--side" ? 2 : 99999);
      if (!n) return usage("bad " + a), std::nullopt;
      (a == "--curve" ? o.curve : o.side) = *n;
    } else if (a == "--job") {
      Job j;
      const size_t colon = v->find(':');
      const auto code = number(v->substr(0, colon));
      if (!code || (*code != 39 && *code != 45 && *code != -67)) return usage("bad --job"), std::nullopt;
      j.code = int(*code);
      j.curve = o.curve;
      if (colon != std::string::npos) {
        const auto vals = numbers(v->substr(colon + 1));
        if (!vals || vals->size() % 2 != 0) return usage("bad --job values"), std::nullopt;
        j.values = *vals;
      }
      o.jobs.push_back(j);
    } else if (a == "--check") {
      const auto n = whole(1, 32767);
      if (!n) return usage("bad --check"), std::nullopt;
      o.checks.push_back(*n);
    } else if (a == "--post") {
      const auto n = whole(2, 15);
      if (!n) return usage("bad --post"), std::nullopt;
      o.posts.push_back({*n, {}, 1, {}});
    } else if (a == "--select" || a == "--order" || a == "--base") {
      if (o.posts.empty()) return usage(a + " before --post"), std::nullopt;
      Post& p = o.posts.back();
      if (a == "--base") p.base = *v;
      else if (a == "--order") {
        const auto n = whole(1, 2);
        if (!n) return usage("bad --order"), std::nullopt;
        p.order = *n;
      } else {
        const auto vals = numbers(*v);
        if (!vals) return usage("bad --select"), std::nullopt;
        for (double e : *vals) p.select.push_back(int(e));
      }
    } else {
      return usage("unknown argument " + a), std::nullopt;
    }
  }
  if (o.out.empty()) return usage("--out is required"), std::nullopt;
  if (int(!o.contour.empty()) + int(!o.paths.empty()) + int(!o.program.empty()) != 1)
    return usage("give one of --contour, --program and --paths"), std::nullopt;
  if (o.paths.empty() && o.jobs.empty()) return usage("--contour and --program need a --job"), std::nullopt;
  return o;
}

// The number of the text that begins a box's text (the longest one), or
// nothing.
std::optional<int> first_text(const rt::Bytes& text) {
  static std::vector<std::pair<rt::Bytes, int>> texts;
  static bool read = false;
  if (!read) {
    read = true;
    rt::FileTable& f = rt::files();
    const int64_t count = f.is_open(kMessageChannel) ? f.record_count(kMessageChannel) : 0;
    for (int n = 1; n <= count; ++n) {
      const rt::Bytes t = frame::text(n);
      if (t.size() >= 3) texts.emplace_back(t, n);
    }
    std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  }
  for (const auto& [t, n] : texts)
    if (text.compare(0, t.size(), t) == 0) return n;
  return std::nullopt;
}

void print_messages(toolkit::Session& run, size_t from) {
  using Record = platform::ScriptedDialogs::Record;
  for (size_t i = from; i < run.boxes().count(); ++i) {
    const Record& rec = run.boxes().asked(i);
    if (rec.kind != Record::kMessage && rec.kind != Record::kInput) continue;
    const rt::Bytes& text = rec.kind == Record::kMessage ? rec.message.text : rec.input.prompt;
    Line line(rec.kind == Record::kMessage ? "message" : "input");
    if (const auto n = first_text(text)) line.integer("first_text", *n);
    else line.raw("first_text", "null");
    line.text("text", text).print();
  }
}

bool apply_setting(const std::string& name, double v) {
  frame::State& s = frame::state();
  auto indexed = [&](const std::string& head, size_t limit) -> std::optional<size_t> {
    if (name.rfind(head, 0) != 0) return std::nullopt;
    const auto n = number(name.substr(head.size()));
    if (!n || *n != std::floor(*n) || *n < 1 || *n > double(limit)) return std::nullopt;
    return size_t(*n);
  };
  if (name == "safety_plane_z") s.safety_plane_z = v;
  else if (name == "path_output_z") s.path_output_z = v;
  else if (const auto n = indexed("int_settings_", 150)) s.int_settings[*n] = int(v);
  else if (const auto r = indexed("real_settings_", 100)) s.real_settings[*r] = v;
  else if (const auto a = indexed("active_param_", 14)) {
    double* reals[] = {&s.active_param_1, nullptr, &s.active_param_3, &s.safety_plane_z, nullptr, nullptr,
                       &s.path_output_z, nullptr, &s.active_param_9, &s.active_param_10, &s.active_param_11,
                       nullptr, nullptr, &s.active_param_14};
    int* wholes[] = {nullptr, &s.active_param_2, nullptr, nullptr, &s.active_param_5, &s.active_param_6, nullptr,
                     &s.active_param_8, nullptr, nullptr, nullptr, nullptr, &s.active_param_13, nullptr};
    if (double* x = reals[*a - 1]) *x = v;
    else if (int* w = wholes[*a - 1]) *w = int(v);
    else return false;
  } else if (name == "auto_file_name") s.auto_file_name = int(v);
  else return false;
  return true;
}

std::vector<std::pair<int, machining::ToolPathIndexRecord>> elements() {
  std::vector<std::pair<int, machining::ToolPathIndexRecord>> out;
  const int n = frame::state().int_settings[frame::kToolPathElementCount];
  if (n < 1) return out;
  const rt::Bytes b = rt::file_bytes(machining::kToolPathIndexFile);
  for (int e = 1; e <= n; ++e) {
    const size_t at = size_t(e - 1) * machining::kToolPathSlot;
    out.emplace_back(e, machining::tool_path_index_layout.decode(at < b.size() ? std::string_view(b).substr(at) : ""));
  }
  return out;
}

void print_elements(int from) {
  for (const auto& [n, x] : elements()) {
    if (n < from) continue;
    Line("element")
        .integer("n", n)
        .integer("element_kind", x.element_kind)
        .number("tool_radius", x.tool_radius)
        .integer("first", x.first_record)
        .integer("last", x.last_record)
        .integer("element_flag", x.element_flag)
        .integer("job_flag", x.job_flag)
        .integer("given_up", x.given_up)
        .integer("output_order", x.output_order)
        .text("mark", std::string(1, x.output_mark ? x.output_mark : ' '))
        .integer("contour", x.contour_curve)
        .number("allowance_a", x.allowance_a)
        .number("allowance_b", x.allowance_b)
        .integer("transform", x.transform_number)
        .print();
  }
}

void print_state() {
  const machining::State& m = machining::state();
  Line("state")
      .number("tool_radius", m.machining_tool_radius)
      .number("allowance_1", m.machining_allowance_a)
      .number("allowance_2", m.machining_allowance_b)
      .number("current_radius", geometry::model().current_radius)
      .integer("repass_count", m.repass_count)
      .integer("current_repass", m.current_repass)
      .integer("job_stopped", m.job_stopped)
      .integer("operation_cancelled", cad_io::state().operation_cancelled)
      .integer("failed", frame::state().int_settings[frame::kMachiningFailed])
      .print();
}

// Program files by their size and time, to find those a post-processor run wrote.
using Snapshot = std::map<fs::path, std::pair<uintmax_t, fs::file_time_type>>;
Snapshot programs_on(const fs::path& root) {
  Snapshot out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext == ".h" || ext == ".iso" || ext == ".pim") out[it->path()] = {it->file_size(ec), it->last_write_time(ec)};
  }
  return out;
}

bool choose_contour(toolkit::Session& run, const Options& o, int n) {
  // A zero line read by the contouring panel is the contour as the read left it.
  if (o.program.empty() && !toolkit::choose_contour(run, n)) return false;
  geometry::Model& g = geometry::model();
  machining::set_tool_side(o.side);
  if (n <= g.curve_state_table.last_curve() && g.curve_state_table.width() >= 20) g.curve_state_table.at(20, n) = o.side;
  return true;
}

// The session's scripted dialogs, but a message box nobody queued an answer
// for takes its default button, as Enter would; an error report (Abort,
// Retry, Ignore) keeps the safe answer.
class DefaultButtons : public platform::Dialogs {
 public:
  explicit DefaultButtons(std::unique_ptr<platform::Dialogs> inner)
      : inner_(std::move(inner)), boxes_(static_cast<platform::ScriptedDialogs&>(*inner_)) {}
  int message(const platform::MessageBox& box) override {
    const int unanswered = boxes_.unanswered();
    const int answer = boxes_.message(box);
    if (boxes_.unanswered() == unanswered || box.buttons == platform::kAbortRetryIgnore) return answer;
    static const std::vector<int> sets[] = {{platform::kOk},
                                            {platform::kOk, platform::kCancel},
                                            {platform::kAbort, platform::kRetry, platform::kIgnore},
                                            {platform::kYes, platform::kNo, platform::kCancel},
                                            {platform::kYes, platform::kNo},
                                            {platform::kRetry, platform::kCancel}};
    const auto& set = sets[box.buttons >= 0 && box.buttons <= 5 ? box.buttons : 0];
    return set[size_t(std::clamp(box.default_button, 1, int(set.size())) - 1)];
  }
  rt::Bytes input(const platform::InputBox& box) override { return boxes_.input(box); }
  rt::Bytes file(const platform::FileDialog& box) override { return boxes_.file(box); }
  bool printer(const platform::PrinterDialog& box) override { return boxes_.printer(box); }

 private:
  std::unique_ptr<platform::Dialogs> inner_;
  platform::ScriptedDialogs& boxes_;
};

// One run of the job driver, as the panel starts it.
bool run_job(toolkit::Session& run, const Job& j) {
  machining::State& m = machining::state();
  auto& c = commands::state();
  if (j.code == -67) {
    std::string text = std::to_string(j.values.size() / 2 - 1) + "\r\n";
    for (double v : j.values) text += rt::trim(rt::print_number(v)) + "\r\n";
    rt::replace_file(machining::kOperationsPath, text);
    c.job_operation_count = int(j.values.size() / 2);
    c.job_from_process_list = 1;
    c.job_operation_index = 0;
  } else if (j.values.size() >= 2) {
    m.machining_tool_radius = j.values[0] / 2;
    m.machining_allowance_a = j.values[1];
    m.machining_allowance_b = 0;
    geometry::model().current_radius = m.machining_tool_radius + m.machining_allowance_a;
  }
  c.current_command = j.code;
  return run.run("the job", [] { commands::tratamiento(); });
}

}  // namespace

int main(int argc, char** argv) {
  toolkit::Session run(argc, argv);
  const std::optional<Options> parsed = parse(argc, argv);
  if (!parsed) return 2;
  const Options& o = *parsed;
  const std::string& source = o.program.empty() ? o.contour : o.program;
  if (!source.empty() && !toolkit::file_head(source)) {
    std::fprintf(stderr, "job-run: cannot read %s\n", source.c_str());
    return 1;
  }
  if (!run.start(o.app, startup::start_program)) return 1;
  for (const auto& [name, v] : o.settings)
    if (!apply_setting(name, v)) return usage("unknown setting " + name);
  platform::set_dialogs(std::make_unique<DefaultButtons>(platform::set_dialogs(nullptr)));
  // The --answers follow the file dialog of the contour read.
  auto queue_answers = [&] {
    for (const std::string& a : o.answers) run.boxes().queue(rt::Bytes(rt::from_utf8(a)));
  };
  frame::State& s = frame::state();
  size_t seen = run.boxes().count();

  if (!o.paths.empty()) {
    queue_answers();
    for (const frame::TempFile* file : {&machining::kToolPathPointsFile, &machining::kToolPathIndexFile}) {
      const fs::path from = fs::path(o.paths) / std::string(file->name());
      if (!toolkit::file_head(from, 1) && !fs::exists(from)) {
        std::fprintf(stderr, "job-run: cannot read %s\n", from.string().c_str());
        return 1;
      }
      run.put_file(from, file->path());
    }
    s.int_settings[frame::kToolPathRecordCount] =
        int(fs::file_size(run.host(machining::kToolPathPointsFile)) / machining::kToolPathSlot);
    s.int_settings[frame::kToolPathElementCount] =
        int(fs::file_size(run.host(machining::kToolPathIndexFile)) / machining::kToolPathSlot);
    print_elements(1);
  } else {
    const std::string contour_path = frame::temp_path(o.program.empty() ? "contour.vda" : "contour.iso");
    run.put_file(source, contour_path);
    run.boxes().queue(rt::Bytes(contour_path));
    const bool read = o.program.empty() ? run.run("the VDA-FS reader", cad_io::gesvdb_new)
                                        : run.run("the program reader", [] { commands::contour_panel_click(1); });
    queue_answers();
    print_messages(run, seen);
    seen = run.boxes().count();
    if (!read) return 1;
    int chosen = 0;
    for (const Job& j : o.jobs) {
      if (j.curve != chosen && !choose_contour(run, o, j.curve)) {
        std::fprintf(stderr, "job-run: no curve %d in %s\n", j.curve, source.c_str());
        return 1;
      }
      chosen = j.curve;
      const int before = s.int_settings[frame::kToolPathElementCount];
      const bool ran = run_job(run, j);
      print_messages(run, seen);
      seen = run.boxes().count();
      if (!ran) return 1;
      print_elements(before + 1);
      print_state();
    }
  }

  for (int e : o.checks) {
    commands::state().current_command = frame::cmd::kCheckTrajectory;
    machining::TrajectoryReport report;
    const bool ran = run.run("the trajectory check", [&] { report = machining::veritray(e); });
    commands::state().current_command = 0;
    print_messages(run, seen);
    seen = run.boxes().count();
    if (!ran) return 1;
    Line("check").integer("element", e).number("min", report.min).print();
  }

  const fs::path drive_root = run.host("c:\\");
  std::error_code ec;
  fs::create_directories(run.host("c:\\K_T_R") / "nc", ec);
  for (const Post& p : o.posts) {
    auto& m = machining::state();
    s.element_order_mode = p.order;
    s.auto_file_name = 1;
    m.nc_output_in_work_folder = p.base.empty() ? 0 : 1;
    if (!p.base.empty()) s.work_folder = "c:\\K_T_R\\nc\\" + rt::from_utf8(p.base);
    const auto all = elements();
    rt::FileTable& f = rt::files();
    f.close(kToolChannel);
    f.open_random(kToolChannel, machining::kToolPathIndexFile, machining::kToolPathSlot);
    int order = 0;
    std::vector<int> chosen = p.select;
    if (chosen.empty())
      for (const auto& [n, x] : all) chosen.push_back(n);
    for (int e : chosen) {
      if (e < 1 || size_t(e) > all.size()) continue;
      machining::ToolPathIndexRecord x = all[size_t(e - 1)].second;
      x.output_order = int16_t(++order);
      f.put(kToolChannel, e, machining::tool_path_index_layout.encode(x));
    }
    f.close(kToolChannel);
    const Snapshot before = programs_on(drive_root);
    commands::state().current_command = p.command;
    const bool ran = run.run("the post-processor", [] { machining::pospro(); });
    commands::state().current_command = 0;
    print_messages(run, seen);
    seen = run.boxes().count();
    if (!ran) return 1;
    for (const auto& [path, stamp] : programs_on(drive_root)) {
      const auto it = before.find(path);
      if (it != before.end() && it->second == stamp) continue;
      std::string shown = "c:\\" + fs::relative(path, drive_root).string();
      std::replace(shown.begin(), shown.end(), '/', '\\');
      Line("program").text("file", rt::from_utf8(shown)).print();
      fs::create_directories(o.out, ec);
      fs::copy_file(path, fs::path(o.out) / path.filename(), fs::copy_options::overwrite_existing, ec);
    }
  }

  // The path and re-pass files.
  fs::create_directories(o.out, ec);
  const fs::path temp = run.host("c:\\K_T_R\\temp");
  for (const auto& entry : fs::directory_iterator(temp, ec)) {
    const std::string name = entry.path().filename().string();
    std::string low = name;
    std::transform(low.begin(), low.end(), low.begin(), ::tolower);
    const bool wanted = low == "reg44.dat" || low == "regs44.dat" || low == "zonasmec.1" ||
                        low.rfind("repasu.", 0) == 0 || low.rfind("entrer.", 0) == 0 || low.rfind("rpsguard.", 0) == 0;
    if (wanted) fs::copy_file(entry.path(), fs::path(o.out) / name, fs::copy_options::overwrite_existing, ec);
  }
  return 0;
}
