// geo-dump: files read through the menu's readers, printed as JSON lines.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <QTemporaryDir>

#include "iges_compose.h"

namespace {

struct DumpRun {
  int status = 0;  // as wait() gives it
  std::vector<std::string> lines;
  std::string err;
  // The exit code, -1 when the tool did not exit by itself (a crash).
  int exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

DumpRun dump(const std::string& args) {
  DumpRun r;
  QTemporaryDir dir;
  const std::string err = dir.filePath("stderr").toStdString();
  FILE* p = popen((std::string(GEO_DUMP) + " " + args + " 2>" + err).c_str(), "r");
  char buf[1 << 16];
  while (fgets(buf, sizeof buf, p)) r.lines.emplace_back(buf);
  r.status = pclose(p);
  std::ostringstream text;
  text << std::ifstream(err).rdbuf();
  r.err = text.str();
  return r;
}

std::map<std::string, int> kinds(const DumpRun& r) {
  std::map<std::string, int> k;
  for (const auto& l : r.lines) {
    const size_t a = l.find("\"kind\":\"") + 8;
    ++k[l.substr(a, l.find('"', a) - a)];
  }
  return k;
}

const std::string kFixtures = CAD_IO_FIXTURES;

TEST(GeoDump, VdaFileByContent) {
  const DumpRun r = dump(kFixtures + "/vda/bracket.vda");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(kinds(r), (std::map<std::string, int>{{"curve", 5}, {"face", 1}, {"point", 3}, {"surface", 1}}));
  // The hole of radius 10: length 2 pi r to the accuracy of the cubic pieces,
  // and its points at fractions of length a tenth of the way round.
  const std::string& hole = r.lines.at(2);
  EXPECT_NE(hole.find("\"name\":\"HOLE1\""), std::string::npos);
  const double len = std::stod(hole.substr(hole.find("\"length\":") + 9));
  EXPECT_NEAR(len, 2 * M_PI * 10, 0.01);
}

// IGES files written by OpenCASCADE, found by content and read through the
// file menu's IGES entry: a degree-1 B-spline whose points at eleven equal
// parameter steps are OpenCASCADE's own, and a point.
TEST(GeoDump, IgesFilesByContent) {
  const DumpRun curve = dump(kFixtures + "/occ/b1.igs");
  EXPECT_EQ(curve.status, 0);
  ASSERT_EQ(kinds(curve), (std::map<std::string, int>{{"curve", 1}}));
  const std::string& l = curve.lines.at(0);
  EXPECT_NE(l.find("\"at_parameter\":[[0,0,0],[0.75,0.25,0],[1.5,0.5,0]"), std::string::npos) << l;
  const DumpRun point = dump("--iges " + kFixtures + "/occ/point.igs");
  EXPECT_EQ(point.status, 0);
  ASSERT_EQ(kinds(point), (std::map<std::string, int>{{"point", 1}}));
  EXPECT_NE(point.lines.at(0).find("\"xyz\":[1,2,3]"), std::string::npos) << point.lines.at(0);
}

TEST(GeoDump, NcProgramsAndRefusals) {
  QTemporaryDir dir;
  const std::string nc = dir.filePath("part.nc").toStdString(), tnc = dir.filePath("part.txt").toStdString(),
                    bad = dir.filePath("bad.vda").toStdString();
  std::ofstream(nc) << "G0 X0 Y0 Z5\nG1 Z-1 F100\nG2 X10 Y0 I5 J0\nM30\n";
  std::ofstream(tnc) << "0 BEGIN PGM P MM\n1 L X+0 Y+0 FMAX\n2 L X+5 F100\n3 END PGM P MM\n";
  std::ofstream(bad) << "C1 = CURVE / 1, 0., 1., 2, 0., 1., 0., 0., 0., 0.\n" << std::string(100, 'X') << "\n";
  const DumpRun iso = dump(nc);
  EXPECT_EQ(iso.status, 0);
  EXPECT_EQ(kinds(iso), (std::map<std::string, int>{{"path", 3}, {"text", 1}}));
  EXPECT_NE(iso.lines.at(2).find("\"code\":2,\"xyz\":[10,0,-1],\"ijk\":[5,0,0]"), std::string::npos) << iso.lines[2];
  const DumpRun t = dump(tnc);
  EXPECT_EQ(kinds(t), (std::map<std::string, int>{{"path", 2}}));
  EXPECT_NE(t.lines.at(0).find("\"rapid\":true"), std::string::npos);
  // A refusal ends the tool with status 1 and the reader's message, not a crash.
  const DumpRun refused = dump("--vda " + bad);
  EXPECT_EQ(refused.exit_code(), 1) << refused.status;
  EXPECT_NE(refused.err.find("80"), std::string::npos) << refused.err;
  EXPECT_TRUE(refused.lines.empty());
  // A program of the other dialect is refused the same way.
  for (const std::string& wrong : {"--iso " + tnc, "--tnc " + nc}) {
    const DumpRun r = dump(wrong);
    EXPECT_EQ(r.exit_code(), 1) << wrong << " " << r.status;
    EXPECT_FALSE(r.err.empty()) << wrong;
  }
  const DumpRun missing = dump("--vda " + dir.filePath("missing.vda").toStdString());
  EXPECT_EQ(missing.exit_code(), 1) << missing.status;
  EXPECT_NE(missing.err.find("missing.vda"), std::string::npos) << missing.err;
}

// A composite curve whose only member, a degenerate arc, is dropped leaves a
// curve of no segment (or nothing): the dump prints it and ends by itself.
TEST(GeoDump, CurveWithoutSegmentsEndsCleanly) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("empty.igs").toStdString();
  std::ofstream(file, std::ios::binary) << iges_compose({{100, "0.,0.,0.,0.,0.,0.,0."}, {102, "1,1"}});
  const DumpRun r = dump(file);
  EXPECT_EQ(r.exit_code(), 0) << r.status << r.err;
  for (const std::string& l : r.lines)
    if (l.find("\"kind\":\"curve\"") != std::string::npos) {
      EXPECT_NE(l.find("\"segments\":[]"), std::string::npos) << l;
      EXPECT_NE(l.find("\"at_length\":[]"), std::string::npos) << l;
    }
}

// A Bezier curve of degree 29 with one control point moved, whose length
// no rounding lets agree to the last digit: the dump measures it and ends
// at once, as the program reads it.
TEST(GeoDump, AHighDegreeCurveIsMeasuredAtOnce) {
  QTemporaryDir dir;
  // The same curve with all its points on a line, timed beside it: the
  // start and end of the program are the same in both.
  double seconds[2] = {0, 0};
  DumpRun r;
  for (int moved = 0; moved <= 1; ++moved) {
    const std::string file = dir.filePath("degree29.igs").toStdString();
    std::string params = "29,29,0,0,1,0,";
    for (int k = 0; k < 60; ++k) params += k < 30 ? "0," : "1,";
    for (int k = 0; k < 30; ++k) params += "1,";
    for (int k = 0; k < 30; ++k) params += std::to_string(k) + (moved && k == 15 ? ",5," : ",0,") + "0,";
    params += "0,1,0,0,1";
    std::ofstream(file, std::ios::binary) << iges_compose({{126, params}});
    const auto start = std::chrono::steady_clock::now();
    r = dump(file);
    seconds[moved] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  EXPECT_LT(seconds[1] - seconds[0], 3.0) << seconds[1] << " against " << seconds[0];
  EXPECT_EQ(r.exit_code(), 0) << r.status << r.err;
  ASSERT_EQ(kinds(r), (std::map<std::string, int>{{"curve", 1}})) << r.err;
  const std::string& l = r.lines.at(0);
  EXPECT_NE(l.find("\"at_length\":[[0,0,0]"), std::string::npos) << l;
  const double len = std::stod(l.substr(l.find("\"length\":") + 9));
  EXPECT_GT(len, 29);        // longer than the chord
  EXPECT_LT(len, 29 + 10);   // shorter than the control polygon
}

// A header announcing more text than it holds: the curves and the point
// after it are dumped, and the header's message goes to stderr.
TEST(GeoDump, AHeaderCountTooHighLosesNothing) {
  const DumpRun r = dump(kFixtures + "/vda/header_count.vda");
  EXPECT_EQ(r.exit_code(), 0) << r.status << r.err;
  EXPECT_EQ(kinds(r), (std::map<std::string, int>{{"curve", 2}, {"point", 1}}));
  EXPECT_NE(r.err.find("TEST"), std::string::npos) << r.err;
}

}  // namespace
