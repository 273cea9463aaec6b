/*
 * Turns the records of path elements into NC program lines, ISO or numbered TNC, and gathers them
 * in a buffer that reaches the channel in blocks. Records are decoded first, then written by a
 * per-element Writer that remembers the last written point and the feed in force, so that tiny
 * steps and repeated feed words are left out. ProgramRun carries the line number and the end level
 * from one element to the next, so elements have to be written in output order with the same run
 * object. The number forms work on decimal text, which makes their rounding independent of the
 * locale.
 */
#include "machining/nc_program_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "frame/command_codes.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "view/projection.h"

namespace cmd = frame::cmd;

namespace machining {

namespace {

// |v| in its shortest fixed form, rounded half up at `decimals` and cut to
// at least `min_decimals` and at most `decimals` digits after the point, as
// the run time's Format does with "#...0.0##"; written into `out`.
void fixed(Bytes& out, double v, int decimals, int min_decimals) {
  // to_chars writes "inf" and "nan" as though they were numbers.
  rt::finite(v);
  // The fixed form is long at both ends of the range: 309 digits before the point for the largest
  // double, and over 320 characters for the smallest. The integer part alone fits the shorter
  // buffer below.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed);
  if (ec != std::errc()) rt::raise(rt::kOverflow);
  const char* dot = static_cast<const char*>(std::memchr(buf, '.', size_t(end - buf)));
  char ip[360];
  char fp[32];
  // A whole number comes without a point, so 12 is all integer part and its decimals are filled
  // with zeros.
  size_t ni = size_t((dot ? dot : end) - buf);
  std::memcpy(ip, buf, ni);
  size_t nf = 0;
  bool up = false;
  if (dot) {
    const char* f = dot + 1;
    const size_t have = size_t(end - f);
    nf = std::min(have, size_t(decimals));
    std::memcpy(fp, f, nf);
    // Only the first dropped digit decides, and it is read from the shortest decimal text: 1.0005
    // at three decimals becomes 1.001 whichever side of the half the stored binary value lies.
    up = have > size_t(decimals) && f[decimals] >= '5';
  }
  while (nf < size_t(decimals)) fp[nf++] = '0';
  // The carry runs leftwards through the digits. 9.9996 at three decimals has the decimals 999,
  // which turn to 000; the carry then turns the 9 before the point to 0 and a 1 is put in front,
  // giving 10.0 after trimming.
  if (up) {
    int k = int(nf) - 1;
    for (; k >= 0; --k) {
      if (fp[k] == '9') fp[k] = '0';
      else {
        ++fp[k];
        break;
      }
    }
    if (k < 0) {
      int j = int(ni) - 1;
      for (; j >= 0; --j) {
        if (ip[j] == '9') ip[j] = '0';
        else {
          ++ip[j];
          break;
        }
      }
      if (j < 0) {
        std::memmove(ip + 1, ip, ni);
        ip[0] = '1';
        ++ni;
      }
    }
  }
  while (nf > size_t(min_decimals) && fp[nf - 1] == '0') --nf;
  // Leading zeros are passed over, but the last integer digit stays, so 0.5 keeps the 0 before its
  // point.
  size_t lead = 0;
  while (lead + 1 < ni && ip[lead] == '0') ++lead;
  // The sign is decided on the rounded digits, so that -0.0004 at three decimals gives 0.0 and not
  // -0.0.
  bool zero = true;
  for (size_t i = lead; i < ni; ++i) zero = zero && ip[i] == '0';
  for (size_t i = 0; i < nf; ++i) zero = zero && fp[i] == '0';
  if (v < 0 && !zero) out.push_back('-');
  out.append(ip + lead, ni - lead);
  out.push_back('.');
  out.append(fp, nf);
}

// A general form with at most `digits` significant digits, without the zero
// before the point of a magnitude below 1.
Bytes general(double v, int digits) {
  rt::finite(v);
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  Bytes s(buf, ec == std::errc() ? end : buf);
  if (s == "-0") s = "0";
  for (char& c : s)
    if (c == 'e') c = 'E';
  // The zero goes only when a point follows it: 0.25 becomes .25 and -0.25 becomes -.25, while a
  // lone 0 stays.
  if (s.size() > 1 && s[0] == '0' && s[1] == '.') s.erase(0, 1);
  else if (s.size() > 2 && s[0] == '-' && s[1] == '0' && s[2] == '.') s.erase(1, 1);
  return s;
}

// 12 gives 12.0 and 1.23456 gives 1.235.
void coordinate_to(Bytes& out, double v) { fixed(out, v, 3, 1); }

}  // namespace

Bytes nc_coordinate(double v) {
  Bytes s;
  coordinate_to(s, v);
  return s;
}
Bytes nc_normal(double v) {
  Bytes s;
  fixed(s, v, 9, 1);
  return s;
}
Bytes nc_line_number(int v) { return v == 0 ? Bytes() : std::to_string(v); }
// Seven digits hide the tail that widening a float brings in: 0.1f is 0.100000001... as a double
// and is written as .1.
Bytes nc_data(float v) { return general(double(v), 7); }
Bytes nc_plain(double v) { return general(v, 15); }

ProgramWriter::~ProgramWriter() {
  // An exception that left the destructor would end the program.
  try {
    flush();
  } catch (...) {
    // The owner flushes before closing; a failure there was reported.
  }
}

void ProgramWriter::end_line() {
  buf_ += "\r\n";
  // The size is tested only at a line end, so a block sent from here never stops in the middle of
  // a line.
  if (buf_.size() >= (1u << 20)) flush();
}

void ProgramWriter::flush() {
  if (buf_.empty()) return;
  std::string block;
  // The buffer is emptied before the write. If the write raises, the later flush in the destructor
  // does not send the same block again.
  block.swap(buf_);
  rt::files().print_part(channel_, block);
}

bool tnc_dialect(int command) {
  return command == cmd::kProgram2 || command == cmd::kProgram6 || command == cmd::kProgram10 ||
         command == cmd::kProgram11;
}

// The kind is more than a label: write_element_text prints it after G for surface points in ISO
// lines, and by it decides whether the point is shifted along its normal or written with the
// normal's components.
int output_kind(int command) {
  switch (command) {
    case cmd::kProgram2:
    case cmd::kProgram6:
      return 88;
    case cmd::kProgram3:
    case cmd::kProgram7:
      return 1;
    case cmd::kProgram4:
    case cmd::kProgram8:
      return 29;
    case cmd::kProgram5:
    case cmd::kProgram9:
      return 44;
    case cmd::kProgram10:
    case cmd::kProgram11:
      return 45;
    default:
      return 0;
  }
}

std::vector<PathLine> read_path_lines(int channel, int first, int last) {
  std::vector<PathLine> lines;
  // Record numbers start at 1; an empty or reversed range gives no lines and reads nothing.
  if (first < 1 || last < first) return lines;
  const Bytes block = rt::files().get_block(channel, first, int64_t(last) - first + 1);
  lines.resize(size_t(last - first + 1));
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string_view slot = std::string_view(block).substr(k * kToolPathSlot, kToolPathSlot);
    tool_path_point_layout.decode_into(slot, lines[k].point);
    // The same slot is decoded a second time as text only for a negative code; for other records
    // text stays empty.
    if (lines[k].point.code < 0) lines[k].text = tool_path_text_layout.decode(slot).text.str();
  }
  return lines;
}

// The loop in write_element_text makes the same choice with its own conditions. Change both
// together, since the lift before a continued element aims at the first record accepted here.
bool is_tool_move(const ToolPathRecord& p) {
  if (p.path_state == -2 || p.path_state == -3 || p.code < 0) return false;
  return p.code == 0 || p.code == 1 || p.code == 40 || p.code == 77 || (p.code == 29 && p.check_state >= -1);
}

bool holds_tool_move(const std::vector<PathLine>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const PathLine& l) { return is_tool_move(l.point); });
}

namespace {

// The words of ISO text lines that the comment block replaces.
bool header_keyword(std::string_view text) {
  // Found anywhere in the line and case-sensitive, so a line such as N5 G90 G17 is dropped as well
  // as a bare G90.
  static constexpr std::string_view kWords[] = {"%1", "G16", "INIT=", "TOOL", "G15", "G90", "G17", "T1D1M"};
  for (std::string_view w : kWords)
    if (text.find(w) != std::string_view::npos) return true;
  return false;
}

// The state of one element while it is written. A new one is made for each element, so neither the
// last point nor the feed flags outlive it; what must do so goes through run.
struct Writer {
  ProgramWriter& out;
  const ToolPathIndexRecord& e;
  int command;
  ProgramRun& run;
  bool tnc;
  int kind;
  const geometry::TransformMatrix* matrix = nullptr;
  int flat = 0, z_word = 0;
  double z_out = 0;
  // The start value lies far from ordinary coordinates, so the first point passes the distance
  // test; it also marks an element that has written no point yet.
  double last[3] = {999999, 999999, 999999};
  bool rapid_feed = false, work_feed = false;

  std::array<double, 3> place(double x, double y, double z) const {
    if (!matrix) return {x, y, z};
    // The transformed coordinates are at indices 1 to 3 of the result.
    const auto p = view::apply(*matrix, x, y, z);
    return {p[1], p[2], p[3]};
  }
  double distance(const std::array<double, 3>& p) const {
    const double dx = p[0] - last[0], dy = p[1] - last[1];
    // With flat at 1 a step that changes Z alone counts as no movement and gets no line.
    if (flat == 1) return std::sqrt(dx * dx + dy * dy);
    const double dz = p[2] - last[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  void coordinates(const std::array<double, 3>& p) {
    Bytes& s = line;
    s.push_back('X');
    coordinate_to(s, p[0]);
    s.push_back('Y');
    coordinate_to(s, p[1]);
    // A flat program has either the one fixed level z_out in its lines or no Z word, whatever
    // height the point has.
    if (flat == 0) {
      s.push_back('Z');
      coordinate_to(s, p[2]);
    } else if (z_word == 1) {
      s.push_back('Z');
      coordinate_to(s, z_out);
    }
  }
  // Adds to the line without clearing it. The number is raised before it is written, so
  // run.line_number is always the last one used.
  void start_line(std::string_view iso_start, std::string_view tnc_start) {
    if (tnc) {
      ++run.line_number;
      line += nc_line_number(run.line_number);
      line += tnc_start;
    } else {
      line += iso_start;
    }
  }
  void take(const std::array<double, 3>& p) {
    last[0] = p[0];
    last[1] = p[1];
    last[2] = p[2];
  }
  Bytes line;

  // The move is not entered in `last`, so the element's first point still gets its own line after
  // a lift.
  void motion_line(std::string_view iso, std::string_view tnc, const Bytes& words) {
    line.clear();
    start_line(iso, tnc);
    line += words;
    out.line(line);
    line.clear();
  }
  static Bytes z_word_of(std::string_view letters, double z) {
    Bytes s(letters);
    // An incremental word carries its sign even when positive, as in IZ+10.0; a negative value
    // gets its minus from the number form.
    if (z >= 0 && letters.front() == 'I') s.push_back('+');
    coordinate_to(s, z);
    return s;
  }
  Bytes xy_words(const std::array<double, 3>& p) const {
    Bytes s = "X";
    coordinate_to(s, p[0]);
    s.push_back('Y');
    coordinate_to(s, p[1]);
    return s;
  }

  // An element that continues a program starts where the one before ended:
  // the tool lifts clear, travels over at that height and comes down at the
  // element's first point, the last 10 mm at feed, instead of feeding
  // straight through whatever lies between. A program without Z words lifts
  // by the lift height from the level it cuts at, whatever that is.
  void lift_to(const std::array<double, 3>& to, double previous_z) {
    const frame::State& s = frame::state();
    const double height = std::max(s.active_param_3, 10.0);
    if (flat == 1 && z_word == 0) {
      const double fed = std::min(10.0, height);
      motion_line("G91G0", " L ", z_word_of(tnc ? "IZ" : "Z", height) + (tnc ? " F9999" : ""));
      motion_line("G90G0", " L", xy_words(to) + (tnc ? " F9999" : ""));
      if (height > fed) motion_line("G91G0", " L ", z_word_of(tnc ? "IZ" : "Z", -(height - fed)) + (tnc ? " F9999" : ""));
      motion_line("G01", " L ", z_word_of(tnc ? "IZ" : "Z", -fed) + " F1500");
      if (!tnc) out.line("G90");
      return;
    }
    const double level = flat == 1 ? z_out : to[2];
    double safe = s.active_param_2 == 1 ? s.safety_plane_z : std::max(level, previous_z) + s.active_param_3;
    // At least 10 above both levels, even where the safety plane is lower. With level -5,
    // previous_z 2, a lift of 3 and no safety plane, 2 + 3 = 5 is raised to 12.
    safe = std::max({safe, level + 10, previous_z + 10});
    // Z rises alone before XY moves, because a combined move would leave the old point on a slant.
    // The descent repeats XY and stops 10 above the level.
    motion_line("G0", " L", z_word_of("Z", safe) + " F9999");
    motion_line("G0", " L", xy_words(to) + z_word_of("Z", safe));
    motion_line("G0", " L", xy_words(to) + z_word_of("Z", level + 10));
    // The element's first line carries its own feed word.
    rapid_feed = true;
    work_feed = false;
  }
};

}  // namespace

void write_element_text(ProgramWriter& out, const ToolPathIndexRecord& element, const std::vector<PathLine>& lines,
                        bool continuation, int program, int command, ProgramRun& run) {
  const frame::State& s = frame::state();
  Writer w{out, element, command, run, tnc_dialect(command), output_kind(command), nullptr, 0, 0, 0, {999999, 999999, 999999}, false, false, {}};
  w.flat = s.active_param_13;
  w.z_word = s.active_param_6;
  w.z_out = s.path_output_z;
  if (element.transform_number != 0) {
    const auto& list = geometry::model().axis_matrix_list;
    // Checked before any text is appended, so a bad number adds nothing of this element to the
    // program. Number 0 means no transformation.
    if (element.transform_number < 0 || size_t(element.transform_number) >= list.size()) rt::raise(rt::kSubscriptOutOfRange);
    w.matrix = &list[size_t(element.transform_number)];
  }
  const float r = element.tool_radius, o = element.allowance_a, b = element.allowance_b;
  // With radius 5 and allowances 0.5 and 0.2, big_r is 5.7, d is 10 and big_d is 11.4.
  const float big_r = r + o + b;
  const float d = 2 * r, big_d = 2 * big_r;
  // texts: 1009
  if (w.tnc && continuation && b != run.tnc_allowance_b)
    platform::dialogs().message({frame::text(1009), frame::main_caption(), platform::kOkOnly});
  // The program number 0 is written as 0: an empty field is refused by the control.
  const Bytes pgm = program == 0 ? Bytes("0") : nc_line_number(program);
  if (w.tnc && !continuation) {
    run.tnc_allowance_b = b;
    out.line("0 BEGIN PGM " + pgm + " MM");
    out.line("1 TOOL DEF 41 L0 R" + nc_data(big_r));
    out.line("2 TOOL CALL 41 Z S900 DR" + nc_data(big_r));
    out.line("3 CYCL DEF 8.0 SPIEGELN");
    out.line("4 CYCL DEF 8.1");
    out.line("5 CYCL DEF 11.0 MASSFAKTOR");
    out.line("6 CYCL DEF 11.1 SCL 1.000");
    out.line("7 CYCL DEF 32.0 TOLERANCIA");
    out.line("8 CYCL DEF 32.1 T0.02");
    out.line("9 ;  ");
    out.line("10 ; DIAMETRO: " + nc_data(d));
    out.line("11 ; OFFSET: " + nc_data(o));
    out.line("11 ; OFFSET-B: " + nc_data(b));
    out.line("12 ; ");
    out.line(frame::text(w.kind == 45 ? 1023 : 1024) + nc_data(big_d));
    out.line("14 ; ");
    // start_line adds one first, so the first path line after this header is number 16.
    run.line_number = 15;
    run.first_move_written = false;
  }
  if (s.active_param_8 == 1) {
    out.line("%1");
    out.line(frame::text(1026) + nc_data(d) + ")");
    out.line("( OFFSET: " + nc_data(o) + ")");
    out.line("( OFFSET-B: " + nc_data(b) + ")");
    // texts: 1029 1030
    out.line(frame::text(w.kind == 45 ? 1029 : 1030) + nc_data(big_d) + ")");
  }
  // The stored direction is in thousandths. For these kinds a point at x = 10 with dir_x = 1000
  // and big_r = 5.7 is written at 15.7; for the others the point stays at 10 and the direction is
  // written beside it.
  const double shift = (w.kind == 88 || w.kind == 1 || w.kind == 0) ? double(big_r) : 0.0;
  const Bytes first_words = Bytes(s.active_param_8 == 1 ? " M03" : " M118 Z100") + (w.kind == 45 ? " M107" : "");
  if (continuation) {
    for (const PathLine& pl : lines) {
      const ToolPathRecord& p = pl.point;
      if (!is_tool_move(p)) continue;
      const bool move = p.code != 29;
      // The target must be shifted exactly as the loop below shifts the same record, or the tool
      // would come down beside the first point.
      const double k = move ? 0.0 : shift / 1000;
      const auto at = w.place(p.x + p.dir_x * k, p.y + p.dir_y * k, p.z + p.dir_z * k);
      // Without a known end level the target's own height stands in for it.
      w.lift_to(at, run.end_known ? run.end_z : at[2]);
      break;
    }
  }
  for (const PathLine& pl : lines) {
    const ToolPathRecord& p = pl.point;
    if (p.path_state == -2 || p.path_state == -3) continue;
    Bytes& ln = w.line;
    ln.clear();
    bool written = false;
    if (p.code < 0) {
      if (w.tnc) continue;
      const Bytes text = rt::trim(pl.text);
      // Text records leave the last point and the feed flags as they are, so they do not affect
      // which moves are written around them.
      if (text.empty() || (s.active_param_8 == 1 && header_keyword(text))) continue;
      out.line(text);
      continue;
    }
    // A link point (77) is a feed move, as the view draws it: a blocked
    // link's detour must reach the program.
    const int code = (p.code == 40 || p.code == 77) ? 1 : p.code;
    if (code == 0 || code == 1) {
      const auto at = w.place(p.x, p.y, p.z);
      // `last` moves on only with a written line, so small steps add up instead of getting lost:
      // with points 0.015 apart on a straight line the first is skipped and the second, 0.03 away,
      // is written.
      if (w.distance(at) > 0.02) {
        w.start_line(code == 1 ? "G01" : "G0", " L");
        w.coordinates(at);
        if (code == 0 && !w.rapid_feed) ln += " F9999";
        else if (code == 1 && !w.work_feed) ln += " F1500";
        written = true;
        w.take(at);
        if (!w.tnc && code == 0) ++run.rapid_lines;
      }
      w.rapid_feed = code == 0;
      w.work_feed = code == 1;
    } else if (code == 29 && p.check_state >= -1) {
      const auto at = w.place(p.x + p.dir_x * shift / 1000, p.y + p.dir_y * shift / 1000, p.z + p.dir_z * shift / 1000);
      if (w.distance(at) > 0.02) {
        if (w.tnc) {
          w.start_line("", (command == cmd::kProgram10 || command == cmd::kProgram11) ? " LN" : " L");
        } else {
          ln += 'G';
          ln += std::to_string(w.kind);
          // Kind 0 prints G0, so these surface lines count as rapid lines too.
          if (w.kind == 0) ++run.rapid_lines;
        }
        w.coordinates(at);
        if (w.kind == 29 || w.kind == 44 || w.kind == 45) {
          // P, Q and R take the stored thousandths, the other two sets the unit scale: dir_z =
          // 1000 gives R1000.0, DZ1.0 or NZ1.0.
          const double scale = w.kind == 29 ? 1.0 : 1.0 / 1000;
          std::array<double, 3> n{p.dir_x * scale, p.dir_y * scale, p.dir_z * scale};
          if (w.matrix) n = w.place(n[0], n[1], n[2]);
          const char* const names[3][3] = {{"P", "Q", "R"}, {"DX", "DY", "DZ"}, {"NX", "NY", "NZ"}};
          const int which = w.kind == 29 ? 0 : (w.kind == 44 ? 1 : 2);
          for (int k = 0; k < 3; ++k) {
            ln += names[which][k];
            if (which == 2) fixed(ln, n[size_t(k)], 9, 1);
            else coordinate_to(ln, n[size_t(k)]);
          }
        }
        if (!w.work_feed) ln += " F3333";
        w.rapid_feed = false;
        w.work_feed = true;
        written = true;
        w.take(at);
      }
    }
    // Text records have left the loop pass by now, so the words wait for the first record that is
    // not text.
    if (!run.first_move_written) {
      ln += first_words;
      run.first_move_written = true;
    }
    // Without a written line the words stand at the start of the next one.
    out.part(ln);
    if (written) out.end_line();
  }
  // An element without a written point leaves the end level of the one before in force.
  if (w.last[0] != 999999) {
    run.end_z = w.last[2];
    run.end_known = true;
  }
  if (w.tnc) {
    out.line(nc_line_number(++run.line_number) + " M30");
    const int end = ++run.line_number;
    out.line(nc_line_number(end) + " END PGM " + pgm + " MM");
  } else {
    out.line("M02M30");
  }
}

}  // namespace machining
