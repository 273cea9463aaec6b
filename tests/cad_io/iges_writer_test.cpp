// The IGES writer: its sections and columns, degree raising, the split at
// gaps and corners, and what readers make of the file: our own import and,
// where it is installed, OpenCASCADE's.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cad_io/iges_convert.h"
#include "cad_io/iges_preread.h"
#include "cad_io/iges_writer.h"
#include "iges_compose.h"
#include "support/draw_check.h"
#include "support/peers.h"

using namespace cad_io;
using P3 = std::array<double, 3>;

namespace {

// Splits at each newline and drops a trailing carriage return, so the column checks see the same
// 80 characters with either line ending. A final newline adds no empty entry.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

IgesWriterTexts texts() { return {"Workbench output", "", "out.igs", "20261217.120000"}; }

using testing_support::distance_to;
P3 bezier(const SegmentPoles& p, double t) { return testing_support::bezier_point(p, t); }
double point_gap(const P3& a, const P3& b) { return testing_support::point_distance(a, b); }

// Test curves: a smooth chain of arc-like pieces, a chain with a corner, one
// with a gap, a polyline, and segments of mixed orders raised to one.
std::vector<std::vector<SegmentPoles>> sample_curves() {
  std::vector<std::vector<SegmentPoles>> c;
  const double k = 0.5522847498;
  // The pieces leave and enter the joint (0,10,0) along (-5.52,0,0) and (-2.76,0,0): same
  // direction, different length. The entity test counts this as smooth, so direction decides there
  // and speed does not.
  c.push_back({{{10, 0, 0}, {10, 10 * k, 0}, {10 * k, 10, 0}, {0, 10, 0}},
               {{0, 10, 0}, {-5 * k, 10, 0}, {-5, 10 - 5 * k + 5, 0}, {-5, 5 + 5 - 5, 0}}});
  // At (4,0,0) the end direction is (1,-2,-1) and the next start direction (1,-2,0). They differ
  // in z alone, which must be enough for a corner.
  c.push_back({{{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}}, {{4, 0, 0}, {5, -2, 0}, {6, 0, 0}, {7, 1, 1}}});
  // Both pieces run along (1,1,1), so only the jump from (1,1,1) to (2,2,2) can separate them.
  c.push_back({{{0, 0, 0}, {1, 1, 1}}, {{2, 2, 2}, {3, 3, 3}}});
  // Three segments but one corner, at (1,0,5). The last two are collinear and stay together, which
  // gives two entities.
  c.push_back({{{0, 0, 5}, {1, 0, 5}}, {{1, 0, 5}, {1, 1, 5}}, {{1, 1, 5}, {1, 2, 5}}});
  // The inputs are power coefficients, constant term first, not poles. The first piece is (t, t*t,
  // 0) and ends at (1,1,0) with direction (1,2,0); the second starts there along (0,1,0). The
  // second ends at (1.1,2,1) along (0.3,1,2) and the third leaves along (1,1,1). So the ends meet,
  // both joints are corners, and three entities result.
  std::vector<SegmentPoles> mixed;
  mixed.push_back(sube_clase_a_n({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 6));
  mixed.push_back(sube_clase_a_n({{1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0.1, 0, 0}}, 6));
  mixed.push_back(sube_clase_a_n({{1.1, 2, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0.5, 0.5, 0.5}}, 6));
  c.push_back(mixed);
  return c;
}

}  // namespace

TEST(IgesWriter, DegreeRaisingKeepsTheShape) {
  // A straight segment of order 2 raised to 4: P1, (2P1+P2)/3, (P1+2P2)/3, P2.
  const SegmentPoles p = sube_clase_a_n({{1, 2, 3}, {3, 0, -3}}, 4);  // P1 (1,2,3), P2 (4,2,0)
  ASSERT_EQ(p.size(), 4u);
  const P3 expected[4] = {{1, 2, 3}, {2, 2, 2}, {3, 2, 1}, {4, 2, 0}};
  for (int i = 0; i < 4; ++i) EXPECT_LT(point_gap(p[size_t(i)], expected[i]), 1e-14);
  // An order equal to the target gives the converted poles themselves.
  const SegmentPoles q = sube_clase_a_n({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0, 0, 1}}, 4);
  // The coefficients describe (3t, 3t², t³), whose poles are (0,0,0), (1,0,0), (2,1,0) and
  // (3,3,1). Evaluating those poles must reproduce the polynomial.
  for (double t : {0.0, 0.3, 1.0}) {
    const P3 v = bezier(q, t);
    EXPECT_NEAR(v[0], 3 * t, 1e-14);
    EXPECT_NEAR(v[1], 3 * t * t, 1e-14);
    EXPECT_NEAR(v[2], t * t * t, 1e-14);
  }
}

TEST(IgesWriter, SectionsColumnsAndTerminateRecord) {
  IgesWriter w(texts());
  w.curve({{{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}}});
  w.point(10, 20, 30);
  const std::vector<std::string> l = lines_of(w.finish());
  for (const std::string& s : l) EXPECT_EQ(s.size(), 80u) << s;
  // The first parameter line holds only the header values.
  std::vector<std::string> p, d, g;
  for (const std::string& s : l) {
    // Index 72 is column 73, where IGES keeps the section letter.
    if (s[72] == 'P') p.push_back(s);
    if (s[72] == 'D') d.push_back(s);
    if (s[72] == 'G') g.push_back(s);
  }
  // Each entity takes two directory lines, so the curve starts at D1 and the point at D3.
  ASSERT_EQ(d.size(), 4u);
  // Four poles of degree 3 give upper index 3 and degree 3. These 16 characters are padded to the
  // 64 data columns.
  EXPECT_EQ(p[0].substr(0, 64), std::string("126,3,3,0,0,1,0,") + std::string(64 - 16, ' '));
  // Columns 65 to 72 point back to the directory line of the owning entity: 1 for the curve here,
  // 3 for the point below.
  EXPECT_EQ(p[0].substr(64), "       1P0000001");
  EXPECT_EQ(p[1].substr(0, 24), "0.,0.,0.,0.,1.,1.,1.,1.,");
  EXPECT_EQ(p.back().substr(0, 20), "116,10.0,20.0,30.0,0");
  EXPECT_EQ(p.back().substr(64, 8), "       3");
  // Directory pairs: type, first line, line count in field 4 of the second.
  EXPECT_EQ(d[0].substr(0, 16), "     126       1");
  EXPECT_EQ(d[0].substr(64, 16), "00000000D0000001");
  // The point needs a single parameter line, the last one, so all the others belong to the curve.
  EXPECT_EQ(std::stoi(d[1].substr(24, 8)), int(p.size()) - 1);
  // The padding leaves room for one digit, so this comparison holds only while there are fewer
  // than ten parameter lines.
  EXPECT_EQ(d[2].substr(0, 16), "     116       " + std::to_string(p.size()));
  // The terminate record counts every section.
  char t[40];
  std::snprintf(t, sizeof t, "S0000001G%07dD0000004P%07d", int(g.size()), int(p.size()));
  EXPECT_EQ(l.back().substr(0, 32), t);
  EXPECT_EQ(l.back().substr(72), "T0000001");
  // Our own reader takes the global section and the entities.
  IgesPreRead pre = iges_preread(w.finish(), 2);
  EXPECT_EQ(pre.refusal, 0);
  EXPECT_EQ(pre.listed.size(), 2u);
}

TEST(IgesWriter, GapsAndCornersStartNewEntitiesSmoothJointsDoNot) {
  const auto curves = sample_curves();
  struct Case {
    size_t curve;
    int entities;
  } cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 3}};  // smooth, corner, gap, polyline, mixed orders
  for (const Case& c : cases) {
    IgesWriter w(texts());
    w.curve(curves[c.curve]);
    EXPECT_EQ(w.entity_count(), c.entities) << "curve " << c.curve;
  }
}

TEST(IgesWriter, OwnReaderGetsTheSameCurvesBack) {
  IgesWriter w(texts());
  const auto curves = sample_curves();
  for (const auto& c : curves) w.curve(c);
  const std::string text = w.finish();
  IgesPreRead pre = iges_preread(text, 2);
  ASSERT_EQ(pre.refusal, 0);
  IgesConverter conv(pre.file, 0.01, nullptr);
  double worst = 0;
  for (const IgesDirectoryEntry& e : pre.file.entries()) {
    const PolyCurve pc = conv.curve(e.sequence, identity_matrix());
    for (const PolyBlock& b : pc.blocks)
      for (int k = 0; k <= 8; ++k) {
        const P3 p = b.point(k / 8.0);
        double best = 1e300;
        // Splitting breaks the one-to-one match between entities and sample curves, so each point
        // is measured against the nearest of them all.
        for (const auto& c : curves) best = std::min(best, distance_to(c, p));
        worst = std::max(worst, best);
      }
  }
  EXPECT_LT(worst, 1e-8);
}

TEST(IgesWriter, OpenCascadeReadsItWithoutWarningsToTheSameCurves) {
  namespace fs = std::filesystem;
  KTR_NEED_PEER(testing_support::draw_available(), "OpenCASCADE DRAW (occt-draw)");
  // The process id keeps test runs going on at the same time from sharing a file.
  const fs::path file = fs::temp_directory_path() / ("iges_writer_" + std::to_string(::getpid()) + ".igs");
  IgesWriter w(texts());
  const auto curves = sample_curves();
  for (const auto& c : curves) w.curve(c);
  w.point(1.5, -2.25, 3);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before DRAW opens it.
  std::ofstream(file, std::ios::binary) << w.finish();
  const testing_support::DrawReading r = testing_support::draw_read_iges(file);
  // Removed before the assertion, because a failing ASSERT leaves the test at once and would leave
  // the file behind.
  fs::remove(file);
  ASSERT_TRUE(r.ran) << r.log;
  EXPECT_NE(r.log.find("Nb Total:0"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("W:"), std::string::npos) << r.log;
  double worst = 0;
  for (const auto& edge : r.edges)
    for (const P3& p : edge) {
      double best = 1e300;
      for (const auto& c : curves) best = std::min(best, distance_to(c, p));
      worst = std::max(worst, best);
    }
  // The samples give 1 + 2 + 2 + 2 + 3 = 10 curve entities; the point makes the count 11.
  EXPECT_EQ(int(r.edges.size()), w.entity_count() - 1);  // every curve entity, the point aside
  EXPECT_LT(worst, 1e-6 * 10);
  EXPECT_NE(r.log.find("Point 3D : 1.5, -2.25, 3"), std::string::npos);
}

namespace {

// De Boor evaluation of a non-rational B-spline, for reference.
P3 de_boor(int p, const std::vector<double>& U, const std::vector<P3>& P, double t) {
  // Finds the knot span holding t. The climb stops at the last pole index, so the end of the
  // domain is evaluated in the last span instead of running past the poles.
  int k = p;
  while (k + 1 < int(P.size()) && t >= U[size_t(k + 1)]) ++k;
  std::vector<P3> d(P.begin() + (k - p), P.begin() + k + 1);
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      const int i = k - p + j;
      const double al = (t - U[size_t(i)]) / (U[size_t(i + p + 1 - r)] - U[size_t(i)]);
      for (int a = 0; a < 3; ++a) d[size_t(j)][size_t(a)] = (1 - al) * d[size_t(j - 1)][size_t(a)] + al * d[size_t(j)][size_t(a)];
    }
  return d[size_t(p)];
}

std::string num(double v) {
  char b[32];
  // Seventeen significant digits bring a double back unchanged, so the text adds no error to the
  // comparison.
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// Builds the parameters of entity 126 in file order: upper pole index, degree, four flags, knots,
// one weight per pole, poles and the parameter range. All weights are 1, in keeping with the third
// flag, which marks a polynomial curve.
std::string bspline_params(int p, const std::vector<double>& U, const std::vector<P3>& P, double v0, double v1) {
  std::string s = std::to_string(P.size() - 1) + "," + std::to_string(p) + ",0,0,1,0,";
  for (double u : U) s += num(u) + ",";
  for (size_t i = 0; i < P.size(); ++i) s += "1,";
  for (const P3& q : P) s += num(q[0]) + "," + num(q[1]) + "," + num(q[2]) + ",";
  return s + num(v0) + "," + num(v1);
}

}  // namespace

TEST(IgesBspline, UnclampedKnotsAndLongCurvesSplitExactlyAndQuickly) {
  struct Case {
    int p;
    std::vector<double> U;
    // Each case must satisfy knots = poles + p + 1, for example 9 + 3 + 1 = 13 in the last one.
    size_t poles;
  } cases[] = {
      {3, {0, 1, 2, 3, 4, 5, 6, 7}, 4},                   // uniform, unclamped
      {2, {0, 0, 0, 1, 1, 1, 2, 2, 2}, 6},                // a break of multiplicity p + 1
      {3, {0, 0, 0, 0, 1, 2, 2, 3, 4, 5, 5, 5, 5}, 9},    // mixed multiplicities
  };
  for (const Case& c : cases) {
    std::vector<P3> P;
    for (size_t i = 0; i < c.poles; ++i) P.push_back({double(i), std::sin(double(i)), 0.1 * double(i * i)});
    // The curve is defined from U[p] to U[poles]. For the unclamped case that is 3 to 4, although
    // its knots run from 0 to 7.
    const double v0 = c.U[size_t(c.p)], v1 = c.U[c.poles];
    IgesPreRead pre = iges_preread(iges_compose({{126, bspline_params(c.p, c.U, P, v0, v1)}}), 2);
    IgesConverter conv(pre.file, 0.01, nullptr);
    const PolyCurve pc = conv.curve(1, identity_matrix());
    for (int k = 0; k <= 50; ++k) {
      const double u = k / 50.0, t = v0 + u * (v1 - v0);
      const PolyBlock* b = nullptr;
      // At a joint the later block wins, matching de_boor, which also moves on when t reaches a
      // knot. This matters at the full break, where the curve may jump: t = 1 must be read from
      // the block starting there.
      for (const PolyBlock& x : pc.blocks)
        if (u >= x.u0 - 1e-12 && u <= x.u1 + 1e-12 && (!b || (t < v1 && u < x.u1))) b = &x;
      ASSERT_NE(b, nullptr);
      const P3 ours = b->point((u - b->u0) / (b->u1 - b->u0));
      // U[4] is 1 in the second and third cases, so the 1e-9 bound applies only to the first,
      // short of its end. The clamp keeps the reference just inside the last span.
      if (k == 50 || c.U[4] == 1) EXPECT_LT(point_gap(ours, de_boor(c.p, c.U, P, std::min(t, v1 - 1e-12))), 1e-6);
      else EXPECT_LT(point_gap(ours, de_boor(c.p, c.U, P, t)), 1e-9) << "p " << c.p << " u " << u;
    }
  }
  // 20,001 poles of degree 3, knots 0 (five times), 1 .. 19997, 19998 (three
  // times): 19,997 spans, split in linear time.
  std::vector<double> U{0, 0, 0};
  std::vector<P3> P;
  for (int i = 0; i <= 20000; ++i) P.push_back({double(i), double(i % 7), 0});
  // Adds 0 to 19998. With the other zeros and the two repeats of the last knot this makes 20,005
  // knots, the required 20,001 + 3 + 1.
  for (int i = 0; i <= 20000 - 3 + 1; ++i) U.push_back(i);
  U.push_back(U.back());
  U.push_back(U.back());
  U.insert(U.begin(), 0.0);
  IgesPreRead pre = iges_preread(iges_compose({{126, bspline_params(3, U, P, 0, U.back())}}), 2);
  IgesConverter conv(pre.file, 0.01, nullptr);
  // Started after reading and converter setup, so only the conversion of the curve is timed.
  const auto start = std::chrono::steady_clock::now();
  // Repeated knots enclose no span and give no block. The unit steps from U[3] = 0 to U[20001] =
  // 19997 make up the count.
  EXPECT_EQ(conv.curve(1, identity_matrix()).blocks.size(), 19997u);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
}
