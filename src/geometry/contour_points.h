#pragma once
// The one reader and writer of contour point lines. The lettered form of
// c:\K_T_R\temp\paradib.num, written here (the repaint, the printout and
// the tool path read it): one linear-move line per contour point,
// "G01 X x Y y Z z C c I i J j K k S s R r U u W w", numbers in the general
// number form with "." as the decimal separator. The nine-value form of the
// point lists curv1.1mm, curv1.crd, curv1.mm1 and the records of
// fiche1mm.dat: "X,Y,Z,C,I,J,K,R,U".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/text.h"

namespace geometry {

struct ContourPoint {
  double x = 0, y = 0, z = 0;
  int c = 0;
  double i = 0, j = 0, k = 0;
  int s = 0;
  double r = 0, u = 0;
  int w = 0;
};

// The line of a contour point; none for a point without a direction in the
// XY plane (|I| and |J| both at most 0.0000001). C is written unsigned.
std::optional<rt::Bytes> contour_point_line(const ContourPoint& p);

// Creates paradib.num anew with the lines of the points, in order.
void write_contour_points(const std::vector<ContourPoint>& points);

// The value after the first occurrence of `letter` in a line (commas read
// as "."), 0 when the letter is missing.
double contour_field(const rt::Bytes& line, char letter);

// Every field of a line; C, S and W rounded to whole numbers (a value out of
// their range raises overflow). A missing field reads as 0, except U, which
// reads as 1.0 (a point that no corner rolls around). `letters`, when given,
// receives what contour_letters gives for the line, from the same pass;
// `holds_g07`, when given, whether the line holds "G07" anywhere.
ContourPoint parse_contour_line(std::string_view line, uint32_t* letters = nullptr, bool* holds_g07 = nullptr);

// A point line read whole: where it lies in the text it was read from (it
// holds no CR or LF and ends at one or at the end of the text), and what it
// read as.
struct ReadPointLine {
  size_t offset = 0, length = 0;
  ContourPoint point;
  uint32_t letters = 0;
  bool holds_g07 = false;
};

// The lines of a whole text of point lines, as a reader read them, kept so
// that a later reader of the same text takes them without reading each
// line again. Lines with a comma are not kept (a reader may read those its
// own way).
void keep_read_point_lines(rt::Bytes text, std::vector<ReadPointLine> lines);
// The lines kept for `text`: none unless they were read from the very same
// bytes.
const std::vector<ReadPointLine>* kept_point_lines(std::string_view text);
// The lines kept, when the file at `path` (a host path) holds the very bytes
// they were read from, told by reading it a block at a time against them:
// no copy of the file is made. `text` is then the kept text, which stays as
// it is until lines are kept again.
const std::vector<ReadPointLine>* kept_point_lines_of_file(const std::filesystem::path& path, std::string_view& text);

// Which letters a line names (bit letter - 'A'), so that a reader keeps its
// previous value for a missing one.
uint32_t contour_letters(const rt::Bytes& line);
inline bool names_letter(uint32_t letters, char letter) { return (letters >> (letter - 'A')) & 1u; }

// One line of a nine-value point list: X, Y, Z, C, I, J, K, R, U.
struct ListPoint {
  double x = 0, y = 0, z = 0;
  int32_t c = 0;
  double i = 0, j = 0, k = 0, r = 0, u = 0;
};

// The points of a point list, nine numbers a line separated by commas or
// blanks; blank lines are passed over. False with the number of the first
// bad line: not nine numbers, a value that is not finite, a C that is no
// whole 32-bit number.
bool parse_point_list(std::string_view text, std::vector<ListPoint>& points, int64_t& bad_line);

// The point of a line as the drawings take it: none when the line does not
// name X, Y and Z, which no point can do without.
std::optional<ContourPoint> read_contour_point(const rt::Bytes& line);

}  // namespace geometry
