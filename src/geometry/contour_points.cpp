#include "geometry/contour_points.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <utility>

#include "frame/formatting.h"
#include "geometry/fitting.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/trap.h"

namespace geometry {

namespace {
constexpr int kContourFile = 3;
rt::Bytes general(double v) { return rt::trim(frame::formato(v, "")); }

bool separator(char ch) { return ch == ',' || ch == ' ' || ch == '\t'; }

// One number of a list, the whole token: digits, ".", exponent, a sign.
bool list_number(std::string_view token, double& v) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  const char* end = token.data() + token.size();
  auto [at, ec] = std::from_chars(token.data(), end, v, std::chars_format::general);
  return ec == std::errc() && at == end && std::isfinite(v);
}

bool parse_line(std::string_view line, ListPoint& p) {
  double v[9];
  int count = 0;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size()) break;
    size_t end = at;
    while (end < line.size() && !separator(line[end])) ++end;
    if (end == at || count == 9 || !list_number(line.substr(at, end - at), v[count])) return false;
    ++count;
    at = end;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at < line.size() && line[at] == ',') {
      ++at;
      // A comma ends a value: another value must follow it.
      size_t next = at;
      while (next < line.size() && (line[next] == ' ' || line[next] == '\t')) ++next;
      if (next >= line.size()) return false;
    }
  }
  if (count != 9 || std::fabs(v[3]) > 2147483647.0) return false;
  p.x = v[0], p.y = v[1], p.z = v[2];
  p.c = rt::round_half_even(v[3]);
  p.i = v[4], p.j = v[5], p.k = v[6], p.r = v[7], p.u = v[8];
  return true;
}

}  // namespace

std::optional<rt::Bytes> contour_point_line(const ContourPoint& p) {
  if (std::fabs(p.i) <= 0.0000001 && std::fabs(p.j) <= 0.0000001) return std::nullopt;
  // Built in one buffer: a contour writes a line a point, tens of thousands.
  rt::Bytes line;
  line.reserve(192);
  auto real = [&line](const char* letter, double v) {
    line += letter;
    // A finite value's digits are what general() gives, without the copies.
    if (std::isfinite(v)) rt::append_number_digits(line, v);
    else line += general(v);
  };
  auto whole = [&line](const char* letter, int v) {
    char digits[16];
    line += letter;
    line.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
  };
  real("G01 X ", p.x), real(" Y ", p.y), real(" Z ", p.z), whole(" C ", std::abs(p.c));
  real(" I ", p.i), real(" J ", p.j), real(" K ", p.k), whole(" S ", p.s);
  real(" R ", p.r), real(" U ", p.u), whole(" W ", p.w);
  for (char& ch : line)
    if (ch == ',') ch = '.';
  return line;
}

void write_contour_points(const std::vector<ContourPoint>& points) {
  rt::Trap t("cogeori ");
  rt::FileTable& f = rt::files();
  t([&] { f.close(kContourFile); });
  t([&] { f.open_output(kContourFile, kContourDumpPath); });
  t([&] {
    rt::Bytes out;
    for (const auto& p : points)
      if (auto line = contour_point_line(p)) out += *line, out += "\r\n";
    f.print_part(kContourFile, out);
  });
  t([&] { f.close(kContourFile); });
}

double contour_field(const rt::Bytes& line, char letter) {
  const size_t at = line.find(letter);
  if (at == rt::Bytes::npos) return 0.0;
  size_t end = at + 1;
  while (end < line.size() && !(line[end] >= 'A' && line[end] <= 'Z' && line[end] != 'E')) ++end;
  return rt::read_number(rt::decimal_points(line.substr(at + 1, end - at - 1)));
}

ContourPoint parse_contour_line(std::string_view text, uint32_t* letters, bool* holds_g07) {
  // One pass finds where each letter's first field lies (as contour_field
  // would), then the fields are read in the same order as one by one.
  std::array<std::string_view, 26> field{};
  uint32_t named = 0;
  bool inner_e = false;  // an E inside a field, which the walk steps over
  bool second_g = false;  // a G after the first one
  for (size_t at = 0; at < text.size();) {
    const char ch = text[at];
    if (!(ch >= 'A' && ch <= 'Z')) {
      ++at;
      continue;
    }
    size_t end = at + 1;
    for (; end < text.size(); ++end) {
      const char c = text[end];
      if (c >= 'A' && c <= 'Z') {
        if (c != 'E') break;
        inner_e = true;
      }
    }
    const int letter = ch - 'A';
    if (!(named >> letter & 1u)) named |= 1u << letter, field[size_t(letter)] = text.substr(at + 1, end - at - 1);
    else if (ch == 'G') second_g = true;
    // An E is never a field's end, so the text after it belongs to the field
    // before; its own first occurrence still counts.
    at = ch == 'E' ? at + 1 : end;
  }
  if (letters) *letters = named | (inner_e ? 1u << ('E' - 'A') : 0u);
  // The walk stops at every capital but E, so at every G: "G07" lies at the
  // first one when its field starts with 07, and a later one is searched for.
  if (holds_g07)
    *holds_g07 = names_letter(named, 'G') && (field['G' - 'A'].substr(0, 2) == "07" ||
                                              (second_g && text.find("G07") != std::string_view::npos));
  // A letter the line leaves out reads 0, as its empty field would; a line
  // without a comma has none in any field.
  const bool commas = text.find(',') != std::string_view::npos;
  auto value = [&](char letter) {
    if (!(named >> (letter - 'A') & 1u)) return 0.0;
    const std::string_view f = field[size_t(letter - 'A')];
    if (!commas || f.find(',') == std::string_view::npos) return rt::read_number(f);
    return rt::read_number(rt::decimal_points(rt::Bytes(f)));
  };
  ContourPoint p;
  p.x = value('X'), p.y = value('Y'), p.z = value('Z');
  p.c = rt::round_half_even(value('C'));
  p.i = value('I'), p.j = value('J'), p.k = value('K');
  p.s = rt::round_half_even(value('S'));
  p.r = value('R');
  p.u = names_letter(named, 'U') ? value('U') : 1.0;
  p.w = rt::round_half_even(value('W'));
  return p;
}

namespace {
struct KeptPointLines {
  rt::Bytes text;
  std::vector<ReadPointLine> lines;
  bool valid = false;
};
KeptPointLines& kept() {
  static KeptPointLines k;
  return k;
}
}  // namespace

void keep_read_point_lines(rt::Bytes text, std::vector<ReadPointLine> lines) {
  KeptPointLines& k = kept();
  k.text = std::move(text);
  k.lines = std::move(lines);
  k.valid = true;
}

const std::vector<ReadPointLine>* kept_point_lines(std::string_view text) {
  const KeptPointLines& k = kept();
  // The whole text is compared: whoever wrote the file since, the values
  // are used only for the bytes they were read from.
  if (!k.valid || std::string_view(k.text) != text) return nullptr;
  return &k.lines;
}

const std::vector<ReadPointLine>* kept_point_lines_of_file(const std::filesystem::path& path, std::string_view& text) {
  const KeptPointLines& k = kept();
  if (!k.valid) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  // Blocks small enough to stay in the cache while they are compared.
  char block[1 << 16];
  size_t at = 0;
  for (;;) {
    in.read(block, sizeof block);
    const size_t got = size_t(in.gcount());
    if (got == 0) break;
    if (got > k.text.size() - at || std::memcmp(block, k.text.data() + at, got) != 0) return nullptr;
    at += got;
  }
  if (in.bad() || at != k.text.size()) return nullptr;
  text = k.text;
  return &k.lines;
}

uint32_t contour_letters(const rt::Bytes& line) {
  uint32_t letters = 0;
  for (char ch : line)
    if (ch >= 'A' && ch <= 'Z') letters |= 1u << (ch - 'A');
  return letters;
}

namespace {

// The list read last: a job reads the same sampled curve up to three times
// over (extraction, loop extraction, the segment split), and tens of
// thousands of lines of numbers cost far more to read than to compare.
struct ReadList {
  bool held = false;  // nothing is read before the first list
  rt::Bytes text;
  std::vector<ListPoint> points;
  bool ok = false;
  int64_t bad_line = 0;
};

bool read_point_list(std::string_view text, std::vector<ListPoint>& points, int64_t& bad_line) {
  points.clear();
  points.reserve(text.size() / 60);
  int64_t line_number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::string_view line = text.substr(at, end - at);
    ++line_number;
    // A line ends at CR LF, LF or CR.
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    bool blank = true;
    for (char ch : line)
      if (ch != ' ' && ch != '\t' && ch != '\x1a') blank = false;
    if (blank) continue;
    ListPoint p;
    if (!parse_line(line, p)) {
      bad_line = line_number;
      points.clear();
      return false;
    }
    points.push_back(p);
  }
  return true;
}

}  // namespace

bool parse_point_list(std::string_view text, std::vector<ListPoint>& points, int64_t& bad_line) {
  thread_local ReadList last;
  if (!last.held || last.text.size() != text.size() || last.text != text) {
    last.held = true;
    last.text.assign(text);
    last.bad_line = 0;
    last.ok = read_point_list(text, last.points, last.bad_line);
  }
  points = last.points;
  if (!last.ok) bad_line = last.bad_line;
  return last.ok;
}

std::optional<ContourPoint> read_contour_point(const rt::Bytes& line) {
  for (char letter : {'X', 'Y', 'Z'})
    if (line.find(letter) == rt::Bytes::npos) return std::nullopt;
  return parse_contour_line(line);
}

}  // namespace geometry
