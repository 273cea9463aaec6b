#include "cad_io/nc_read.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "cad_io/vda_tokens.h"

namespace cad_io {

namespace {

using V3 = std::array<double, 3>;

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return u;
}

bool has(std::string_view s, std::string_view a) { return s.find(a) != std::string_view::npos; }

// Comments dropped ("(" to ")", ";" to the end), "," made ".".
std::string clean_iso(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  bool in_comment = false;
  for (char c : line) {
    if (in_comment) {
      if (c == ')') in_comment = false;
      out.push_back(' ');
      continue;
    }
    if (c == '(') {
      in_comment = true;
      out.push_back(' ');
      continue;
    }
    if (c == ';') break;
    out.push_back(c == ',' ? '.' : c);
  }
  return out;
}

// A number at p: sign, digits, one "."; stops at anything else.
bool word_number(std::string_view s, size_t& p, double& v) {
  size_t q = p;
  while (q < s.size() && (s[q] == ' ' || s[q] == '\t')) ++q;
  const size_t b = q;
  if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
  bool digits = false, dot = false;
  while (q < s.size() && (std::isdigit(static_cast<unsigned char>(s[q])) || (s[q] == '.' && !dot))) {
    if (s[q] == '.') dot = true;
    else digits = true;
    ++q;
  }
  if (!digits) return false;
  p = q;
  return parse_number(s.substr(b, q - b), v);
}

// The number after a label in a line, or false.
bool label_value(std::string_view line, std::string_view label, double& v) {
  if (label.empty()) return false;
  const size_t at = line.find(label);
  if (at == std::string_view::npos) return false;
  size_t p = at + label.size();
  v = 0;
  word_number(line, p, v);
  return true;
}

// True when the line set one of the values.
bool labels(std::string_view line, const NcLabels& l, NcProgram& prog) {
  double v;
  bool any = false;
  if (label_value(line, l.diameter, v)) prog.tool_radius = v / 2, any = true;
  if (label_value(line, l.offset_b, v)) prog.offset_b = v, any = true;
  else if (label_value(line, l.offset, v)) prog.offset = v, any = true;
  return any;
}

// A byte no program line holds: control characters and everything above
// the printable ASCII range (accents belong in comments, which are gone).
bool foreign(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t') || u >= 0x7f;
}

// Sorting of lines: 1 program line, 0 nothing to read, -1 no program line.
// An ISO line (comments gone, upper case) is a program line when every
// letter starts a word (a letter and a number) and the rest is numbers,
// blanks and the few signs of the dialect (block delete, tape mark,
// parameters).
int iso_line_kind(std::string_view line) {
  int words = 0;
  for (size_t p = 0; p < line.size();) {
    const char c = line[p];
    if (foreign(c)) return -1;
    if (c >= 'A' && c <= 'Z') {
      size_t q = p + 1;
      double v;
      if (!word_number(line, q, v)) return -1;
      ++words;
      p = q;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c)) && !std::strchr(" \t.+-%/#=[]*:", c)) return -1;
    ++p;
  }
  return words > 0 ? 1 : 0;
}

// A coordinate a tool-path record can hold: a finite 4-byte real.
bool coordinate_value(double v) { return std::fabs(v) <= FLT_MAX; }

// A number the dialect would read as a word's number and an E word after
// it ("X1E999") that, taken as one number with its exponent, is no value a
// coordinate can be: most likely that was meant, so the number is not what
// it seems. Steps past the exponent then; "X1E2" stays X 1 and E 2.
bool no_value_with_exponent(std::string_view s, size_t from, size_t& p) {
  size_t q = p;
  if (q >= s.size() || s[q] != 'E') return false;
  ++q;
  if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
  if (q >= s.size() || !std::isdigit(static_cast<unsigned char>(s[q]))) return false;
  while (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q]))) ++q;
  double v = 0;
  if (parse_number(s.substr(from, q - from), v) && coordinate_value(v)) return false;
  p = q;
  return true;
}

void count_line(NcProgram& prog, int kind, int64_t line) {
  if (kind > 0) ++prog.program_lines;
  if (kind < 0) ++prog.other_lines;
  if (kind <= 0 && prog.first_not_program == 0) prog.first_not_program = line;
}

std::string text_of(std::string_view s) { return std::string(trim(s).substr(0, 81)); }

// The axes of a plane: first, second and normal.
std::array<int, 3> plane_axes(int plane) {
  if (plane == 18) return {2, 0, 1};
  if (plane == 19) return {1, 2, 0};
  return {0, 1, 2};
}

// An arc whose radius asks for more points than the tracing gives one arc
// is said once, with its line.
void note_capped(NcProgram& prog, const V3& start, const NcMove& m) {
  const auto ax = plane_axes(m.plane);
  const size_t a = size_t(ax[0]), b = size_t(ax[1]);
  machining::ArcSwitches s;
  s.nc_arc_mode = m.code == 2 ? 1 : 2;
  s.arc_mode = 1;
  const machining::ArcPlan plan =
      machining::plan_arc({start[a], start[b], 0.0, m.centre[a], m.centre[b], m.xyz[a], m.xyz[b]}, s);
  if (plan.capped) prog.messages.push_back({kNcArcCapped, m.line});
}

struct Runs {
  // Feed-run bookkeeping: a run of feed moves that a rapid move ends is one
  // element, the rapid belonging to it.
  int linear = 0;
  bool started = false;
  void after(NcProgram& p, bool feed, bool rapid, bool one_element) {
    bool ended = false;
    if (started && rapid) ended = true;
    if (feed && linear == 0) started = true;
    if (feed || rapid) linear = feed ? 1 : 0;
    if (ended) {
      if (!one_element) p.moves.back().ends_element = true;
      started = false;
    }
  }
};

// Room for a move per line of a program whose lines are not very short: a
// million-line program then fills its list without copying it as it grows
// (room never used is never touched; shorter lines grow it from there).
void reserve_moves(NcProgram& prog, const LineReader& in) {
  if (in.size() > 0) prog.moves.reserve(size_t(in.size()) / 24 + 16);
}

}  // namespace

NcProgram read_iso(LineReader& in, const NcOptions& o) {
  NcProgram prog;
  reserve_moves(prog, in);
  V3 pos{}, centre{};
  int motion = 0, plane = 17;
  double feed = 0;
  bool seen = false, written = false;
  // G91: the axis words that follow move by their value (a lift of a
  // program without Z words is written so).
  bool incremental = false;
  Runs runs;
  std::string_view raw;
  while (in.next(raw)) {
    if (o.stop && (in.line_number() & 1023) == 0 && o.stop(in.consumed())) {
      prog.stopped = true;
      return prog;
    }
    if (trim(raw).empty()) continue;
    // Header lines of a conversational program that an ISO file may carry.
    if ((has(raw, "CYCL") && has(raw, "DEF")) || (has(raw, "TOOL") && has(raw, "DEF")) ||
        (has(raw, "TOOL") && has(raw, "CALL")) || (has(raw, "BEGIN") && has(raw, "PGM"))) {
      count_line(prog, 0, in.line_number());
      continue;
    }
    const std::string clean = clean_iso(raw);
    const bool label = labels(clean, o.labels, prog);
    const std::string line = upper(clean);
    count_line(prog, label ? 0 : iso_line_kind(line), in.line_number());
    bool xyz = false, comp = false;
    // An axis or centre word whose number is no value refuses the block.
    bool refused = false;
    const V3 start = pos, centre_before = centre;
    size_t p = 0;
    while (p < line.size()) {
      const char c = line[p++];
      if (c < 'A' || c > 'Z') continue;
      const bool coordinate = (c >= 'X' && c <= 'Z') || (c >= 'I' && c <= 'K');
      double v = 0;
      const size_t at = p;
      const bool read = word_number(line, p, v);
      if (coordinate && ((read && no_value_with_exponent(line, at, p)) || (p != at && !read) ||
                         (read && !coordinate_value(v))))
        refused = true;
      if (!read) continue;
      switch (c) {
        case 'G': {
          const double g = std::nearbyint(v);
          if (g != v) break;  // G90.1, G64.1 and the like change nothing here
          if (g >= 0 && g <= 3) motion = int(g);
          else if (g >= 17 && g <= 19) plane = int(g);
          else if (g == 41 || g == 42) comp = true;
          else if (g == 90 || g == 91) incremental = g == 91;
          break;
        }
        case 'X': case 'Y': case 'Z': {
          double& axis = pos[size_t(c - 'X')];
          const double to = incremental ? axis + v : v;
          // A sum past the largest real is no position.
          if (coordinate_value(to)) axis = to;
          else refused = true;
          xyz = true;
          break;
        }
        case 'I': case 'J': case 'K':
          centre[size_t(c - 'I')] = v;
          break;
        case 'F': feed = v; break;
        default: break;
      }
    }
    if (refused) {
      // Its point is not known: the path goes on from where it was.
      prog.messages.push_back({kNcCoordinateRefused, in.line_number()});
      pos = start;
      centre = centre_before;
      continue;
    }
    if (!xyz) {
      prog.add_text(text_of(clean), in.line_number());
      continue;
    }
    if (pos[0] != 0 || pos[1] != 0) seen = true;
    if (o.skip_leading_origin && !written && !seen) continue;
    written = true;
    NcMove m;
    m.xyz = pos;
    m.plane = plane;
    m.feed = feed;
    m.line = in.line_number();
    if (motion >= 2) {
      m.code = motion;
      m.centre = centre;
      // Both ends on the arc's circle, as far as the reader's tolerance goes.
      const auto ax = plane_axes(plane);
      const size_t a = size_t(ax[0]), b = size_t(ax[1]);
      const double r0 = std::hypot(start[a] - centre[a], start[b] - centre[b]);
      const double r1 = std::hypot(pos[a] - centre[a], pos[b] - centre[b]);
      const double off = std::fabs(r0 - r1);
      if (off > kArcRadiusTolerance && off > kArcRadiusShare * std::max(r0, r1))
        prog.messages.push_back({kNcArcCentreOff, m.line});
      note_capped(prog, start, m);
    } else {
      m.code = (o.contouring && comp) ? 1 : motion;
    }
    prog.moves.push_back(m);
    const bool feed_move = motion >= 1 || (o.contouring && comp);
    runs.after(prog, feed_move, !feed_move, o.one_element);
  }
  return prog;
}

bool looks_like_tnc(std::string_view head) {
  if (has(head, "BEGIN PGM")) return true;
  // Numbered blocks whose first word is a conversational function.
  size_t p = 0;
  int hits = 0, lines = 0;
  while (p < head.size() && lines < 40) {
    size_t e = head.find_first_of("\r\n", p);
    if (e == std::string_view::npos) e = head.size();
    std::string_view l = trim(head.substr(p, e - p));
    p = e + 1;
    if (l.empty()) continue;
    ++lines;
    size_t q = 0;
    while (q < l.size() && std::isdigit(static_cast<unsigned char>(l[q]))) ++q;
    if (q == 0 || q >= l.size() || l[q] != ' ') continue;
    const std::string_view w = trim(l.substr(q));
    for (std::string_view k : {"L ", "CC ", "C ", "CR ", "CT ", "LN ", "TOOL ", "CYCL ", "LBL "})
      if (w.substr(0, k.size()) == k) {
        ++hits;
        break;
      }
  }
  return hits > 0 && hits * 2 >= lines;
}

namespace {

// A conversational line (upper case, comment after ";" gone) is a program
// line when it starts with a block number and a word, or with a word of the
// dialect, and holds no byte that no program holds.
int tnc_line_kind(std::string_view work, const std::vector<std::string_view>& tokens, size_t first) {
  if (tokens.size() > first && tokens[first] == "*") return 0;  // a comment block
  if (std::any_of(work.begin(), work.end(), foreign)) return -1;
  if (tokens.empty()) return 0;
  if (first == 1) return tokens.size() == 1 ? 0 : tokens[1][0] >= 'A' && tokens[1][0] <= 'Z' ? 1 : -1;
  static constexpr std::string_view kWords[] = {"BEGIN", "END", "BLK", "TOOL", "CYCL", "L",  "LN",  "CC",  "C",
                                                "CR",    "CT",  "CP",  "RND",  "CHF",  "LBL", "CALL", "STOP", "FN",
                                                "APPR",  "DEP", "PLANE", "M",  "FK",   "FL",  "FC",   "FCT", "FPOL"};
  for (std::string_view w : kWords)
    if (tokens[0] == w) return 1;
  return -1;
}

}  // namespace

NcProgram read_tnc(LineReader& in, const NcOptions& o) {
  NcProgram prog;
  reserve_moves(prog, in);
  V3 pos{}, cc{};
  std::array<bool, 3> seen{};
  int code = 0;
  double feed = 0;
  V3 last_dir{1, 0, 0};
  // A CC refused: the arcs about it have no centre until the next CC.
  bool centre_refused = false;
  std::string_view raw;
  std::vector<std::string_view> tokens;
  while (in.next(raw)) {
    if (o.stop && (in.line_number() & 1023) == 0 && o.stop(in.consumed())) {
      prog.stopped = true;
      return prog;
    }
    if (trim(raw).empty()) continue;
    std::string line(raw);
    std::replace(line.begin(), line.end(), ',', '.');
    const bool label = labels(line, o.labels, prog);
    std::string work = upper(trim(line));
    const size_t semi = work.find(';');
    if (semi != std::string::npos) work.resize(semi);
    tokens.clear();
    for (size_t p = 0; p < work.size();) {
      while (p < work.size() && work[p] == ' ') ++p;
      const size_t b = p;
      while (p < work.size() && work[p] != ' ') ++p;
      if (p > b) tokens.emplace_back(std::string_view(work).substr(b, p - b));
    }
    size_t first = 0;
    if (!tokens.empty() && std::all_of(tokens[0].begin(), tokens[0].end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      first = 1;
    // A line block may join its words ("LX10.0Y-2.5Z0.0", "LNX1.0NX0.6"):
    // the block word, then a word at each letter after a number.
    if (first < tokens.size() && tokens[first].size() > 2 && tokens[first][0] == 'L') {
      const std::string_view joined = tokens[first];
      const size_t head = joined.rfind("LN", 0) == 0 ? 2 : 1;
      if (joined[head] >= 'X' && joined[head] <= 'Z') {
        std::vector<std::string_view> split{joined.substr(0, head)};
        size_t b = head;
        for (size_t k = head + 1; k <= joined.size(); ++k) {
          const bool boundary = k == joined.size() || (std::isalpha(static_cast<unsigned char>(joined[k])) &&
                                                       (std::isdigit(static_cast<unsigned char>(joined[k - 1])) ||
                                                        joined[k - 1] == '.'));
          if (boundary) {
            split.push_back(joined.substr(b, k - b));
            b = k;
          }
        }
        tokens.erase(tokens.begin() + long(first));
        tokens.insert(tokens.begin() + long(first), split.begin(), split.end());
      }
    }
    const std::string_view kw = first < tokens.size() ? tokens[first] : std::string_view();
    count_line(prog, label ? 0 : tnc_line_kind(work, tokens, first), in.line_number());
    if (kw == "BEGIN" || kw == "END" || kw == "TOOL" || kw == "CYCL" ||
        (!o.labels.tnc_skip.empty() && has(work, o.labels.tnc_skip)))
      continue;
    V3 target = pos;
    std::array<bool, 3> given{};
    bool any = false, has_normal = false;
    double radius = 0;
    int dr = 0;
    bool unread = false;  // a word that is no coordinate of a CC block
    bool refused = false;  // an axis word whose number is no value
    V3 normal{};
    // The axis words after M118 are its limits, no point.
    bool m118 = false;
    for (size_t t = first + 1; t < tokens.size(); ++t) {
      const std::string_view tok = tokens[t];
      size_t n = 0;
      while (n < tok.size() && tok[n] >= 'A' && tok[n] <= 'Z') ++n;
      const std::string_view letters = tok.substr(0, n);
      double v = 0;
      size_t p = n;
      const bool num = word_number(tok, p, v) && p == tok.size();
      if (letters == "M" && num && v == 118) m118 = true;
      if (m118 && letters.size() == 1 && letters[0] >= 'X' && letters[0] <= 'Z') continue;
      // "X+1E999", "Y-NAN", "X+Q1": a coordinate this reader cannot take.
      const bool axis_word = (letters.size() == 1 && letters[0] >= 'X' && letters[0] <= 'Z') ||
                             (letters.size() == 2 && (letters[0] == 'I' || letters[0] == 'N') && letters[1] >= 'X' &&
                              letters[1] <= 'Z');
      if (axis_word && ((!num && n < tok.size()) || (num && !coordinate_value(v)))) refused = true;
      if (letters == "FMAX") {
        code = 0;
      } else if (letters == "F" && num) {
        feed = v;
        code = v > 4000 ? 0 : 1;
      } else if (letters.size() == 1 && letters[0] >= 'X' && letters[0] <= 'Z' && num) {
        const size_t a = size_t(letters[0] - 'X');
        target[a] = v;
        given[a] = true;
      } else if (letters.size() == 2 && letters[0] == 'I' && letters[1] >= 'X' && letters[1] <= 'Z' && num) {
        const size_t a = size_t(letters[1] - 'X');
        target[a] = pos[a] + v;
        given[a] = true;
      } else if (letters.size() == 2 && letters[0] == 'N' && letters[1] >= 'X' && letters[1] <= 'Z' && num) {
        normal[size_t(letters[1] - 'X')] = v;
        has_normal = true;
      } else if (letters == "DR") {
        dr = has(tok, "-") ? -1 : 1;
      } else if (letters == "R" && num) {
        radius = v;
      } else if (kw == "CC") {
        unread = true;
      }
    }
    any = given[0] || given[1] || given[2];
    for (size_t a = 0; a < 3; ++a)
      if (given[a] && !coordinate_value(target[a])) refused = true;
    if (kw == "CC") {
      // The centre of the following arcs; no point of the path. A word that
      // is no readable coordinate refuses the centre, and the arcs about it
      // until the next CC.
      centre_refused = unread || refused;
      if (centre_refused) {
        prog.messages.push_back({kNcCentreUnreadable, in.line_number()});
        continue;
      }
      for (size_t a = 0; a < 2; ++a)
        if (given[a]) cc[a] = target[a];
      continue;
    }
    if (refused) {
      // Its point is not known: the path goes on from where it was.
      prog.messages.push_back({kNcCoordinateRefused, in.line_number()});
      continue;
    }
    if (kw == "C" && centre_refused) {
      // Its end is known, its centre is not: the path goes on from the end.
      prog.messages.push_back({kNcArcCentreRefused, in.line_number()});
      pos = target;
      continue;
    }
    if (!any && !has_normal) {
      prog.add_text(text_of(line), in.line_number());
      continue;
    }
    for (size_t a = 0; a < 3; ++a) seen[a] = seen[a] || given[a];
    NcMove m;
    m.xyz = target;
    m.feed = feed;
    m.line = in.line_number();
    m.has_normal = has_normal;
    m.normal = normal;
    const V3 start = pos;
    pos = target;
    if (kw == "C" || kw == "CR" || kw == "CT") {
      m.code = dr < 0 ? 2 : 3;
      const double dx = target[0] - start[0], dy = target[1] - start[1];
      const double len = std::hypot(dx, dy);
      if (kw == "C") {
        m.centre = {cc[0], cc[1], 0};
      } else if (kw == "CR" && len > 0) {
        const double r = std::fabs(radius);
        const double h = std::sqrt(std::max(0.0, r * r - len * len / 4));
        // The shorter arc for R+, the longer for R-; left of the chord when
        // counter-clockwise and short.
        double side = (m.code == 3 ? 1 : -1) * (radius >= 0 ? 1 : -1);
        m.centre = {(start[0] + target[0]) / 2 - side * h * dy / len, (start[1] + target[1]) / 2 + side * h * dx / len, 0};
      } else if (kw == "CT" && len > 0) {
        // Tangent to the move before: the centre lies on the normal through
        // the start, as far from the start as from the end.
        const double tl = std::hypot(last_dir[0], last_dir[1]);
        const double nx = tl > 0 ? -last_dir[1] / tl : 0, ny = tl > 0 ? last_dir[0] / tl : 1;
        const double dn = dx * nx + dy * ny;
        const double s = std::fabs(dn) > 1e-12 ? (dx * dx + dy * dy) / (2 * dn) : 0;
        m.centre = {start[0] + s * nx, start[1] + s * ny, 0};
        m.code = s >= 0 ? 3 : 2;
      } else {
        m.code = 1;
      }
      if (m.code >= 2) {
        note_capped(prog, start, m);
        // Leaving direction: the tangent at the end point.
        const double rx = target[0] - m.centre[0], ry = target[1] - m.centre[1];
        last_dir = m.code == 3 ? V3{-ry, rx, 0} : V3{ry, -rx, 0};
      }
    } else {
      m.code = code;
      if (start != target) last_dir = {target[0] - start[0], target[1] - start[1], target[2] - start[2]};
    }
    if (!(seen[0] && seen[1])) continue;
    prog.moves.push_back(m);
  }
  if (!prog.moves.empty()) prog.moves.back().ends_element = true;
  return prog;
}

machining::ArcPlan arc_move_points(const geometry::Vec3& start, const NcMove& arc, machining::ArcSwitches switches,
                                   std::vector<geometry::Vec3>& out) {
  const auto ax = plane_axes(arc.plane);
  // Vec3 holds x, y, z at 1..3.
  const size_t a = size_t(ax[0]) + 1, b = size_t(ax[1]) + 1, n = size_t(ax[2]) + 1;
  const machining::ArcEnds ends{start[a], start[b], 0.0, arc.centre[a - 1], arc.centre[b - 1], arc.xyz[a - 1], arc.xyz[b - 1]};
  switches.nc_arc_mode = arc.code == 2 ? 1 : 2;
  switches.arc_mode = 1;
  thread_local std::vector<machining::ArcPoint> points;
  points.clear();
  const machining::ArcPlan plan = machining::nc_arc_points(ends, switches, points);
  const double z0 = start[n], dz = arc.xyz[n - 1] - start[n];
  const size_t count = points.size();
  out.reserve(out.size() + count);
  for (size_t k = 0; k < count; ++k) {
    geometry::Vec3 p{};
    p[a] = points[k].x;
    p[b] = points[k].y;
    p[n] = count > 1 ? z0 + dz * double(k) / double(count - 1) : z0;
    out.push_back(p);
  }
  return plan;
}

}  // namespace cad_io
