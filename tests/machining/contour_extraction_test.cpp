// Contour extraction: the contour point record and its text form, the
// stretch cut out of a point list (open, wrapping, zone, closed loop), the
// radius estimate, the files the extraction writes and what it refuses.

#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/damaged_reals.h"
#include "../geometry/geo_fixture.h"
#include "commands/approximation_panel.h"
#include "frame/command_state.h"
#include "frame/working_files.h"
#include "geometry/contour_points.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/records.h"
#include "geometry/sampling.h"
#include "machining/contour_extraction.h"
#include "machining/contour_records.h"
#include "machining/contour_segments.h"
#include "machining/state.h"
#include "runtime/files.h"

namespace {

using machining::ContourPointRecord;
using machining::ExtractionRules;
using machining::ListPoint;
using machining::Stretch;

constexpr int64_t kToEnd = 999999999;

// Line k (from 1) at x = 10 k on element k / 4 + 1, normal +Y, R = k, U = 100 k.
std::vector<ListPoint> straight_list(int n) {
  std::vector<ListPoint> l;
  for (int k = 1; k <= n; ++k) l.push_back({10.0 * k, 0, 0, k / 4 + 1, 0, 1, 0, double(k), 100.0 * k});
  return l;
}

// The curve's normal at any point: -Y, so the turning against the anchor shows.
void down(double, double, double, double& nx, double& ny) { nx = 0, ny = -1; }

std::vector<ContourPointRecord> extract(const std::vector<ListPoint>& list, Stretch s, ExtractionRules rules = {}) {
  std::vector<ContourPointRecord> out;
  machining::ExtractionRefusal refusal;
  EXPECT_TRUE(machining::extract_points(list, s, rules, down, out, refusal));
  return out;
}

std::vector<int> running(const std::vector<ContourPointRecord>& r) {
  std::vector<int> w;
  for (const auto& p : r) w.push_back(p.running);
  return w;
}

std::vector<double> xs(const std::vector<ContourPointRecord>& r) {
  std::vector<double> x;
  for (const auto& p : r) x.push_back(p.x);
  return x;
}

TEST(ContourStretch, CutsTheStretchOutOfTheList) {
  struct Case {
    const char* what;
    Stretch s;
    bool zone;
    std::vector<double> x;
    std::vector<int> w;
  } cases[] = {
      {"whole list", {1, kToEnd, 0, 0}, false, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"3/0.5 to 7/0.25", {3, 7, 0.5, 0.25}, false, {35, 40, 50, 60, 70, 72.5}, {1, 2, 3, 4, 5, 6}},
      {"one chord", {4, 4, 0.2, 0.7}, false, {42, 47}, {1, 2}},
      {"zone: line numbers", {3, 7, 0.5, 0.25}, true, {35, 40, 50, 60, 70, 72.5}, {3, 4, 5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    ExtractionRules rules;
    rules.zone = c.zone;
    const auto r = extract(straight_list(10), c.s, rules);
    EXPECT_EQ(xs(r), c.x) << c.what;
    EXPECT_EQ(running(r), c.w) << c.what;
  }
  // Elements renumbered from the start point's, C unsigned, S signed; the
  // ends interpolate R and U and take the turned curve normal with K = 0.
  const auto r = extract(straight_list(10), {3, 7, 0.5, 0.25});
  // The offset is line 3's element less 1 (0): the start takes line 4's 2,
  // the end line 8's 3.
  EXPECT_EQ(r[0].element, 2);
  EXPECT_EQ(r[0].signed_element, 2);
  EXPECT_EQ(r[5].signed_element, 3);
  EXPECT_DOUBLE_EQ(r[0].radius, 3.5);
  EXPECT_DOUBLE_EQ(r[0].further, 350);
  EXPECT_DOUBLE_EQ(r[0].j, 1);
  EXPECT_DOUBLE_EQ(r[5].j, 1);
}

// A stretch stored as starting after line 0 (as a reversal of a stretch to
// the last line once left it) starts at line 1, not at the origin.
TEST(ContourStretch, AStartAfterLineZeroIsTheFirstLine) {
  geometry::CurveParameterRecord rec{};
  rec.head.first_segment = 0, rec.head.start_parameter = 0;
  rec.head.last_segment = 4, rec.head.end_parameter = 0.5f;
  machining::ContourParameters p;
  ASSERT_TRUE(machining::contour_parameters(rec, p));
  EXPECT_EQ(xs(extract(straight_list(10), p.stretch)), (std::vector<double>{10, 20, 30, 40, 45}));
}

TEST(ContourStretch, AWrappingStretchRunsOnFromTheListStart) {
  // 8 -> 3 on a closed list of 10 lines: start, lines 9 and 10, then lines
  // 1 to 3 and the end point, elements and W rising on.
  const Stretch s{8, 3, 0.5, 0.5};
  ExtractionRules rules;
  rules.second_pass = machining::open_second_pass(s, true, false, false);
  ASSERT_EQ(rules.second_pass, 2);
  const auto r = extract(straight_list(10), s, rules);
  EXPECT_EQ(xs(r), (std::vector<double>{85, 90, 100, 10, 20, 30, 35}));
  EXPECT_EQ(running(r), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  std::vector<int> elements;
  for (const auto& p : r) elements.push_back(p.signed_element);
  // Line 8 is element 3 (offset 2); lines 1..4 add line 10's element 3.
  EXPECT_EQ(elements, (std::vector<int>{1, 1, 1, 2, 2, 2, 3}));
}

TEST(ContourStretch, SecondPassOnlyWhereTheFirstDidNotEnd) {
  struct Case {
    const char* what;
    Stretch s;
    bool closed, whole, zone;
    int pass;
  } cases[] = {
      {"open, not wrapping", {3, 7, 0, 0}, false, false, false, 0},
      {"closed, not wrapping: the end is written", {3, 7, 0, 0}, true, false, false, 0},
      {"closed, b < 0 without the whole flag", {3, kToEnd, 0, 0}, true, false, false, 0},
      {"closed, wrapping", {8, 3, 0, 0}, true, false, false, 2},
      {"open, wrapping", {8, 3, 0, 0}, false, false, false, 2},
      {"whole contour from inside the list", {5, kToEnd, 0.5, 0}, true, true, false, 1},
      {"whole contour from its start", {1, kToEnd, 0, 0}, true, true, false, 0},
      {"zone", {8, 3, 0, 0}, true, false, true, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(machining::open_second_pass(c.s, c.closed, c.whole, c.zone), c.pass) << c.what;
  // Fault mended: a closed, non-wrapping stretch no longer gets its list twice.
  ExtractionRules rules;
  rules.second_pass = machining::open_second_pass({3, 7, 0, 0}, true, false, false);
  EXPECT_EQ(extract(straight_list(10), {3, 7, 0, 0}, rules).size(), 6u);
}

TEST(ContourStretch, ReversedNormalsTurnTheEndsToAgree) {
  ExtractionRules rules;
  rules.reverse_normals = true;
  const auto r = extract(straight_list(10), {3, 7, 0.5, 0.25}, rules);
  for (const auto& p : r) EXPECT_DOUBLE_EQ(p.j, -1) << p.running;
  // Without reversal the curve's -Y is turned to the list's +Y.
  for (const auto& p : extract(straight_list(10), {3, 7, 0.5, 0.25})) EXPECT_DOUBLE_EQ(p.j, 1) << p.running;
}

TEST(ContourStretch, RefusesWhatTheRecordsCannotHold) {
  std::vector<ContourPointRecord> out;
  machining::ExtractionRefusal refusal;
  const auto big = straight_list(machining::kContourPointLimit + 1);
  EXPECT_FALSE(machining::extract_points(big, {1, kToEnd, 0, 0}, {}, down, out, refusal));
  EXPECT_EQ(refusal.element, 0);
  EXPECT_EQ(refusal.line, 0);
  auto list = straight_list(10);
  list[6].c = 40000;
  EXPECT_FALSE(machining::extract_points(list, {1, kToEnd, 0, 0}, {}, down, out, refusal));
  EXPECT_EQ(refusal.element, 40000);
  // A stretch whose end point lies beyond any real number: its line is named.
  list = straight_list(10);
  list[6].x = 1e308;
  EXPECT_FALSE(machining::extract_points(list, {3, 6, 0.5, 1e6}, {}, down, out, refusal));
  EXPECT_EQ(refusal.line, 7);
  // Exactly the limit fits.
  EXPECT_TRUE(machining::extract_points(straight_list(machining::kContourPointLimit), {1, kToEnd, 0, 0}, {}, down,
                                        out, refusal));
}

// A loop's start the tool cannot stand at moves to the middle of the first
// chord along the loop where the tool and both lead arcs keep clear.
TEST(ContourStretch, AWholeLoopStartsWhereTheToolAndItsLeadsFit) {
  // A counter-clockwise loop through `corners`, each edge cut into pieces
  // of at most `step`, with inward normals (the edge's at its first point).
  auto loop = [](std::vector<std::pair<double, double>> corners, double step) {
    std::vector<ListPoint> l;
    for (size_t k = 0; k + 1 < corners.size(); ++k) {
      const auto [x0, y0] = corners[k];
      const auto [x1, y1] = corners[k + 1];
      const double len = std::hypot(x1 - x0, y1 - y0);
      const int pieces = int(std::ceil(len / step - 1e-9));
      for (int p = 0; p < pieces; ++p)
        l.push_back({x0 + (x1 - x0) * p / pieces, y0 + (y1 - y0) * p / pieces, 0, 1, -(y1 - y0) / len,
                     (x1 - x0) / len, 0, 0, 0});
    }
    ListPoint last = l.front();
    l.push_back(last);
    return l;
  };
  const auto box = loop({{0, 0}, {80, 0}, {80, 50}, {0, 50}, {0, 0}}, 100);
  const auto sampled = loop({{0, 0}, {80, 0}, {80, 50}, {0, 50}, {0, 0}}, 2);
  const auto slot = loop({{0, 0}, {100, 0}, {100, 6}, {0, 6}, {0, 0}}, 100);
  struct Case {
    const char* name;
    const std::vector<ListPoint>* list;
    int64_t a;
    double fa;
    int side_sign;
    double normal_sign;
    bool moved;
    int64_t to_a;
  };
  const Case cases[] = {
      {"inside from a corner", &box, 1, 0, 1, 1, true, 1},
      {"inside from a later corner", &box, 2, 0, 1, 1, true, 2},
      {"outside from a corner", &box, 1, 0, -1, 1, false, 1},
      {"reversed normals on the other side: inside", &box, 1, 0, -1, -1, true, 1},
      {"inside from the middle of an edge", &box, 1, 0.5, 1, 1, false, 1},
      // The lead-in comes from 10 behind the anchor: the first chord whose
      // middle lies 15 from the wall behind it, x 14 to 16.
      {"inside a finely sampled loop", &sampled, 1, 0, 1, 1, true, 8},
      {"a slot narrower than the tool", &slot, 1, 0, 1, 1, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machining::StartReach reach;
    reach.radius = 5, reach.lead = 10, reach.side_sign = c.side_sign, reach.normal_sign = c.normal_sign;
    Stretch s;
    s.a = c.a, s.fa = c.fa, s.b = kToEnd;
    EXPECT_EQ(machining::clear_loop_start(*c.list, reach, s), c.moved);
    EXPECT_EQ(s.a, c.to_a);
    EXPECT_EQ(s.fa, c.moved ? 0.5 : c.fa);
  }
}

TEST(ContourRadii, FromWhereNeighbourNormalsMeet) {
  // Points on a circle of radius 10 with inward normals: the normal lines
  // meet at the centre, 10 from both.
  std::vector<ContourPointRecord> r;
  for (int k = 0; k < 6; ++k) {
    const double a = 0.2 * k;
    r.push_back(machining::contour_point(10 * std::cos(a), 10 * std::sin(a), 0, 1, -std::cos(a), -std::sin(a), 0, 1,
                                         77, 0, k + 1));
  }
  // Parallel normals never meet: the pair keeps the later point's R.
  r.push_back(machining::contour_point(20, 20, 0, 1, 0, 1, 0, 1, 55, 0, 7));
  r.push_back(machining::contour_point(30, 20, 0, 1, 0, 1, 0, 1, 44, 0, 8));
  machining::estimate_radii(r);
  // The last arc point keeps the larger radius of its pair with (20, 20).
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(r[size_t(k)].radius, 10, 1e-9) << k;
  EXPECT_EQ(r[7].radius, 44);
}

TEST(PointList, ParsesNineNumbersALineAndNamesTheFirstBadLine) {
  std::vector<ListPoint> p;
  int64_t bad = 0;
  ASSERT_TRUE(machining::parse_point_list("1,2,3,4,0,1,0,5,6\r\n\r\n 7 8 9 2 1 0 0 .5 -1E2   \n", p, bad));
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].c, 2);
  EXPECT_EQ(p[1].u, -100);
  struct Case {
    const char* text;
    int64_t line;
  } cases[] = {{"1,2,3,4,0,1,0,5,6\n1,2,3,4,0,1,0,5\n", 2},
               {"1,2,3,4,0,1,0,5,6,7\n", 1},
               {"1,2,nan,4,0,1,0,5,6\n", 1},
               {"1,2,3,4,0,1,0,5,1e999\n", 1},
               {"\n\n1,2,3,4x,0,1,0,5,6\n", 3},
               {"1,2,3,9e12,0,1,0,5,6\n", 1},
               {"1,,3,4,0,1,0,5,6\n", 1}};
  for (const auto& c : cases) {
    EXPECT_FALSE(machining::parse_point_list(c.text, p, bad)) << c.text;
    EXPECT_EQ(bad, c.line) << c.text;
    EXPECT_TRUE(p.empty());
  }
}

// An empty list first, a list read again, one of the same length a digit
// apart, a bad one between them: each reads as its own text, and a good read
// leaves the bad line number as it was.
TEST(PointList, EachReadGivesItsOwnTextsPoints) {
  struct Case {
    const char* text;
    bool ok;
    double x;
    int64_t bad;
  } cases[] = {{"", true, 0, 0}, {"1,2,3,4,0,1,0,5,6\n", true, 1, 0}, {"7,2,3,4,0,1,0,5,6\n", true, 7, 0},
               {"7,2,3,4,0,1,0,5,6\nx\n", false, 0, 2}, {"7,2,3,4,0,1,0,5,6\nx\n", false, 0, 2},
               {"1,2,3,4,0,1,0,5,6\n", true, 1, 2}};
  int64_t bad = 0;
  for (const auto& c : cases) {
    std::vector<ListPoint> p{{9, 9, 9, 9, 9, 9, 9, 9, 9}};
    EXPECT_EQ(machining::parse_point_list(c.text, p, bad), c.ok) << c.text;
    EXPECT_EQ(bad, c.bad) << c.text;
    ASSERT_EQ(p.size(), c.ok && *c.text ? 1u : 0u) << c.text;
    if (!p.empty()) {
      EXPECT_EQ(p[0].x, c.x) << c.text;
    }
  }
}

// A locale whose decimal symbol is a comma: an installed one, or one made
// from the installed sources into `folder`.
bool comma_locale(const QTemporaryDir& folder) {
  for (const char* name : {"de_DE.UTF-8", "es_ES.UTF-8", "de_DE.utf8", "es_ES.utf8"})
    if (std::setlocale(LC_ALL, name)) return true;
  const std::string target = folder.filePath("es_ES.UTF-8").toStdString();
  if (std::system(("localedef -i es_ES -f UTF-8 '" + target + "' >/dev/null 2>&1").c_str()) != 0) return false;
  qputenv("LOCPATH", folder.path().toUtf8());
  const bool ok = std::setlocale(LC_ALL, "es_ES.UTF-8") != nullptr;
  qunsetenv("LOCPATH");
  return ok;
}

// The extraction on a drive, with curve 1 a straight line along X in the
// store (the normals of the interpolated ends come from it).
class Extraction : public GeoTest {
 protected:
  Extraction() {
    machining::state() = {};
    EXPECT_EQ(add_curve({{{0, 0, 0}, {100, 0, 0}}}), 1);
    frame::state().int_settings[frame::kCurrentCurve] = 1;
  }
  void parameters(int a, float fa, int b, float fb, int whole = 0, int reverse = 0, int largest = 0) {
    rt::FileTable& f = rt::files();
    f.close(90);
    f.open_random(90, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
    auto rec = geometry::decode_curve_parameters(f.get(90, 1));
    rec.head.first_segment = a, rec.head.start_parameter = testing_support::encodable(fa);
    rec.head.last_segment = b, rec.head.end_parameter = testing_support::encodable(fb);
    rec.head.contour_option = int16_t(reverse);
    rec.tail.whole_curve = int16_t(whole);
    rec.tail.end_option = largest;
    // A fraction that is no number stands as a damaged file holds it.
    const float bad = std::isfinite(fa) ? fb : fa;
    f.put(90, 1, testing_support::with_bad_real(geometry::encode_curve_parameters(rec), bad));
    f.close(90);
  }
  // n lines round a square of side 40 (corner (0, 0)), inward normals,
  // element 1 + k / 10.
  void square_list(int n, int zero_normal_line = 0) {
    std::string text;
    for (int k = 0; k < n; ++k) {
      const double t = 160.0 * k / n;
      double x = 0, y = 0, i = 0, j = 0;
      if (t < 40) x = t, y = 0, j = 1;
      else if (t < 80) x = 40, y = t - 40, i = -1;
      else if (t < 120) x = 120 - t, y = 40, j = -1;
      else x = 0, y = 160 - t, i = 1;
      if (k + 1 == zero_normal_line) i = j = 0;
      text += std::to_string(x) + "," + std::to_string(y) + ",0," + std::to_string(1 + k / 10) + "," +
              std::to_string(i) + "," + std::to_string(j) + ",0,0,7\n";
    }
    drive.write_text("c:\\K_T_R\\temp\\curv1.1mm", text);
  }
  std::vector<ContourPointRecord> records() {
    const std::string bytes = drive.read("c:\\K_T_R\\temp\\paradib.mun");
    std::vector<ContourPointRecord> out;
    for (int n = 0; n < machining::state().contour_point_count; ++n)
      out.push_back(machining::contour_point_layout.decode(bytes.substr(size_t(n) * 76, 76)));
    return out;
  }
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& r : drive.boxes().records()) out.push_back(r.text());
    return out;
  }
};

TEST_F(Extraction, ContourPointRecordKeepsCUnsignedAndOldRecordsBeyondTheCount) {
  ASSERT_TRUE(started);
  auto& m = machining::state();
  auto& largest = frame::state().int_settings[frame::kContourEndOption];
  rt::FileTable& f = rt::files();
  f.open_random(34, machining::kContourRecordsPath, machining::kContourRecord);
  largest = -5;
  ASSERT_TRUE(machining::graba34(1, 2, 3, -3, 0, 1, 0, -3, 4, 5, 6));
  const auto rec = machining::contour_point_layout.decode(f.get(34, 1));
  EXPECT_EQ(rec.kind, 1);
  EXPECT_EQ(rec.element, 3);
  EXPECT_EQ(rec.signed_element, -3);
  EXPECT_EQ(largest, -3);  // compared with -3, not 3
  // 500 points, then 200: records 201 to 500 keep the first contour.
  m.contour_point_count = 0;
  for (int k = 1; k <= 500; ++k) machining::graba34(k, 0, 0, 1, 0, 1, 0, 1, 0, 0, k);
  m.contour_point_count = 0;
  for (int k = 1; k <= 200; ++k) machining::graba34(-k, 0, 0, 1, 0, 1, 0, 1, 0, 0, k);
  EXPECT_EQ(m.contour_point_count, 200);
  EXPECT_EQ(machining::contour_point_layout.decode(f.get(34, 200)).x, -200);
  EXPECT_EQ(machining::contour_point_layout.decode(f.get(34, 201)).x, 201);
  EXPECT_EQ(f.record_count(34), 500);
  // The limits refuse before writing, with one message naming the limit.
  const size_t before = drive.boxes().count();
  m.contour_point_count = machining::kContourPointLimit;
  EXPECT_FALSE(machining::graba34(0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1));
  EXPECT_FALSE(machining::graba34(0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1));
  EXPECT_EQ(m.contour_point_count, machining::kContourPointLimit);
  EXPECT_EQ(f.record_count(34), 500);
  m.contour_point_count = 0;
  EXPECT_FALSE(machining::graba34(0, 0, 0, -40000, 0, 1, 0, 1, 0, 0, 1));
  f.close(34);
  const auto shown = messages();
  EXPECT_EQ(std::vector<std::string>(shown.begin() + long(before), shown.end()),
            (std::vector<std::string>{frame::text(6906), frame::text(6907) + "-40000"}));
  EXPECT_TRUE(error_reports().empty());
}

TEST(ContourText, WritesAPointUnderACommaLocale) {
  geometry::ContourPoint p;
  p.x = 0.5, p.i = 1, p.r = 0.5, p.c = -2, p.s = -2, p.w = 3;
  QTemporaryDir folder;
  const bool comma = comma_locale(folder) && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
  const auto line = geometry::contour_point_line(p);
  std::setlocale(LC_ALL, "C");
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "G01 X 0.5 Y 0 Z 0 C 2 I 1 J 0 K 0 S -2 R 0.5 U 0 W 3");
}

TEST_F(Extraction, OpenContourWritesRecordsAndTextLines) {
  ASSERT_TRUE(started);
  square_list(40, 4);
  parameters(1, 0, 10, 0.5);
  machining::cogeori();
  const auto r = records();
  // Lines 1 (the start at fraction 0), 2 to 10, and the end halfway to 11.
  ASSERT_EQ(r.size(), 11u);
  EXPECT_EQ(r[10].running, 11);
  EXPECT_NEAR(r[10].x, 38, 1e-9);
  EXPECT_EQ(frame::state().int_settings[frame::kContourPointsCurrent], 1);
  // Line 4 has no normal: its record stays, its text line does not.
  const auto text = lines("c:\\K_T_R\\temp\\paradib.num");
  ASSERT_EQ(text.size(), 10u);
  EXPECT_EQ(text[0], *geometry::contour_point_line(machining::contour_text_point(r[0])));
  EXPECT_EQ(text[3], *geometry::contour_point_line(machining::contour_text_point(r[4])));
  EXPECT_TRUE(error_reports().empty());
}

// A loop-free path stored for the tool's side holds other lines than the
// curve its stretch counts in: it is extracted whole, not cut at the
// curve's own line count.
TEST_F(Extraction, ALoopFreePathOfTheSideIsTakenWhole) {
  ASSERT_TRUE(started);
  rt::FileTable& f = rt::files();
  if (!f.is_open(frame::kFicheFile)) f.open_random(frame::kFicheFile, frame::kCurveCache, geometry::kCacheRecord);
  std::string block;
  for (int k = 1; k <= 60; ++k) {
    std::string line = std::to_string(k <= 20 ? k : k - 20) + ",0,0,1,0,1,0,0,7";
    line.resize(size_t(geometry::kCacheRecord), ' ');
    block += line;
  }
  f.put_block(frame::kFicheFile, 1, block);
  auto& st = geometry::model().curve_state_table;
  if (st.last_curve() < 1 || st.width() < 20) st.resize(std::max(20, st.width()), std::max(1, st.last_curve()));
  st.at(8, 1) = 1, st.at(9, 1) = 1, st.at(10, 1) = 20;
  st.at(11, 1) = 1, st.at(13, 1) = 21, st.at(14, 1) = 60;
  geometry::numerics().tool_side_sign = 1;
  parameters(1, 0, 20, 0);
  machining::cogeori();
  const auto r = records();
  ASSERT_EQ(r.size(), 40u);
  EXPECT_DOUBLE_EQ(r.back().x, 40);
}

TEST_F(Extraction, ClosedContourWalksTheWholeLoop) {
  ASSERT_TRUE(started);
  frame::state().int_settings[frame::kCurrentCurveClosed] = 1;
  square_list(40);
  // The stored end (20, 0.3) plays no part.
  for (int end : {20, -1}) {
    parameters(5, 0.5f, end, 0.3f);
    machining::cogeori_cerrada();
    const auto r = records();
    ASSERT_EQ(r.size(), 42u) << end;
    EXPECT_EQ(r[0].running, 1);
    EXPECT_EQ(r[36].running, 37);
    EXPECT_EQ(r[41].running, 42);
    EXPECT_DOUBLE_EQ(r[41].x, r[0].x);
    EXPECT_DOUBLE_EQ(r[41].y, r[0].y);
    // Line 1 is element 1, plus line 40's 4, less the offset 0.
    EXPECT_EQ(r[36].signed_element, 5);
    EXPECT_EQ(r[1].signed_element, 1);
    // curv1.crd: one line per record with its final radius.
    const auto crd = lines("c:\\K_T_R\\temp\\curv1.crd");
    ASSERT_EQ(crd.size(), r.size());
    std::vector<ListPoint> back;
    int64_t bad = 0;
    ASSERT_TRUE(machining::parse_point_list(drive.read("c:\\K_T_R\\temp\\curv1.crd"), back, bad));
    for (size_t n = 0; n < r.size(); ++n) EXPECT_EQ(back[n].r, r[n].radius) << n;
  }
  EXPECT_EQ(commands::whole_contour_flag(), 1);
  EXPECT_EQ(machining::state().contour_end_point, 999999999);
  EXPECT_EQ(geometry::model().curve_state_table.at(17, 1), 1);
  // The loop was split: 41 segments in steps 1-19, 19-39, 39-41.
  EXPECT_EQ(machining::state().segment_count, 3);
  EXPECT_EQ(machining::state().last_contour_segment, 41);
  EXPECT_EQ(view::state().grid_rrr_count, 1);
  // From the list's start, the loop is the list.
  parameters(1, 0, 20, 0.3f);
  machining::cogeori_cerrada();
  EXPECT_EQ(records().size(), 40u);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Extraction, OpenExtractionOfAClosedContourEndsWithTheLoop) {
  ASSERT_TRUE(started);
  frame::state().int_settings[frame::kCurrentCurveClosed] = 1;
  square_list(40);
  parameters(8, 0, 3, 0.5);
  machining::cogeori();
  // paradib.num keeps the wrapping stretch: start, lines 9..40, 1..3, end.
  EXPECT_EQ(lines("c:\\K_T_R\\temp\\paradib.num").size(), 37u);
  // paradib.mun and curv1.crd hold the whole loop from line 8 round to it.
  EXPECT_EQ(records().size(), 42u);
  EXPECT_EQ(lines("c:\\K_T_R\\temp\\curv1.crd").size(), 42u);
}

TEST_F(Extraction, BadInputIsReportedOnceAndNothingIsWritten) {
  ASSERT_TRUE(started);
  struct Case {
    const char* what;
    std::string list;
    int a;
    float fa;
    std::string message;
  } cases[] = {
      {"bad line", "0,0,0,1,0,1,0,0,0\n1,0,0,1,0,1,0,0,0\n2,0,zero,1,0,1,0,0,0\n", 1, 0,
       frame::text(6909) + "c:\\K_T_R\\temp\\curv1.1mm" + frame::text(6910) + "3"},
      {"NaN fraction", "0,0,0,1,0,1,0,0,0\n1,0,0,1,0,1,0,0,0\n", 1, std::nanf(""),
       frame::text(6909) + "c:\\K_T_R\\temp\\curvas.par" + frame::text(6911) + "1"},
      {"fraction beyond a million", "0,0,0,1,0,1,0,0,0\n1,0,0,1,0,1,0,0,0\n", 1, 2e6f,
       frame::text(6909) + "c:\\K_T_R\\temp\\curvas.par" + frame::text(6911) + "1"},
      {"negative start", "0,0,0,1,0,1,0,0,0\n1,0,0,1,0,1,0,0,0\n", -4, 0,
       frame::text(6909) + "c:\\K_T_R\\temp\\curvas.par" + frame::text(6911) + "1"},
      {"start beyond the list", "0,0,0,1,0,1,0,0,0\n1,0,0,1,0,1,0,0,0\n", 2000000000, 0,
       frame::text(6909) + "c:\\K_T_R\\temp\\curvas.par" + frame::text(6911) + "1"},
      {"no point", "", 1, 0, frame::text(6908) + "1"},
      {"start on the last line", "0,0,0,1,0,1,0,0,0\n1,0,0,1,0,1,0,0,0\n", 2, 0, frame::text(6908) + "1"},
  };
  for (const auto& c : cases) {
    drive.remove("c:\\K_T_R\\temp\\paradib.mun");
    drive.remove("c:\\K_T_R\\temp\\paradib.num");
    drive.write_text("c:\\K_T_R\\temp\\curv1.1mm", c.list);
    parameters(c.a, c.fa, -1, 0);
    const size_t before = drive.boxes().count();
    frame::state().int_settings[frame::kContourPointsCurrent] = 0;
    machining::cogeori();
    ASSERT_EQ(drive.boxes().count(), before + 1) << c.what;
    EXPECT_EQ(drive.boxes().records().back().text(), c.message) << c.what;
    EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\paradib.mun")) << c.what;
    EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\paradib.num")) << c.what;
    EXPECT_EQ(machining::state().contour_point_count, 0) << c.what;
    EXPECT_EQ(frame::state().int_settings[frame::kContourPointsCurrent], 0) << c.what;
  }
  // Too many points: refused with the limit, nothing written.
  std::string big;
  for (int k = 0; k <= machining::kContourPointLimit; ++k) big += std::to_string(k) + ",0,0,1,0,1,0,0,0\n";
  drive.write_text("c:\\K_T_R\\temp\\curv1.1mm", big);
  parameters(1, 0, -1, 0);
  machining::cogeori();
  EXPECT_EQ(drive.boxes().records().back().text(), frame::text(6906));
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\paradib.mun"));
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Extraction, LeavesChannelsItDidNotOpen) {
  ASSERT_TRUE(started);
  square_list(40);
  parameters(1, 0, -1, 0);
  rt::FileTable& f = rt::files();
  // A caller's files on the numbers the extraction once closed blindly.
  for (int ch : {133, 5, 34, 33}) f.open_output(ch, "c:\\K_T_R\\temp\\caller" + std::to_string(ch) + ".txt");
  frame::state().int_settings[frame::kCurrentCurveClosed] = 1;
  machining::cogeori();
  for (int ch : {133, 5, 34, 33}) EXPECT_TRUE(f.is_open(ch)) << ch;
  // tramossolo leaves the segment file open for its readers.
  EXPECT_TRUE(f.is_open(55));
  EXPECT_EQ(f.path(55), "c:\\K_T_R\\temp\\trms1.dat");
}

}  // namespace
