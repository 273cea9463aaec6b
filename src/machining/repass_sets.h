#pragma once
// Saved re-pass sets: guardarepas copies the zone files of the current set
// (repasu.<k>, entrer.<k> for k = 1..count, then zonasmec.1) with the job's
// values into the numbered set file rpsguard.<n>; restore_repass_set puts a
// saved set back into those working files and into repass_count and the
// offset radius. The set file is text, one value or content line a line:
//
//   marker (text 1094), count, offset radius, allowance 1, allowance 2,
//   tool side, 0, job kind (text 1095 machining / 1096 re-pass), then
//   "<file> <line>" for every line of every file of the set.

#include <optional>
#include <vector>

#include "runtime/text.h"

namespace machining {

rt::Bytes repass_set_path(int n);

// The eight head lines of set file n (fewer when it holds fewer); a missing
// file raises the run time's error.
std::vector<rt::Bytes> repass_set_header(int n);

// Saves the set of `count` zones as rpsguard.<repass_set_count + 1> and
// raises the counter. The entry file the driver holds open is closed first.
void guardarepas(int count);

// Puts set `set_number` back. The whole file is read before any working file
// is touched; then every file of the set is rewritten (a zone file the set
// holds no line of comes back empty). On a refusal or an error the message
// is shown and set_number becomes -1, the working files as they were.
void restore_repass_set(int& set_number);

// Where the next re-pass starts, from the first contour point line of
// paradib.num (its X Y Z, normal I J times `sign`; S, W, R and U go to the
// machining state): at current radius + first margin along the normal, moved
// back by the margin along the contour. An empty file leaves x, y, z as they
// were.
void siguiente_repas(double& x, double& y, double& z, int sign);

// The link from the end of the path written so far (the last record of
// reg44.dat) to the start (sx, sy, sz) of re-pass k >= 2: lifted over when
// farther than active_param_1, straight when it keeps clear of the contour,
// else along the links of the previous re-pass (entres.<k - 1>). Each point
// goes to reg44.dat and to entrer.<repass_count>.
// A damaged entres.<k - 1> is refused whole with a message naming the file
// and the line where its reading stopped: no link point is written.
void entrerepasos(int k, double sx, double sy, double sz);

// One point of a link file (entrer.<k>, entres.<k>): X, Y, Z, then a and b
// (b = -30000 marks a link point).
struct LinkPoint {
  double x = 0, y = 0, z = 0;
  int a = 0, b = 0;
};

// The points of a link file's text, one "X,Y,Z,a,b" a line (blanks around
// each value and blank lines allowed); nothing, with `stopped` the 1-based
// line, when a line holds anything else (a missing or extra value, a real a
// or b, a whole number beyond 32 bits, a coordinate beyond the reals).
std::optional<std::vector<LinkPoint>> parse_link_points(const rt::Bytes& text, size_t& stopped);

// The two re-pass margins for a tool of offset radius `radius` after one of
// `previous`: the gap less 0.1, at most the limits and 10.
struct RepassMargins {
  double first = 0, second = 0;
};
RepassMargins repass_margins(double previous, double radius, double limit_1, double limit_2);

}  // namespace machining
