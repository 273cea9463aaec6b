#include "machining/repass_sets.h"

#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "frame/command_state.h"
#include "frame/slots.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "machining/nc_program_text.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace machining {

using rt::Bytes;

namespace {

// The lines of a text file, CR LF or LF, without a last empty one.
std::vector<Bytes> lines_of(const Bytes& text) {
  std::vector<Bytes> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == Bytes::npos) end = text.size();
    Bytes line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    at = end + 1;
  }
  return out;
}

Bytes joined(const std::vector<Bytes>& lines) {
  Bytes out;
  for (const Bytes& l : lines) out += l + "\r\n";
  return out;
}

// A number line of a set file, or none when the line holds something else.
std::optional<double> number_line(const Bytes& line) {
  const Bytes v = rt::trim(line);
  if (v.empty()) return std::nullopt;
  try {
    size_t used = 0;
    const double d = std::stod(v, &used);
    if (used != v.size() || !std::isfinite(d)) return std::nullopt;
    return d;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A working-file name taken from a set: a plain name in the temp folder.
bool plain_name(const Bytes& name) {
  return !name.empty() && name.find_first_of("\\/:") == Bytes::npos && name != "." && name != "..";
}

void tell(const Bytes& text) { frame::show_message(text); }

}  // namespace

Bytes repass_set_path(int n) { return frame::temp_path("rpsguard." + std::to_string(n)); }

void guardarepas(int count) {
  // texts: 1094-1099
  rt::Trap t("guardarepas ");
  State& m = state();
  rt::FileTable& f = rt::files();
  const int n = ++m.repass_set_count;
  const Bytes path = repass_set_path(n);
  frame::list_for_deletion(path);
  Bytes out;
  for (const Bytes& l : {frame::text(1094), nc_plain(count), nc_plain(geometry::model().current_radius),
                         nc_plain(m.machining_allowance_a), nc_plain(m.machining_allowance_b),
                         nc_plain(m.tool_side), Bytes("0"),
                         frame::text(frame::command_state().current_command == 39 ? 1095 : 1096)})
    out += l + "\r\n";
  // What the driver still holds open reaches the disk first.
  t([&] { f.close(kRepassEntryChannel); });
  if (f.is_open(kZonesChannel)) t([&] { f.flush(kZonesChannel); });
  auto copy = [&](const Bytes& file, const Bytes& prefix) {
    // A zone the path generation left no file of contributes no line.
    for (const Bytes& l : lines_of(rt::file_bytes(file))) out += prefix + " " + l + "\r\n";
  };
  for (int k = 1; k <= count; ++k) {
    copy(repass_path(k), frame::text(1097) + std::to_string(k));
    copy(repass_entry_path(k), frame::text(1098) + std::to_string(k));
  }
  copy(kZonesFile, frame::text(1099));
  t([&] { rt::replace_file(path, out); });
}

void restore_repass_set(int& set_number) {
  // texts: 1101-1103 7460 7461
  State& m = state();
  rt::FileTable& f = rt::files();
  const Bytes path = repass_set_path(set_number);
  auto stopped_at = [&](size_t line) {
    tell(frame::text(1103) + "\n" + frame::text(7460) + path + frame::text(7461) + std::to_string(line));
    set_number = -1;
  };
  if (f.is_open(kRepassEntryChannel)) f.close(kRepassEntryChannel);
  if (!rt::file_exists(path)) {
    tell(frame::text(1103));
    set_number = -1;
    return;
  }
  const std::vector<Bytes> lines = lines_of(rt::file_bytes(path));
  if (lines.empty() || rt::trim(lines[0]) != frame::text(1101)) {
    tell(frame::text(1102));
    set_number = -1;
    return;
  }
  if (lines.size() < 8) return stopped_at(lines.size());
  const std::optional<double> count = number_line(lines[1]);
  if (!count || *count < 0 || *count > 30000) return stopped_at(2);
  const std::optional<double> radius = number_line(lines[2]);
  if (!radius) return stopped_at(3);

  // Every file of the set, in memory first; the zone files the set names
  // come back even when it holds no line of them.
  const int zones = int(std::lround(*count));
  std::map<Bytes, std::vector<Bytes>> files;
  std::vector<Bytes> order;
  auto file = [&](const Bytes& name) -> std::vector<Bytes>& {
    auto it = files.find(name);
    if (it == files.end()) {
      order.push_back(name);
      it = files.emplace(name, std::vector<Bytes>{}).first;
    }
    return it->second;
  };
  for (int k = 1; k <= zones; ++k) {
    file(frame::text(1097) + std::to_string(k));
    file(frame::text(1098) + std::to_string(k));
  }
  file(frame::text(1099));
  for (size_t i = 8; i < lines.size(); ++i) {
    const size_t blank = lines[i].find(' ');
    if (blank == Bytes::npos || !plain_name(lines[i].substr(0, blank))) return stopped_at(i + 1);
    file(lines[i].substr(0, blank)).push_back(rt::trim(lines[i].substr(blank + 1)));
  }

  try {
    if (f.is_open(kZonesChannel)) f.close(kZonesChannel);
    for (const Bytes& name : order) rt::replace_file(frame::temp_path(name), joined(files[name]));
  } catch (const rt::Error&) {
    tell(frame::text(1103));
    set_number = -1;
    return;
  }
  m.repass_count = zones;
  geometry::model().current_radius = *radius;
}

}  // namespace machining
