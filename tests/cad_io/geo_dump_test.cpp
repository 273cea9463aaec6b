// geo-dump: files read through the menu's readers, printed as JSON lines.

#include <gtest/gtest.h>

#include <sys/wait.h>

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

}  // namespace
