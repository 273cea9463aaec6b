/*
 * Moves re-pass data between the working files and numbered set files, and works out how the tool
 * gets from one re-pass to the next. Saving folds the re-pass, entry and zones files into one
 * text, eight header lines and then a file name before each stored line; restoring splits that
 * text back into files, then sets the re-pass count and radius. For the machining itself, one
 * function takes a start point from the contour dump, and another appends link moves from the last
 * path record to a given start. Those links are also logged as text, in the five-value form that
 * the link parser reads back.
 */
#include "machining/repass_sets.h"

#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "frame/slots.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "machining/nc_program_text.h"
#include "machining/move_checks.h"
#include "machining/path_records.h"
#include "machining/tool_path_records.h"
#include "machining/state.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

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
    // Stepping past the break ends the loop when the text ends in one, so "a\r\n\r\nb\r\n" gives
    // "a", "" and "b", with no fourth line.
    at = end + 1;
  }
  return out;
}

// An empty list gives an empty text, so a file without lines is written with no bytes.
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
    // The whole text must be used: of "12abc" stod takes 2 characters of 5, so the line is
    // refused, as are infinities and NaN. A value too large for a double throws and ends as none
    // below.
    if (used != v.size() || !std::isfinite(d)) return std::nullopt;
    return d;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A working-file name taken from a set: a plain name in the temp folder.
bool plain_name(const Bytes& name) {
  // Separators and the drive colon are refused because restoring appends these names to the temp
  // folder and replaces or deletes what it finds there.
  return !name.empty() && name.find_first_of("\\/:") == Bytes::npos && name != "." && name != "..";
}


}  // namespace

Bytes repass_set_path(int n) { return frame::temp_path("rpsguard." + std::to_string(n)); }

// Gives at most the eight header lines, fewer when the file is shorter. The channel is closed on
// the error path too before the error goes on to the caller, so a failed read leaves no channel
// taken.
std::vector<Bytes> repass_set_header(int n) {
  rt::FileTable& f = rt::files();
  const int ch = f.free_number();
  f.open_input(ch, repass_set_path(n));
  std::vector<Bytes> out;
  try {
    while (out.size() < 8 && !f.eof(ch)) out.push_back(f.line_input(ch));
  } catch (...) {
    f.close(ch);
    throw;
  }
  f.close(ch);
  return out;
}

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
                         frame::text(frame::command_state().current_command == cmd::kMachine ? 1095 : 1096)})
    out += l + "\r\n";
  // What the driver still holds open reaches the disk first.
  t([&] { f.close(kRepassEntryChannel); });
  // The zones file is flushed, not closed, so its channel stays usable after the save while the
  // copy below still sees the lines written so far.
  if (f.is_open(kZonesChannel)) t([&] { f.flush(kZonesChannel); });
  auto copy = [&](const Bytes& file, const Bytes& prefix) {
    // A zone the path generation left no file of contributes no line.
    for (const Bytes& l : lines_of(rt::file_bytes(file))) out += prefix + " " + l + "\r\n";
  };
  for (int k = 1; k <= count; ++k) {
    // The prefix becomes the file name on restoring, which cuts each line at its first blank; a
    // prefix with a blank in it would be split in the wrong place.
    copy(repass_path(k), frame::text(1097) + std::to_string(k));
    copy(repass_entry_path(k), frame::text(1098) + std::to_string(k));
  }
  copy(kZonesFile, frame::text(1099));
  t([&] { rt::replace_file(path, out); });
}

// Brings a set back in three stages: check and split the text in memory, remember the present
// files, then replace them. set_number is also the result: it keeps its value on success and
// becomes -1 on a reported failure, with the line number in the message where the content is at
// fault.
void restore_repass_set(int& set_number) {
  // texts: 1101-1103 7460 7461
  State& m = state();
  rt::FileTable& f = rt::files();
  const Bytes path = repass_set_path(set_number);
  auto stopped_at = [&](size_t line) {
    frame::show_message(frame::text(1103) + "\n" + frame::text(7460) + path + frame::text(7461) + std::to_string(line));
    set_number = -1;
  };
  if (f.is_open(kRepassEntryChannel)) f.close(kRepassEntryChannel);
  if (!rt::file_exists(path)) {
    frame::tell(1103);
    set_number = -1;
    return;
  }
  const std::vector<Bytes> lines = lines_of(rt::file_bytes(path));
  if (lines.empty() || rt::trim(lines[0]) != frame::text(1101)) {
    frame::tell(1102);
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
  // The map finds a file by name, while this list keeps the order of first mention, which the
  // checks and writes below follow.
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
  // Index 8 is the ninth line, hence i + 1 in the message. A line without a blank names no file
  // and stops the restore while the disk is still untouched.
  for (size_t i = 8; i < lines.size(); ++i) {
    const size_t blank = lines[i].find(' ');
    if (blank == Bytes::npos || !plain_name(lines[i].substr(0, blank))) return stopped_at(i + 1);
    file(lines[i].substr(0, blank)).push_back(rt::trim(lines[i].substr(blank + 1)));
  }

  // Names the installation's texts make (an empty or odd text) must be
  // plain files too, or nothing is written.
  for (const Bytes& name : order)
    if (!plain_name(name)) {
      frame::tell(1103);
      set_number = -1;
      return;
    }
  // What the files held before, put back when a write fails, so that a set
  // comes back whole or not at all.
  std::vector<std::pair<Bytes, std::optional<Bytes>>> before;
  try {
    if (f.is_open(kZonesChannel)) f.close(kZonesChannel);
    // All old contents are gathered before the first write, so whichever replacement fails, every
    // file can be put back.
    for (const Bytes& name : order) {
      const Bytes target = frame::temp_path(name);
      before.emplace_back(target, rt::file_exists(target) ? std::optional<Bytes>(rt::file_bytes(target)) : std::nullopt);
    }
    for (const Bytes& name : order) rt::replace_file(frame::temp_path(name), joined(files[name]));
  } catch (const rt::Error&) {
    // A file that did not exist before is deleted again. Each one has its own try, so one refusal
    // does not keep the others from being put back.
    for (const auto& [target, bytes] : before) {
      try {
        if (bytes) rt::replace_file(target, *bytes);
        else if (rt::file_exists(target)) rt::kill(target);
      } catch (const rt::Error&) {
        // The disk refuses: the message below is all that can be done.
      }
    }
    frame::tell(1103);
    set_number = -1;
    return;
  }
  // The state changes only once all files are written, so a failed restore leaves the count and
  // radius as they were.
  m.repass_count = zones;
  geometry::model().current_radius = *radius;
}

// Both margins share the room left by the previous radius, less 0.1, and each is capped by its own
// limit and by 10. With previous 10, radius 6 and limits 5 and 2, the room is 3.9 and the margins
// are 3.9 and 2. There is no lower bound: a radius close to the previous one gives negative
// margins.
RepassMargins repass_margins(double previous, double radius, double limit_1, double limit_2) {
  const double m = previous - radius - 0.1;
  return {std::min({m, limit_1, 10.0}), std::min({m, limit_2, 10.0})};
}

namespace {

// The value after the first `letter` of a contour point line, and whether
// the letter occurs.
std::optional<double> lettered(const Bytes& line, char letter) {
  const size_t at = line.find(letter);
  if (at == Bytes::npos) return std::nullopt;
  return rt::read_number(std::string_view(line).substr(at + 1));
}

}  // namespace

// Takes the start of the next re-pass from the first line of the contour dump. When that file
// cannot be read or the line is empty, x, y and z keep the caller's values. A sign of -1 turns the
// normal (I, J) to the other side and negates U.
void siguiente_repas(double& x, double& y, double& z, int sign) {
  rt::Trap t("siguiente_repas");
  State& m = state();
  Bytes text;
  if (!t([&] { text = rt::file_bytes(geometry::kContourDumpPath); })) return;
  const size_t eol = text.find_first_of("\r\n");
  const Bytes line = text.substr(0, eol);
  if (line.empty()) return;
  auto value = [&](char c) { return lettered(line, c).value_or(0.0); };
  if (auto s = lettered(line, 'S')) m.contour_point_s = rt::round_half_even(*s);
  const double xc = value('X'), yc = value('Y'), zc = value('Z');
  const double ni = sign * value('I'), nj = sign * value('J');
  // The old value is moved on before W is read; a line without W leaves both equal.
  m.previous_element_w = m.current_element_w;
  if (auto w = lettered(line, 'W')) m.current_element_w = rt::round_half_even(*w);
  // The number in front of the line stands in for R and U when those letters are missing.
  const double lead = rt::read_number(line);
  m.contour_point_r = lettered(line, 'R').value_or(lead);
  m.contour_point_u_signed = sign * lettered(line, 'U').value_or(lead);
  const double margin = m.pass_step_a;
  const double d = geometry::model().current_radius + margin;
  const double px = xc + d * ni, py = yc + d * nj;
  // The unit vector of (P - C) x (0, 0, 1).
  double tx = py - yc, ty = -(px - xc);
  const double length = std::hypot(tx, ty);
  if (length > 0) tx /= length, ty /= length;
  // The start is set back from P along the tangent by the margin. With C at (0, 0), normal (1, 0),
  // radius 5, margin 1 and a side sign of 1, P is (6, 0), the tangent (0, -1) and the start (6,
  // 1).
  x = px - margin * tool_side_sign() * tx;
  y = py - margin * tool_side_sign() * ty;
  z = zc - frame::state().active_param_11;
}

// Blank lines are skipped but still counted, so stopped gives the line's place in the file. It is
// set only when nothing is returned, and an empty text gives an empty list.
std::optional<std::vector<LinkPoint>> parse_link_points(const Bytes& text, size_t& stopped) {
  std::vector<LinkPoint> out;
  const std::vector<Bytes> lines = lines_of(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (rt::trim(lines[i]).empty()) continue;
    double v[5] = {0, 0, 0, 0, 0};
    size_t at = 0;
    bool good = true;
    for (int n = 0; n < 5 && good; ++n) {
      const size_t comma = lines[i].find(',', at);
      const bool last = n == 4;
      // Five values: four commas, none after the last.
      if ((comma == Bytes::npos) != last) good = false;
      else {
        const std::optional<double> d = number_line(lines[i].substr(at, last ? Bytes::npos : comma - at));
        good = d.has_value();
        if (good) v[n] = *d;
        at = comma + 1;
      }
    }
    // The last two values must be whole and within the int range, or the conversion below would
    // lose digits or overflow.
    for (int n = 3; n < 5 && good; ++n) good = v[n] == std::trunc(v[n]) && std::fabs(v[n]) <= 2147483647.0;
    if (!good) {
      stopped = i + 1;
      return std::nullopt;
    }
    out.push_back({v[0], v[1], v[2], int(v[3]), int(v[4])});
  }
  return out;
}

// Tries three links in turn: a lift over the part when the gap is long, a straight move when the
// way is wide enough, and else the links of the previous re-pass. New records reuse the last
// record read, so fields that put_link does not set carry over from it.
void entrerepasos(int k, double sx, double sy, double sz) {
  // texts: 1105 1106
  rt::Trap t("entrerepasos ");
  State& m = state();
  frame::State& s = frame::state();
  rt::FileTable& f = rt::files();
  auto& count = s.int_settings[frame::kToolPathRecordCount];
  const double radius = geometry::model().current_radius;
  if (count < 1) return;
  ToolPathRecord r;
  const int points = f.free_number();
  if (!t([&] { f.open_random(points, kToolPathPointsFile, kToolPathSlot); })) return;
  t([&] { r = tool_path_point_layout.decode(f.get(points, count)); });
  // The direction is held in thousandths: dir_x 1000 with radius 5 moves the end point by 5 in X.
  const double ex = r.x + r.dir_x * radius * 0.001, ey = r.y + r.dir_y * radius * 0.001;
  // The end level of the path so far: the last record's Z, lifted as the
  // start side is.
  const double end_level = r.z + s.active_param_11;
  Bytes link_lines;
  auto put_link = [&](int code, double x, double y, double z, int a, int b, bool replace) {
    r.code = int16_t(code);
    r.x = float(x), r.y = float(y), r.z = float(z);
    r.dir_x = 0, r.dir_y = 1;
    r.check_state = 0;
    // Lowering the count first makes the write land on the last record instead of after it. The
    // text line is added either way, so the log keeps points the path has dropped.
    if (replace) --count;
    t([&] { f.put(points, count + 1, tool_path_point_layout.encode(r)); });
    ++count;
    link_lines += nc_plain(x) + "," + nc_plain(y) + "," + nc_plain(z) + "," + std::to_string(a) + "," +
                  std::to_string(b) + "\r\n";
  };
  const double z11 = s.active_param_11;
  const double distance = std::hypot(sx - ex, sy - ey);
  bool done = false;
  if (distance > s.active_param_1) {
    double za = 0, zb = 0, zc = 0, zd = 0;
    bool lift = true;
    if (s.active_param_2 == 1) {
      za = end_level + 10, zb = end_level + s.active_param_3;
      zc = z11 + sz + s.active_param_3, zd = z11 + sz + 10;
    } else {
      // Levels are compared with active_param_11 added on both sides, and it is taken off again
      // when the points are written. If 10 above either end would pass the plane, there is no lift
      // and the choices below apply.
      const double safe = s.safety_plane_z + z11;
      if (end_level + 10 > safe || z11 + sz + 10 > safe) {
        t([&] { frame::show_message(frame::text(1105, 1106)); });
        lift = false;
      } else if (s.active_param_13 == 1) {
        lift = false;
      } else {
        za = std::min(end_level + 10, safe), zb = safe, zc = safe, zd = std::min(z11 + sz + 10, safe);
      }
    }
    if (lift) {
      put_link(1, ex, ey, za - z11, 1, -30000, false);
      put_link(0, ex, ey, zb - z11, 1, -30000, false);
      put_link(0, sx, sy, zc - z11, 1, -30000, false);
      put_link(0, sx, sy, zd - z11, 1, -30000, false);
      done = true;
    }
  }
  if (!done) {
    double clearance = 9999;
    t([&] { check_repass_path(ex, ey, sx, sy, clearance); });
    // With steps 2 and 3 and radius 5, the straight move needs a clearance above 7.4.
    if (0.8 * std::max(m.pass_step_a, m.pass_step_b) + radius < clearance) {
      put_link(77, sx, sy, sz, 1, -30000, false);
      done = true;
    }
  }
  if (!done) {
    // Along the links of the previous re-pass, joined at the point nearest
    // the end reached while they still come nearer in one direction.
    Bytes previous;
    const Bytes previous_path = repass_entry_copy_path(k - 1);
    t([&] { previous = rt::file_bytes(previous_path); });
    size_t stopped = 0;
    const std::optional<std::vector<LinkPoint>> read = parse_link_points(previous, stopped);
    if (!read) {
      // texts: 7460 7461
      t([&] { f.close(points); });
      t([&] { frame::show_message(frame::text(7460) + previous_path + frame::text(7461) + std::to_string(stopped)); });
      return;
    }
    const std::vector<LinkPoint>& list = *read;
    bool searching = true, candidate = false;
    LinkPoint best;
    double best_distance = 9999, dx = 0, dy = 0;
    int mark = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const LinkPoint& p = list[i];
      if (searching) {
        const double vx = p.x - ex, vy = p.y - ey, dd = std::hypot(vx, vy);
        // The zero start direction lets the first point pass. The last point is never taken as
        // best, so one is always left to end the search and write the best. Distances 9, 6, 4, 7
        // write the third point and then the fourth.
        if (vx * dx + vy * dy >= 0 && dd < best_distance && i + 1 < list.size()) {
          best = p, candidate = true, best_distance = dd, dx = vx, dy = vy;
          continue;
        }
        searching = false;
        if (candidate) {
          put_link(77, best.x, best.y, best.z, best.a, best.b, false);
          mark = best.b;
        }
      }
      // In a run of points whose b is -30000, each overwrites the one before, so only the last
      // stays in the path.
      put_link(77, p.x, p.y, p.z, p.a, p.b, mark == -30000 && p.b == -30000);
      mark = p.b;
    }
  }
  t([&] { f.close(points); });
  // The lines are appended to the entry file numbered by repass_count, while the earlier links
  // were read by k - 1.
  const Bytes link_file = repass_entry_path(m.repass_count);
  const int ch = f.free_number();
  if (!t([&] { f.open_append(ch, link_file); })) return;
  t([&] { f.print_part(ch, link_lines); });
  t([&] { f.close(ch); });
}

}  // namespace machining
