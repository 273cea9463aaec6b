// The NC program readers without the program: ISO and TNC lines into moves,
// arcs into points, ISO runs into VDA-FS curves, and line-end repair.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

#include <QTemporaryDir>

#include "cad_io/iso_to_vda.h"
#include "cad_io/line_ends.h"
#include "cad_io/nc_read.h"
#include "support/file_bytes.h"

namespace {

using namespace cad_io;

NcProgram iso(const std::string& text, NcOptions o = {}) {
  LineReader in = LineReader::from_text(text);
  return read_iso(in, o);
}
NcProgram tnc(const std::string& text) {
  LineReader in = LineReader::from_text(text);
  return read_tnc(in, {});
}
// The messages of a read, each with its line, in order.
void expect_messages(const NcProgram& p, const std::vector<NcMessage>& expected) {
  ASSERT_EQ(p.messages.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(p.messages[i].text, expected[i].text);
    EXPECT_EQ(p.messages[i].line, expected[i].line);
  }
}
std::vector<int> codes(const NcProgram& p) {
  std::vector<int> c;
  for (const auto& m : p.moves) c.push_back(m.code);
  return c;
}

TEST(IsoReader, FeedRunsEndAtRapidsAndModalMotionHolds) {
  const auto p = iso("G0 X0 Y0\nG1 Z-1\nX10\nG0 Z5\nX20\nG1 Z-1\nX30\n");
  EXPECT_EQ(codes(p), (std::vector<int>{0, 1, 1, 0, 0, 1, 1}));
  std::vector<size_t> ends;
  for (size_t i = 0; i < p.moves.size(); ++i)
    if (p.moves[i].ends_element) ends.push_back(i + 1);
  EXPECT_EQ(ends, std::vector<size_t>{4});  // the second element ends with the file
  EXPECT_EQ(p.moves[4].xyz, (std::array<double, 3>{20, 0, 5}));
}

TEST(IsoReader, WordsCommentsAndEveryGWord) {
  struct Case {
    const char* line;
    int code;
    std::array<double, 3> xyz;
  } cases[] = {
      {"N10 G01 X10,5 Y-3 (MAX DEPTH X99)", 1, {10.5, -3, 0}},
      {"G1 X5 D2", 1, {5, 0, 0}},
      {"G90 G0 X7", 0, {7, 0, 0}},
      {"G1X1.5Y2Z-3F100", 1, {1.5, 2, -3}},
      {"g1 x2 ; y9", 1, {2, 0, 0}},
      {"G1 X1E2", 1, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto p = iso(c.line);
    SCOPED_TRACE(c.line);
    ASSERT_EQ(p.moves.size(), 1u);
    EXPECT_EQ(p.moves[0].code, c.code);
    EXPECT_EQ(p.moves[0].xyz, c.xyz);
  }
  const auto text = iso("T1 M6\n(only a comment X5)\nOFFSET: 0.25\n(OFFSET: 9)\nDIAMETER: 10\n");
  EXPECT_EQ(codes(text), (std::vector<int>{-1, -1, -1, -1, -1}));
  EXPECT_EQ(text.text(text.moves[0]), "T1 M6");
  EXPECT_EQ(text.offset, 0.25);
  EXPECT_EQ(text.tool_radius, 5);
}

TEST(IsoReader, ArcsInEveryPlaneWithHelixAndFullCircles) {
  const auto p = iso(
      "G0 X10 Y0 Z0\nG3 X10 Y0 Z-2 I0 J0\nG18 G2 X0 Z8 I0 K-2\nG19 G3 Y15 Z-7 J0 K-7\n"
      "G17 G0 X10 Y0 Z0\nG3 X0 Y-10 Z-3 I0 J0\n");
  ASSERT_EQ(codes(p), (std::vector<int>{0, 3, 2, 3, 0, 3}));
  EXPECT_EQ(p.moves[2].plane, 18);
  std::vector<geometry::Vec3> pts;
  // A whole turn (the ends coincide in the plane) gives no point.
  arc_move_points(vec3(p.moves[0].xyz), p.moves[1], {}, pts);
  EXPECT_TRUE(pts.empty());
  // Three quarters counterclockwise, going down 3 as a helix.
  arc_move_points(vec3(p.moves[4].xyz), p.moves[5], {}, pts);
  ASSERT_GT(pts.size(), 100u);
  for (const auto& q : pts) EXPECT_NEAR(std::hypot(q[1], q[2]), 10, 1e-9);
  // The top of the circle, a quarter round, is a third of the way down.
  const auto& quarter = *std::max_element(pts.begin(), pts.end(), [](auto& p, auto& q) { return p[2] < q[2]; });
  EXPECT_NEAR(quarter[1], 0, 0.16);  // half a chord
  EXPECT_NEAR(quarter[3], -1, 0.02);
  EXPECT_NEAR(pts.back()[1], 0, 1e-6);
  EXPECT_NEAR(pts.back()[2], -10, 1e-6);
  EXPECT_EQ(pts.back()[3], -3);
  // G18 clockwise seen from +Y: a quarter from (10, 0, -2) about (0, 0, -2)
  // up to (0, 0, 8).
  pts.clear();
  arc_move_points(vec3(p.moves[1].xyz), p.moves[2], {}, pts);
  const auto& q = pts[pts.size() / 2];
  EXPECT_NEAR(q[1], 7.0711, 1e-3);
  EXPECT_NEAR(q[3], 5.0711, 1e-3);
}

// An arc of so large a radius that it would take more points than any arc
// is given is traced with that many, and the reader says so with its line.
TEST(IsoReader, ArcsOfHugeRadiusAreCappedAndSaid) {
  const auto p = iso("G0 X1000000 Y0\nG3 X-1000000 Y0 I0 J0\nG3 X0 Y-1000000 I0 J0\nG1 X0 Y0\n");
  ASSERT_EQ(p.messages.size(), 1u);  // the quarter still fits
  EXPECT_EQ(p.messages[0].text, kNcArcCapped);
  EXPECT_EQ(p.messages[0].line, 2);
  std::vector<geometry::Vec3> pts;
  const auto plan = arc_move_points(vec3(p.moves[0].xyz), p.moves[1], {}, pts);
  EXPECT_TRUE(plan.capped);
  ASSERT_EQ(pts.size(), size_t(machining::kMaxArcPoints));
  EXPECT_NEAR(pts[pts.size() / 2][2], 1e6, 1);  // half way round, the top
}

TEST(TncReader, WordsFeedsCentresAndArcs) {
  const auto p = tnc(
      "0 BEGIN PGM P1 MM\n"
      "1 L Z+100 R0 F9999\n"
      "2 L X+0 Y+0 F9999 M3\n"
      "3 L Z-2 F500\n"
      "4 L X+10 FMAX\n"
      "5 CC X+10 Y+10\n"
      "6 C X+20 Y+10 DR+\n"
      "7 CR X+30 Y+0 R+10 DR-\n"
      "8 LN X+5 Y+5 Z-1 NX+0 NY+0 NZ+1 F100\n"
      "9 L X+1 M30\n"
      "10 END PGM P1 MM\n");
  EXPECT_EQ(codes(p), (std::vector<int>{0, 1, 0, 3, 2, 1, 1}));
  EXPECT_EQ(p.moves[3].centre[0], 10);
  EXPECT_EQ(p.moves[3].centre[1], 10);
  EXPECT_NEAR(p.moves[4].centre[0], 20, 1e-12);  // the short way clockwise from (20,10) to (30,0)
  EXPECT_NEAR(p.moves[4].centre[1], 0, 1e-12);
  EXPECT_EQ(p.moves[5].xyz, (std::array<double, 3>{5, 5, -1}));
  EXPECT_EQ(p.moves[6].xyz[0], 1);
  EXPECT_TRUE(p.moves.back().ends_element);
  EXPECT_TRUE(looks_like_tnc("0 BEGIN PGM P1 MM\n1 L X+0\n"));
  EXPECT_FALSE(looks_like_tnc("G0 X0 Y0\nG1 Z-1\n"));
}

TEST(IsoToVda, RunsSplitAtRapidsAndAtTenThousandPoints) {
  const auto four = iso_runs(iso("G0 X0 Y0 Z5\nG1 Z-1\nX10\nY10\nG0 Z5\n"));
  ASSERT_EQ(four.size(), 1u);
  EXPECT_EQ(four[0], (std::vector<std::array<double, 3>>{{0, 0, -1}, {10, 0, -1}, {10, 10, -1}, {10, 10, 5}}));
  std::string big = "G1 X0\n";
  for (int i = 1; i < 25000; ++i) big += "X" + std::to_string(i) + "\n";
  const auto runs = iso_runs(iso(big));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].size(), 10000u);
  EXPECT_EQ(runs[1].size(), 10000u);
  EXPECT_EQ(runs[2].size(), 5002u);
  EXPECT_EQ(runs[1].front(), runs[0].back());
  EXPECT_TRUE(iso_runs(iso("G1 X1\nX2\nG0 X5\n")).size() == 1);
  const std::string vda = polylines_as_vda(four, {});
  EXPECT_NE(vda.find("CRV1 = CURVE/3,0.,1.,2.,3.,"), std::string::npos);
  EXPECT_NE(vda.find("ENDSET"), std::string::npos);
}

TEST(LineEnds, LfFilesAreCopiedWithCrLfLosingNothing) {
  QTemporaryDir dir;
  const std::filesystem::path in = dir.filePath("in.iso").toStdString(), out = dir.filePath("out.iso").toStdString();
  const std::string lines[3] = {"   G0 X0 Y0" + std::string(29, ' '), "G1 Z-1", std::string(500, 'X')};
  {
    std::ofstream f(in, std::ios::binary);
    f << lines[0] << "\n" << lines[1] << "\n" << lines[2];
  }
  EXPECT_TRUE(lf_line_ends(in));
  ASSERT_TRUE(copy_with_crlf(in, out));
  EXPECT_EQ(file_bytes(out), lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n");
  EXPECT_FALSE(lf_line_ends(out));
}

TEST(LineReader, EveryLineEndAndChunkBoundary) {
  QTemporaryDir dir;
  const std::filesystem::path f = dir.filePath("big.txt").toStdString();
  // A CR LF split across the reader's 1 MB chunks, and a last line without an end.
  std::string text(size_t(1) << 20, 'a');
  text[text.size() - 1] = '\r';
  text += "\nb\rc\n\nd";
  {
    std::ofstream o(f, std::ios::binary);
    o << text;
  }
  LineReader in(f);
  std::vector<size_t> sizes;
  std::string_view l;
  std::string last;
  while (in.next(l)) {
    sizes.push_back(l.size());
    last = l;
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{(size_t(1) << 20) - 1, 1, 1, 0, 1}));
  EXPECT_EQ(last, "d");
  EXPECT_EQ(in.consumed(), int64_t(text.size()));

  // Lines of every length across several chunks, each one different, and a
  // last one shorter than what the chunk before it left behind: every line
  // comes back as written, nothing of an earlier chunk after the end.
  std::vector<std::string> lines;
  std::string many;
  for (int k = 0; many.size() < (size_t(7) << 19); ++k) {
    lines.push_back(std::string(size_t(k * 7919 % 3001), char('A' + k % 26)) + std::to_string(k));
    many += lines.back() + (k % 3 == 0 ? "\r\n" : "\n");
  }
  lines.push_back("z");
  many += "z";
  {
    std::ofstream o(f, std::ios::binary | std::ios::trunc);
    o << many;
  }
  LineReader again(f);
  size_t k = 0;
  while (again.next(l)) {
    ASSERT_LT(k, lines.size());
    ASSERT_EQ(l, lines[k]) << "line " << k + 1;
    ++k;
  }
  EXPECT_EQ(k, lines.size());
  EXPECT_EQ(again.consumed(), int64_t(many.size()));
}

// The chunks after the first are read ahead: a reader moved while its next
// chunk is on the way reads on from where it was, every line as written,
// and one dropped halfway leaves nothing reading behind it.
TEST(LineReader, AReaderMovedOrDroppedWhileItReadsAheadKeepsEveryLine) {
  QTemporaryDir dir;
  const std::filesystem::path f = dir.filePath("numbered.txt").toStdString();
  std::string text;
  int count = 0;
  while (text.size() < (size_t(7) << 19)) text += "line " + std::to_string(++count) + "\r\n";
  {
    std::ofstream o(f, std::ios::binary);
    o << text;
  }
  std::string_view l;
  {
    LineReader dropped(f);
    ASSERT_TRUE(dropped.next(l));
  }
  LineReader first(f);
  int k = 0;
  while (first.consumed() < int64_t(1) << 20 && first.next(l)) ASSERT_EQ(l, "line " + std::to_string(++k));
  LineReader moved(std::move(first));
  while (moved.next(l)) ASSERT_EQ(l, "line " + std::to_string(++k));
  EXPECT_EQ(k, count);
  EXPECT_EQ(moved.consumed(), int64_t(text.size()));
}

// Each reader sorts its lines: program lines of its dialect, lines that
// carry nothing, and lines that are no program line. A file is a program
// when some line is one and the others do not outweigh them.
TEST(NcReaders, FilesThatAreNoProgramOfTheDialectAreToldApart) {
  std::string noise(20000, '\0');
  std::mt19937 random(20);
  for (char& c : noise) c = char(random());
  struct Case {
    const char* what;
    bool tnc;
    std::string text;
    bool program, empty;
    int64_t first;  // first line that is no program line; -1: any
  } cases[] = {
      {"ISO program", false, "%\nO1000 (PART)\nN10 G0 X0 Y0\n/N20 G1 X10 F100\nM30\n%\n", true, false, 1},
      {"ISO with labels and header lines", false, "DIAMETER: 10\nBEGIN PGM X\nG1 X5\n", true, false, 1},
      {"ISO with one stray line", false, "G0 X0\nsee the drawing\nG1 X5\n", true, false, 2},
      {"empty", false, "", false, true, 0},
      {"blank lines", false, "\n \t\n\n", false, true, 0},
      {"comments only", false, "(nothing)\n; to do\n", false, false, 1},
      {"text", false, "The 3 programs\nare in the other folder.\nG1 X5\n", false, false, 1},
      {"random bytes as ISO", false, noise, false, false, -1},
      {"TNC as ISO", false, "0 BEGIN PGM P MM\n1 L X+5 Y+5 R0 FMAX\n2 L X+9\n", false, false, 1},
      {"TNC program", true, "0 BEGIN PGM P MM\n1 BLK FORM 0.1 Z X+0\n2 * - rough\n3 L X+5 Y+5 FMAX\n4 CC X+0 Y+0\n", true,
       false, 3},
      {"random bytes as TNC", true, noise, false, false, -1},
      {"ISO as TNC", true, "G0 X0 Y0\nG1 X10\n", false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NcProgram p = c.tnc ? tnc(c.text) : iso(c.text);
    EXPECT_EQ(is_program(p), c.program);
    EXPECT_EQ(p.empty(), c.empty);
    if (c.first >= 0) EXPECT_EQ(p.first_not_program, c.first);
    else EXPECT_GT(p.first_not_program, 0);
  }
}

// An arc whose ends are not equally far from its centre, beyond the reader's
// tolerance, and a TNC centre that cannot be read are reported by line; the
// moves are read all the same.
TEST(NcReaders, ArcsOffTheirCentreAndUnreadableCentresAreReportedByLine) {
  struct Case {
    const char* what;
    bool tnc;
    const char* text;
    std::vector<NcMessage> messages;
  } cases[] = {
      {"arc on its circle", false, "G0 X10 Y0\nG2 X0 Y10 I0 J0\n", {}},
      {"within 0.005", false, "G0 X10 Y0\nG3 X0 Y10.004 I0 J0\n", {}},
      {"within a thousandth of a large radius", false, "G0 X1000 Y0\nG3 X0 Y1000.5 I0 J0\n", {}},
      {"two off the circle", false, "G0 X10 Y0\nG2 X0 Y12 I0 J0\nG1 X5\n", {{kNcArcCentreOff, 2}}},
      {"off in the ZX plane", false, "G0 X10 Z0\nG18 G2 X0 Z11 I0 K0\n", {{kNcArcCentreOff, 2}}},
      {"readable centre", true, "1 L X+10 Y+0 F100\n2 CC X+0 Y+0\n3 C X+0 Y+10 DR+\n", {}},
      {"unreadable centre", true, "1 L X+10 Y+0 F100\n2 CC X+0 Y+O\n3 CC IX+ IY+1\n",
       {{kNcCentreUnreadable, 2}, {kNcCentreUnreadable, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NcProgram p = c.tnc ? tnc(c.text) : iso(c.text);
    expect_messages(p, c.messages);
    EXPECT_TRUE(is_program(p));
  }
}

// A coordinate that is no number refuses its block, and an arc about a
// refused centre is refused with it: neither is stored, each is told by its
// line, and the path goes on from the last point it knows.
TEST(NcReaders, BlocksWithCoordinatesThatAreNoNumbersAreRefusedByLine) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<NcMessage> messages;
    std::vector<int> codes;
    bool tnc = true;
  } cases[] = {
      {"arc after a centre out of reach", "1 L X+10 Y+0 F100\n2 CC X+1e300 Y+1e300\n3 C X+0 Y+10 DR+\n4 L X+5\n",
       {{kNcCentreUnreadable, 2}, {kNcArcCentreRefused, 3}}, {1, 1}},
      {"a good centre ends the refusal", "1 L X+10 Y+0 F100\n2 CC X+NAN Y+0\n3 C X+0 Y+10 DR+\n4 CC X+0 Y+0\n"
       "5 C X+10 Y+0 DR-\n",
       {{kNcCentreUnreadable, 2}, {kNcArcCentreRefused, 3}}, {1, 2}},
      {"line to no value", "1 L X+10 Y+0 F100\n2 L X+1e999 Y-NaN\n3 L IX+Q1\n4 L X+2 Y+1\n",
       {{kNcCoordinateRefused, 2}, {kNcCoordinateRefused, 3}}, {1, 1}},
      {"a coordinate past a 4-byte real", "1 L X+10 Y+0 F100\n2 L X+1000000000000000000000000000000000000000\n"
       "3 L X+2 Y+1\n",
       {{kNcCoordinateRefused, 2}}, {1, 1}},
      {"ISO: a number with an exponent that is no value", "G1 X10 Y0 F100\nG1 X1E999\nY-2e+400 X1\nX2 Y1\n",
       {{kNcCoordinateRefused, 2}, {kNcCoordinateRefused, 3}}, {1, 1}, false},
      {"ISO: too many digits, past a 4-byte real",
       "G1 X10 Y0 F100\nX10000000000000000000000000000000000000000000000000000000000000000000000\nY1000000000000000000000000000000000000000\nX2 Y1\n",
       {{kNcCoordinateRefused, 2}, {kNcCoordinateRefused, 3}}, {1, 1}, false},
      {"ISO: an arc about a centre that is no value", "G1 X10 Y0 F100\nG2 X0 Y10 I1E400 J0\nG1 X2 Y1\n",
       {{kNcCoordinateRefused, 2}}, {1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NcProgram p = c.tnc ? tnc(c.text) : iso(c.text);
    expect_messages(p, c.messages);
    EXPECT_EQ(codes(p), c.codes);
    for (const NcMove& m : p.moves) {
      EXPECT_TRUE(p.text(m).empty()) << p.text(m);
      for (double v : m.xyz) EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= 10);
    }
  }
}

}  // namespace
