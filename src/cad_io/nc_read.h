#pragma once
// ISO G-code and TNC conversational programs into tool-path moves. The
// readers take lines and know nothing of the tool-path files; the moves keep
// arcs whole (end point, absolute centre, plane, direction), and
// arc_move_points() breaks an arc into points, through the arc tracing,
// where a polyline is wanted.
//
// ISO words: a letter and its number; a number ends at a blank or a letter
// ("G1 X5 D2" is X 5 and D 2). Comments in parentheses and after ";" are
// dropped, "," is a decimal point. Every G word counts: G0 to G3 are the
// modal motion, G17 to G19 the arc plane, G41/G42 mark feed in the
// contouring reader. Centres I, J, K are absolute coordinates.
//
// Each reader also sorts the lines it reads: program lines (words of its
// dialect and nothing else), lines that carry nothing (comments, labels,
// header lines) and lines that are no program line at all, so that a file
// that is no program of the dialect can be refused (is_program).
//
//   LineReader in(path);
//   NcProgram p = read_iso(in, {});
//   for (const NcMove& m : p.moves) ...

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cad_io/lines.h"
#include "geometry/vec3.h"
#include "machining/arc_tracing.h"

namespace cad_io {

struct NcMove {
  // -1 text, 0 rapid, 1 feed, 2 clockwise arc, 3 counter-clockwise arc.
  int code = -1;
  int plane = 17;                  // 17 XY, 18 ZX, 19 YZ
  std::array<double, 3> xyz{};     // end point
  std::array<double, 3> centre{};  // arcs: absolute centre (plane axes used)
  double feed = 0.0;
  // Conversational blocks may give the surface normal at the point.
  std::array<double, 3> normal{};
  bool has_normal = false;
  bool ends_element = false;  // an element ends after this move
  // Text records: their cleaned block in NcProgram::texts (kept apart so
  // that a long program's moves stay small).
  int32_t text_index = -1;
  int64_t line = 0;
};

// Blocks read but reported, by text number, with their line.
inline constexpr int kNcArcCentreOff = 1517;     // centre not as far from the end as from the start
inline constexpr int kNcCentreUnreadable = 1518;  // a CC whose value cannot be read
inline constexpr int kNcArcCapped = 836;          // an arc of so large a radius that its points are capped
inline constexpr int kNcCoordinateRefused = 8354;  // a block with a coordinate that is no value, not stored
inline constexpr int kNcArcCentreRefused = 8355;   // an arc about a refused CC, not stored
struct NcMessage {
  int text = 0;
  int64_t line = 0;
};

struct NcProgram {
  std::vector<NcMove> moves;
  std::vector<std::string> texts;
  // The cleaned block of a text record; empty for a move.
  const std::string& text(const NcMove& m) const {
    static const std::string none;
    return m.text_index >= 0 && size_t(m.text_index) < texts.size() ? texts[size_t(m.text_index)] : none;
  }
  // Appends a text record of line `line`.
  void add_text(std::string text, int64_t line) {
    NcMove t;
    t.text_index = int32_t(texts.size());
    t.line = line;
    texts.push_back(std::move(text));
    moves.push_back(t);
  }
  double tool_radius = 0.0;
  double offset = 0.0, offset_b = 0.0;
  bool stopped = false;
  std::vector<NcMessage> messages;
  // Program lines and lines that are no program line; the first non-blank
  // line that is not a program line (0: none).
  int64_t program_lines = 0, other_lines = 0;
  int64_t first_not_program = 0;
  bool empty() const { return program_lines == 0 && first_not_program == 0; }
};

// True when the lines read are a program of the dialect: some line is one,
// and the lines that are none do not outweigh them.
inline bool is_program(const NcProgram& p) { return p.program_lines > 0 && p.other_lines <= p.program_lines; }

// An arc is reported when the distances of its two ends from the centre
// differ by more than this and by more than kArcRadiusShare of the radius.
inline constexpr double kArcRadiusTolerance = 0.005;
inline constexpr double kArcRadiusShare = 0.001;

// Labels of the lines that set the tool radius and the offsets, and the
// header words of the conversational dialect (installation data).
struct NcLabels {
  std::string diameter = "DIAMETER:";
  std::string offset = "OFFSET:";
  std::string offset_b = "OFFSET-B:";
  std::string tnc_skip = "BLK FORM";
};

struct NcOptions {
  NcLabels labels;
  // The contouring panel's reader: G41/G42 blocks are feed, and with
  // one_element the whole program is one element.
  bool contouring = false;
  bool one_element = false;
  // Leading blocks at X 0 and Y 0 write nothing (contouring in mode 35).
  bool skip_leading_origin = false;
  std::function<bool(int64_t consumed)> stop;
};

NcProgram read_iso(LineReader& in, const NcOptions& options);
NcProgram read_tnc(LineReader& in, const NcOptions& options);

// The points of an arc move from `start`, both ends included, as the NC
// road of the arc tracing gives them in the move's plane (chord tolerance
// 0.005; the trace mode and the four-point switch of `arc`); the axis normal
// to the plane runs from the start's value to the end's (a helix). An arc
// whose ends coincide in its plane, or with an end on its centre, gives no
// point. Returns the plan (its count, and whether it was capped).
machining::ArcPlan arc_move_points(const geometry::Vec3& start, const NcMove& arc, machining::ArcSwitches switches,
                                   std::vector<geometry::Vec3>& out);
inline geometry::Vec3 vec3(const std::array<double, 3>& p) { return {0.0, p[0], p[1], p[2]}; }

// True when the text looks like a TNC conversational program rather than ISO.
bool looks_like_tnc(std::string_view head);

}  // namespace cad_io
