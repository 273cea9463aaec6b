#include "machining/postprocessor.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <optional>
#include <map>
#include <vector>

#include "commands/state.h"
#include "frame/command_codes.h"
#include "frame/file_chooser.h"
#include "frame/formatting.h"
#include "frame/kept_files.h"
#include "frame/save_as.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "machining/nc_program_text.h"
#include "machining/operation_order.h"
#include "machining/state.h"
#include "machining/tool_path_records.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"
#include "view/elements.h"

namespace cmd = frame::cmd;

namespace machining {

using rt::Bytes;

namespace {

// The channel on which regs44.dat stays open while the groups are ordered.
constexpr int kIndexChannel = 44;

bool all_digits(const Bytes& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Bytes underscored(Bytes s) {
  for (char& c : s)
    if (c == '.' || c == ',') c = '_';
  return s;
}

Bytes file_note(const Bytes& path, int line, int tail_text) {
  // texts: 7460 7461
  return frame::text(7460) + path + frame::text(7461) + std::to_string(line) + frame::text(tail_text);
}


int16_t entry_of(const Bytes& slot) {
  int16_t v = 0;
  std::memcpy(&v, slot.data(), sizeof v);
  return v;
}

Bytes slot_of(int16_t v) {
  Bytes b(2, '\0');
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

// What a continued program keeps: its first `from` bytes and then `kept`.
struct KeptProgram {
  int64_t from = 0;
  Bytes kept;
};

// A program this run wrote (`host`, or the file beside it still being
// written) ends with the closing lines it wrote: only its tail is read and
// cut off, not the whole program for every element that continues it.
// False when the tail holds no closing line.
bool continue_own_program(const std::filesystem::path& host, ProgramRun& run, KeptProgram& out) {
  constexpr std::uintmax_t kTail = 4096;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(host, ec);
  if (ec) return false;
  std::uintmax_t from = size > kTail ? size - kTail : 0;
  std::ifstream in(host, std::ios::binary);
  in.seekg(std::streamoff(from));
  Bytes tail(size_t(size - from), '\0');
  if (!in.read(tail.data(), std::streamsize(tail.size()))) return false;
  in.close();
  if (from > 0) {
    const size_t eol = tail.find('\n');
    if (eol == Bytes::npos) return false;
    tail.erase(0, eol + 1);
    from += eol + 1;
  }
  const ContinuedProgram old = continued_program(tail);
  if (!old.complete) return false;
  out = {int64_t(from), old.kept};
  run.line_number = old.line_number;
  return true;
}

struct Selected {
  int element = 0;
  ToolPathIndexRecord index;
};

}  // namespace

int read_counter(const Bytes& path, Bytes& note) {
  note.clear();
  if (!rt::file_exists(path)) return 0;
  const std::optional<int> n = parse_counter(rt::file_bytes(path));
  if (!n) {
    // texts: 7462
    note = file_note(path, 1, 7462);
    return 0;
  }
  return *n;
}

Bytes automatic_name(const Bytes& base, float tool_radius, float allowance_a, float allowance_b) {
  const float sum = allowance_a + allowance_b;
  return base + "_R_" + underscored(rt::trim(frame::formato(double(2 * tool_radius), "########0.0####"))) + "_OF_" +
         underscored(rt::trim(frame::formato(double(sum), "########0.0####"))) + ".h";
}

void choose_for_output(int first, int last) {
  if (first < 1 || last < first) return;
  const int16_t transform =
      frame::state().transform_active == 1 ? int16_t(geometry::model().axis_matrix_count) : int16_t(0);
  rt::FileTable& f = rt::files();
  const int ch = f.free_number();
  f.open_random(ch, kToolPathIndexFile, kToolPathSlot);
  for (int e = first; e <= last; ++e) {
    ToolPathIndexRecord r = tool_path_index_layout.decode(f.get(ch, e));
    r.output_order = 1;
    r.transform_number = transform;
    f.put(ch, e, tool_path_index_layout.encode(r));
  }
  f.close(ch);
}

void pospro() {
  // texts: 1040
  rt::Trap t(frame::text(1040));
  frame::State& s = frame::state();
  auto& c = commands::state();
  State& m = state();
  rt::FileTable& f = rt::files();
  m.nc_output_cancelled = 0;
  s.int_settings[frame::kRunStartValue] = 0;
  c.previous_command = c.current_command;
  const int command = c.current_command;
  const bool tnc = tnc_dialect(command);

  // The base is asked before anything changes: an empty answer leaves the
  // selection and the counters as they were.
  Bytes base;
  if (s.auto_file_name == 1) {
    if (m.nc_output_in_work_folder == 1) {
      base = s.work_folder;
    } else {
      // texts: 997 998
      base = platform::dialogs().input({frame::text(997), frame::main_caption(), frame::text(998)});
      if (base.empty()) return;
      // A base without a folder goes into the proposed one's, on the drive,
      // not into whatever folder the program runs in.
      if (base.find('\\') == Bytes::npos && base.find(':') == Bytes::npos) {
        const Bytes proposed = frame::text(998);
        const size_t cut = proposed.rfind('\\');
        if (cut != Bytes::npos) base = proposed.substr(0, cut + 1) + base;
      }
      // The folder of the programs is made when missing; when it cannot be,
      // the run ends before anything changes.
      const size_t cut = base.rfind('\\');
      if (cut != Bytes::npos && cut > 0) {
        std::error_code ec;
        const std::filesystem::path folder = rt::host_path(base.substr(0, cut));
        if (!std::filesystem::is_directory(folder, ec)) std::filesystem::create_directories(folder, ec);
        if (!std::filesystem::is_directory(folder, ec)) {
          // texts: 8053
          frame::show_message(frame::text(8053) + base.substr(0, cut));
          return;
        }
      }
    }
  }

  // Selection order, then falling tool radius; the index is read once.
  std::vector<Selected> chosen;
  // The chosen elements no program is made of, named once at the end.
  std::vector<int> left_out;
  Bytes index;
  const int elements = s.int_settings[frame::kToolPathElementCount];
  t([&] { f.close(kIndexChannel); });
  t([&] { f.open_random(kIndexChannel, kToolPathIndexFile, kToolPathSlot); });
  if (elements > 0) t([&] { index = f.get_block(kIndexChannel, 1, elements); });
  std::vector<ToolPathIndexRecord> records(size_t(std::max(elements, 0)));
  for (int e = 1; e <= elements; ++e) {
    ToolPathIndexRecord& r = records[size_t(e - 1)];
    r = tool_path_index_layout.decode(std::string_view(index).substr(size_t(e - 1) * kToolPathSlot, kToolPathSlot));
    // A given-up job's moves are never machined, though arming the output
    // chooses every element, the hidden ones too.
    if (r.output_order > 0 && r.given_up != 0) left_out.push_back(e);
    else if (r.output_order > 0) chosen.push_back({e, r});
    r.output_order = 0;
    r.output_mark = ' ';
  }
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const Selected& a, const Selected& b) { return a.index.output_order < b.index.output_order; });
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const Selected& a, const Selected& b) { return a.index.tool_radius > b.index.tool_radius; });
  if (elements > 0) {
    Bytes block;
    block.reserve(index.size());
    for (const auto& r : records) block += tool_path_index_layout.encode(r);
    t([&] { f.put_block(kIndexChannel, 1, block); });
  }

  // The shortest tour within each run of equal offset radius.
  if (s.element_order_mode == 1 && !chosen.empty()) {
    std::vector<Selected> ordered;
    size_t from = 0;
    auto offset = [](const Selected& e) {
      return e.index.tool_radius + e.index.allowance_a + e.index.allowance_b;
    };
    while (from < chosen.size()) {
      size_t to = from + 1;
      while (to < chosen.size() && offset(chosen[to]) == offset(chosen[from])) ++to;
      int k = int(to - from);
      t([&] { f.close(kGroupFile.channel); });
      t([&] { f.open_random(kGroupFile.channel, kGroupFile, kGroupSlot); });
      for (int i = 0; i < k; ++i)
        t([&] { f.put(kGroupFile.channel, i + 1, slot_of(int16_t(chosen[from + size_t(i)].element))); });
      t([&] { optimiza(k); });
      for (int i = 0; i < k; ++i) {
        const int e = t.value([&] { return int(entry_of(f.get(kGroupOrderFile.channel, i + 1))); });
        auto it = std::find_if(chosen.begin() + long(from), chosen.begin() + long(to),
                               [&](const Selected& x) { return x.element == e; });
        if (it != chosen.begin() + long(to)) ordered.push_back(*it);
      }
      t([&] { f.close(kGroupFile.channel); });
      t([&] { f.close(kGroupOrderFile.channel); });
      from = to;
    }
    // Nothing is lost should the order files have failed.
    if (ordered.size() == chosen.size()) chosen = ordered;
  }
  t([&] { f.close(kIndexChannel); });

  // The output list.
  t([&] { f.close(kGroupOrderFile.channel); });
  t([&] { f.open_random(kGroupOrderFile.channel, kGroupOrderFile, kGroupSlot); });
  for (size_t i = 0; i < chosen.size(); ++i)
    t([&] { f.put(kGroupOrderFile.channel, int(i) + 1, slot_of(int16_t(chosen[i].element))); });
  t([&] { f.close(kGroupOrderFile.channel); });
  frame::list_for_deletion(kGroupOrderFile);
  frame::list_for_deletion(kGroupFile);
  frame::list_for_deletion(kGroupTrialFile);

  // Name base and program number.
  int program = 0;
  if (s.auto_file_name == 1) {
    // A base that starts with no number, or one out of range, numbers 0.
    try {
      const double v = rt::read_number(base);
      program = (v > -2e9 && v < 2e9) ? rt::round_half_even(v) : 0;
    } catch (const std::exception&) {
      program = 0;
    }
    Bytes note;
    if (m.nc_output_in_work_folder == 1) {
      program = read_counter(kProgramCounterFile, note) + 1;
      if (!note.empty()) {
        frame::show_message(note);
        program = 1;
      }
      t([&] { rt::replace_file(kProgramCounterFile, rt::print_number(program) + "\r\n"); });
    }
    if (s.app_mode == 35) {
      const size_t cut = base.rfind('\\');
      base = cut == Bytes::npos ? Bytes() : base.substr(0, cut + 1);
      int last = read_counter(kLastFileCounterFile, note);
      if (!note.empty()) {
        frame::show_message(note);
        last = 0;
      }
      int next = last + 1;
      if (next > 9999 || next < 1) next = 1;
      t([&] { rt::replace_file(kLastFileCounterFile, rt::print_number(next) + "\r\n"); });
      base += "0" + std::to_string(10000 + next);
    }
  }

  // The working names and the files of this run.
  std::vector<Bytes> names;
  // The programs of this run by file, each with the one tool it holds (the
  // tool radius and the offset radius its head declares).
  std::map<Bytes, std::pair<float, float>> files_written;
  t([&] { rt::replace_file(kProgramNamesFile, ""); });
  // The program being written; it takes its file's place when the run
  // goes on to another file or ends.
  Bytes open_program;
  auto put_in_place = [&] { return frame::close_kept_file(kProgramChannel, open_program); };
  t([&] { f.close(kProgramChannel); });
  ProgramRun run;
  t([&] { f.close(kToolPathPointsFile.channel); });
  t([&] { f.open_random(kToolPathPointsFile.channel, kToolPathPointsFile, kToolPathSlot); });
  const int64_t path_records = t.value([&] { return f.record_count(kToolPathPointsFile.channel); });
  for (const Selected& sel : chosen) {
    const ToolPathIndexRecord& e = sel.index;
    // An element whose records are not all there would be written with the
    // missing ones as moves to the origin: it is named and left out.
    if (e.last_record >= e.first_record && (e.first_record < 1 || e.last_record > path_records)) {
      // texts: 8050-8052
      frame::show_message(frame::text(8050) + std::to_string(sel.element) + frame::text(8051) + std::to_string(path_records) +
           frame::text(8052));
      continue;
    }
    // An element with no tool move (a program read of text lines alone, or
    // a given-up job's in a working file older than its mark) is no program:
    // it is named, and no file is made for it.
    std::vector<PathLine> lines;
    if (!t([&] { lines = read_path_lines(kToolPathPointsFile.channel, e.first_record, e.last_record); })) continue;
    if (!holds_tool_move(lines)) {
      left_out.push_back(sel.element);
      continue;
    }
    Bytes working;
    if (s.auto_file_name == 2) {
      // texts: 999 1000 1001
      working =
          platform::dialogs().input({frame::text(command == cmd::kProgram2 ? 999 : 1000), frame::main_caption(), ""});
      if (command == cmd::kProgram6) {
        // Digits alone may still be more than a program number holds. Cancel
        // on the box that asks again ends the run: nothing else would.
        bool given_up = false;
        while (!given_up && (!all_digits(working) || !rt::leading_value(working, rt::Holds::kWhole4).ok())) {
          working = platform::dialogs().input({frame::text(1001), frame::main_caption(), "", 0, 0});
          given_up = working.empty();
        }
        if (given_up) {
          m.nc_output_cancelled = 1;
          break;
        }
        program = t.value([&] { return rt::round_half_even(rt::read_number(working)); });
        working += ".h";
      }
    } else {
      working = automatic_name(base, e.tool_radius, e.allowance_a, e.allowance_b);
    }
    const Bytes key = rt::upper(working);
    const std::pair<float, float> tool{e.tool_radius, e.tool_radius + e.allowance_a + e.allowance_b};
    // A program of this run holding another tool is never continued: its
    // head and compensation are that tool's.
    auto other_tool = [&](const Bytes& f) {
      const auto it = files_written.find(rt::upper(f));
      return it != files_written.end() && it->second != tool;
    };
    bool continuation = std::find(names.begin(), names.end(), key) != names.end();
    names.push_back(key);
    t([&] {
      const int ch = f.free_number();
      f.open_append(ch, kProgramNamesFile);
      f.print(ch, working);
      f.close(ch);
    });

    Bytes file = working;
    if (m.nc_output_in_work_folder == 1) {
      if (s.app_mode == 35) file = base + ".PIM";
      else file = base + "_" + rt::trim(frame::formato(double(2 * e.tool_radius), "########")) + (tnc ? ".h" : ".iso");
    }
    m.nc_program_path = file;
    // A program of this run and of this tool is continued; one of another
    // tool is asked about like any program already there.
    if (files_written.count(rt::upper(file)) && !other_tool(file)) continuation = true;
    if (other_tool(file)) continuation = false;
    bool stop = false;
    auto ask = [&] {
      if (other_tool(file)) return true;
      return m.nc_output_in_work_folder == 1 && !files_written.count(rt::upper(file)) && rt::file_exists(file);
    };
    while (ask()) {
      // A file that may not be written is not offered for replacing: it is
      // refused and the save dialog asks for another name.
      if (rt::file_exists(file) && frame::read_only_file(file)) {
        // texts: 1561 1562
        s.message_text = std::to_string(frame::show_message(frame::text(1561, 1562)));
      } else {
        // texts: 1002 1003
        const int answer = platform::dialogs().message(
            {frame::text(1002), frame::text(1003) + file, platform::kYesNo, platform::kQuestion});
        s.message_text = frame::text(1003) + file;
        if (answer == platform::kYes) break;
      }
      Bytes chosen_name;
      // texts: 1004 1005
      t([&] { chosen_name = frame::choose_file(frame::text(1005), {}, file, true, frame::text(1004)); });
      if (chosen_name.empty()) {
        m.nc_output_cancelled = 1;
        stop = true;
        break;
      }
      if (chosen_name.find('.') == Bytes::npos) chosen_name += ".h";
      file = chosen_name;
      m.nc_program_path = file;
      if (files_written.count(rt::upper(file)) && !other_tool(file)) {
        continuation = true;
        break;
      }
      continuation = false;
    }
    if (stop) break;
    KeptProgram kept;
    // The program the last element went to is still being written beside
    // its file: it goes on there, cut before its closing lines.
    const bool going_on = continuation && f.is_open(kProgramChannel) && rt::upper(file) == rt::upper(open_program) &&
                          t.value([&] {
                            if (f.beside_failed(kProgramChannel)) return false;
                            return continue_own_program(rt::host_path(rt::beside_path(file)), run, kept);
                          });
    if (going_on) {
      t([&] { f.cut_beside(kProgramChannel, kept.from); });
    } else {
      if (f.is_open(kProgramChannel) && !put_in_place()) break;
      // A program to continue must exist: a file renamed in the save dialog
      // starts a new program.
      if (continuation && !rt::file_exists(file)) continuation = false;
      const bool own = continuation && files_written.count(rt::upper(file)) &&
                       t.value([&] { return continue_own_program(rt::host_path(file), run, kept); });
      if (continuation && !own) {
        t([&] {
          const ContinuedProgram old = continued_program(rt::file_bytes(file));
          if (!old.complete) {
            int lines = int(std::count(old.kept.begin(), old.kept.end(), '\n'));
            // texts: 7463
            frame::show_message(file_note(file, lines, 7463));
          }
          run.line_number = old.line_number;
          kept.kept = old.kept;
        });
      }
      // Each program is written beside its file and takes its place when
      // the run leaves it, complete: a failed write leaves the old program
      // and stops the run at it, told once.
      if (!frame::open_kept_file(kProgramChannel, file, kept.from)) break;
    }
    open_program = file;
    t([&] { f.print_part(kProgramChannel, kept.kept); });
    files_written[rt::upper(file)] = tool;
    t([&] { view::dibunmeca(sel.element, 4); });
    t([&] {
      ProgramWriter out(kProgramChannel);
      write_element_text(out, e, lines, continuation, program, command, run);
      out.flush();
    });
    // A write that failed stops the run here, not at the program's end.
    if (f.is_open(kProgramChannel) && f.beside_failed(kProgramChannel) && !put_in_place()) break;
  }
  if (f.is_open(kProgramChannel)) put_in_place();
  t([&] { f.close(kProgramChannel); });
  t([&] { f.close(kToolPathPointsFile.channel); });
  if (!left_out.empty()) {
    // texts: 8900 8901
    std::sort(left_out.begin(), left_out.end());
    Bytes text = frame::text(8900);
    for (size_t i = 0; i < left_out.size(); ++i) text += (i ? ", " : "") + std::to_string(left_out[i]);
    if (files_written.empty()) text += frame::text(8901);
    frame::show_message(text);
  }
  if (run.rapid_lines > 2 && s.active_param_13 == 1) {
    // texts: 1006-1008
    s.message_text = frame::text(1006) + "\n" + frame::text(1007, 1008);
    frame::show_message(s.message_text);
  }
}

}  // namespace machining
