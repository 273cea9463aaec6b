// The ISO reader against the canonical moves of the standalone interpreter
// rs274 (Debian package linuxcnc-uspace) for programs within the dialect the
// reader takes. Without rs274 the stored output of it (fixtures/nc/*.rs274)
// stands in, except where checkers are required; with it, the live output is
// used and must match the stored one.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>

#include "cad_io/nc_read.h"
#include "cad_io/tool_path_write.h"
#include "frame/state.h"
#include "machining/tool_path_records.h"
#include "runtime/files.h"
#include "support/file_bytes.h"
#include "support/peers.h"
#include "support/test_drive.h"

namespace {

using namespace cad_io;
const std::string kDir = std::string(CAD_IO_FIXTURES) + "/nc/";

struct Canon {
  int code;
  std::array<double, 3> xyz;
  std::array<double, 3> centre;
  int plane;
};

std::string run_rs274(const std::string& program) {
  if (std::system("command -v rs274 >/dev/null 2>&1") != 0) return {};
  std::string out;
  // One interpreter at a time: runs side by side (the tests run in parallel)
  // share its memory segment and crash.
  FILE* p = popen(("flock \"${TMPDIR:-/tmp}/ktr-rs274.lock\" rs274 -g '" + program + "' 2>&1").c_str(), "r");
  if (!p) return {};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::vector<Canon> parse(const std::string& text) {
  static const std::regex call(R"((STRAIGHT_TRAVERSE|STRAIGHT_FEED|ARC_FEED|SELECT_PLANE)\(([^)]*)\))");
  std::vector<Canon> out;
  int plane = 17;
  std::array<double, 3> at{};
  for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m) {
    const std::string name = (*m)[1], args = (*m)[2];
    if (name == "SELECT_PLANE") {
      plane = args.find("XZ") != std::string::npos ? 18 : args.find("YZ") != std::string::npos ? 19 : 17;
      continue;
    }
    std::vector<double> v;
    for (size_t p = 0; p < args.size();) {
      size_t e = args.find(',', p);
      if (e == std::string::npos) e = args.size();
      v.push_back(std::stod(args.substr(p, e - p)));
      p = e + 1;
    }
    Canon c{name == "STRAIGHT_TRAVERSE" ? 0 : 1, {}, {}, plane};
    if (name == "ARC_FEED") {
      // first end, second end, first centre, second centre, turn, axis end.
      const int a = plane == 17 ? 0 : plane == 18 ? 2 : 1, b = plane == 17 ? 1 : plane == 18 ? 0 : 2;
      const int n = 3 - a - b;
      c.code = v[4] < 0 ? 2 : 3;
      c.xyz[size_t(a)] = v[0], c.xyz[size_t(b)] = v[1], c.xyz[size_t(n)] = v[5];
      c.centre[size_t(a)] = v[2], c.centre[size_t(b)] = v[3];
    } else {
      c.xyz = {v[0], v[1], v[2]};
    }
    at = c.xyz;
    out.push_back(c);
  }
  return out;
}

class Rs274 : public ::testing::TestWithParam<const char*> {};

TEST_P(Rs274, ReaderMovesAgreeWithTheInterpreter) {
  const std::string program = kDir + GetParam() + ".ngc";
  const std::string stored = file_bytes(kDir + GetParam() + ".rs274");
  const std::string live = run_rs274(program);
  KTR_NEED_PEER(!live.empty() || !testing_support::peers_required(), "rs274 (linuxcnc-uspace)");
  const std::vector<Canon> expected = parse(live.empty() ? stored : live);
  if (!live.empty()) {
    const auto kept = parse(stored);
    ASSERT_EQ(kept.size(), expected.size()) << "the stored rs274 output is out of date:\n" << live;
  }
  LineReader in(program);
  const NcProgram p = read_iso(in, {});
  std::vector<const NcMove*> moves;
  for (const auto& m : p.moves)
    if (m.code >= 0) moves.push_back(&m);
  ASSERT_EQ(moves.size(), expected.size());
  for (size_t i = 0; i < moves.size(); ++i) {
    SCOPED_TRACE("move " + std::to_string(i + 1) + " of " + GetParam());
    const NcMove& m = *moves[i];
    const Canon& c = expected[i];
    EXPECT_EQ(m.code, c.code);
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(m.xyz[k], c.xyz[k], 1e-6);
    if (c.code >= 2) {
      EXPECT_EQ(m.plane, c.plane);
      const int a = c.plane == 17 ? 0 : c.plane == 18 ? 2 : 1, b = c.plane == 17 ? 1 : c.plane == 18 ? 0 : 2;
      EXPECT_NEAR(m.centre[size_t(a)], c.centre[size_t(a)], 1e-6);
      EXPECT_NEAR(m.centre[size_t(b)], c.centre[size_t(b)], 1e-6);
    }
  }
}

// The arcs of a program through the tool-path writer: the points written to
// reg44.dat for each arc lie on the circle the interpreter traces (as far as
// 4-byte reals go), the last one on its end point, and there are as many as
// the tracing's rule gives for a chord tolerance of 0.005 (the start is the
// record before; an arc whose ends coincide is left out).
TEST_P(Rs274, ArcPointsOfTheToolPathLieOnTheInterpretersCircles) {
  const std::string program = kDir + GetParam() + ".ngc";
  const std::string live = run_rs274(program);
  KTR_NEED_PEER(!live.empty() || !testing_support::peers_required(), "rs274 (linuxcnc-uspace)");
  const std::vector<Canon> canon = parse(live.empty() ? file_bytes(kDir + GetParam() + ".rs274") : live);
  testing_support::TestDrive drive;
  frame::state() = {};
  LineReader in(program);
  const NcProgram p = read_iso(in, {});
  append_tool_path(p, {});
  const int written = frame::state().int_settings[frame::kToolPathRecordCount];
  rt::files().open_random(90, machining::kToolPathPointsFile, machining::kToolPathSlot);
  auto record = [&](int r) { return machining::tool_path_point_layout.decode(rt::files().get(90, r)); };

  constexpr double kPi = 3.14159265358979323846;
  int r = 1, arcs = 0;
  std::array<double, 3> at{};
  size_t c = 0;
  for (const NcMove& m : p.moves) {
    if (m.code < 2) {  // a text or a straight move: one record
      r += 1;
      if (m.code >= 0) at = canon[c++].xyz;
      continue;
    }
    const Canon& arc = canon[c++];
    ASSERT_GE(arc.code, 2);
    SCOPED_TRACE("arc " + std::to_string(++arcs) + " of " + GetParam());
    const int a = arc.plane == 17 ? 0 : arc.plane == 18 ? 2 : 1, b = arc.plane == 17 ? 1 : arc.plane == 18 ? 0 : 2;
    const double ca = arc.centre[size_t(a)], cb = arc.centre[size_t(b)];
    const double radius = std::hypot(arc.xyz[size_t(a)] - ca, arc.xyz[size_t(b)] - cb);
    // The rule: chords within 0.005 of the circle, at least 3 points.
    int n = 0;
    if (std::fabs(at[size_t(a)] - arc.xyz[size_t(a)]) >= 0.005 || std::fabs(at[size_t(b)] - arc.xyz[size_t(b)]) >= 0.005) {
      const double a0 = std::atan2(at[size_t(b)] - cb, at[size_t(a)] - ca);
      const double a1 = std::atan2(arc.xyz[size_t(b)] - cb, arc.xyz[size_t(a)] - ca);
      double sweep = arc.code == 3 ? a1 - a0 : a0 - a1;
      while (sweep <= 0) sweep += 2 * kPi;
      const double step = std::atan(std::sqrt(2 * radius * 0.005) / (radius - 0.005));
      n = radius - 0.005 < 0.01 ? 3 : std::max(3, int(std::nearbyint(sweep / step + 1)));
    }
    const double tolerance = 1e-6 + 3e-7 * (std::fabs(ca) + std::fabs(cb) + radius);
    for (int k = 1; k < n; ++k, ++r) {
      const auto q = record(r);
      const std::array<double, 3> xyz{q.x, q.y, q.z};
      EXPECT_NEAR(std::hypot(xyz[size_t(a)] - ca, xyz[size_t(b)] - cb), radius, tolerance) << "record " << r;
      if (k == n - 1) {
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], arc.xyz[i], tolerance) << "record " << r << " axis " << i;
      }
    }
    at = arc.xyz;
  }
  EXPECT_EQ(r - 1, written);
  rt::files().close(90);
}

INSTANTIATE_TEST_SUITE_P(Programs, Rs274, ::testing::Values("basic", "planes", "words", "arcs", "incremental"));

}  // namespace
