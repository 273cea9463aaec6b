// DMIS output: circles and slots paired with their own nominal features,
// the nominal circle's four cubic pieces, the point cards, and File item 12
// end to end through geo-dump, its circles checked with numpy.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include <QTemporaryDir>

#include "../geometry/geo_fixture.h"
#include "frame/command_state.h"
#include "frame/numbered_settings.h"
#include "frame/texts.h"
#include "geometry/records.h"
#include "geometry/segments.h"
#include "measurement/dmis.h"
#include "measurement/dmis_menu.h"
#include "measurement/exchange_state.h"

namespace {

using measurement::Vec3;

const char* const kCircle =
    "F(C1)=FEAT/CIRCLE,INNER,CART,10,20,0,0,0,1,8\r\n"
    "FA(C1)=FEAT/CIRCLE,INNER,CART,10.1,20,0,0,0,1,8.02\r\n";

TEST(DmisOutput, MeasuredFeaturesPairWithTheirOwnNominal) {
  const std::string text = std::string(kCircle) +
                           "F(S1)=FEAT/CPARLN,INNER,ORIENT,CART,$\r\n"
                           "  0,0,5,0,0,1,1,0,0,12,20\r\n"
                           "F(P9)=FEAT/POINT,CART,1,2,3,0,0,1\r\n"
                           // Measured C1 again after other nominals: still paired with C1.
                           "  FA(C1)=FEAT/CIRCLE,INNER,CART,10,20.2,0,0,0,1,8\r\n"
                           "FA(S1)=FEAT/CPARLN,INNER,ORIENT,CART,0.5,0,5,0,0,1,1,0,0,12.1,20\r\n"
                           "FA(X9)=FEAT/CIRCLE,INNER,CART,1,1,1,0,0,1,3\r\n";
  const measurement::DmisOutput out = measurement::read_dmis_output(text);
  EXPECT_EQ(out.fault.line, 0);
  ASSERT_EQ(out.features.size(), 4u);
  const auto& c1 = out.features[0];
  EXPECT_EQ(c1.label, "C1");
  EXPECT_EQ(c1.centre(), (Vec3{10, 20, 0}));
  EXPECT_EQ(c1.measured_centre(), (Vec3{10.1, 20, 0}));
  EXPECT_DOUBLE_EQ(c1.radius(), 4);
  EXPECT_EQ(out.features[1].label, "C1");
  EXPECT_EQ(out.features[1].centre(), (Vec3{10, 20, 0}));
  const auto& s1 = out.features[2];
  EXPECT_TRUE(s1.slot);
  EXPECT_EQ(s1.centre(), (Vec3{0, 0, 5}));
  EXPECT_DOUBLE_EQ(s1.radius(), 6);  // the 10th number, not the 11th
  // No nominal of its own: built from zeros.
  EXPECT_EQ(out.features[3].centre(), (Vec3{0, 0, 0}));
  EXPECT_DOUBLE_EQ(out.features[3].radius(), 0);
}

TEST(DmisOutput, StatementsThatCannotBeTakenAreNamedByLine) {
  struct Case {
    const char* text;
    int line;
    size_t features;
  };
  const Case cases[] = {
      // Polar form: its numbers are no centre; the next circle still reads.
      {"F(C1)=FEAT/CIRCLE,INNER,POL,10,20,0,0,0,1,8\r\nF(C2)=FEAT/CIRCLE,INNER,CART,1,2,0,0,0,1,8\r\n"
       "FA(C2)=FEAT/CIRCLE,INNER,CART,1,2,0,0,0,1,8\r\n",
       1, 1},
      {"\r\nFA(C1=FEAT/CIRCLE,INNER,CART,1,2,0,0,0,1,8\r\n", 2, 0},
      {"F(C1)=FEAT/CIRCLE,INNER,CART,1,2,0,0,0,1,8\r\nFA(C1)=FEAT/CIRCLE,INNER,CART,$", 2, 0},
      // A short statement repeats its last number; nothing is wrong.
      {"FA(C1)=FEAT/CIRCLE,INNER,CART,7", 0, 1},
  };
  for (const Case& c : cases) {
    const measurement::DmisOutput out = measurement::read_dmis_output(c.text);
    EXPECT_EQ(out.fault.line, c.line) << c.text;
    EXPECT_EQ(out.features.size(), c.features) << c.text;
  }
  EXPECT_DOUBLE_EQ(measurement::read_dmis_output("FA(C1)=FEAT/CIRCLE,INNER,CART,7").features.at(0).measured[6], 7);
}

// A parameter no real holds refuses its statement, and a measured feature
// whose nominal was refused goes with it; so does one whose distance or
// circle would overflow. Each is listed by line and why; none is built from
// zeros.
TEST(DmisOutput, ValuesThatAreNoFiniteNumbersRefuseTheirStatement) {
  using measurement::DmisRefusal;
  struct Case {
    const char* text;
    std::vector<std::pair<int, int>> refused;  // line, text
    size_t features;
  };
  constexpr int kValue = measurement::kDmisNotAValue, kNominal = measurement::kDmisNominalRefused;
  const Case cases[] = {
      {"F(C1)=FEAT/CIRCLE,INNER,CART,inf,-1e999,0,0,0,1,1e308\r\nFA(C1)=FEAT/CIRCLE,INNER,CART,1,2,0,0,0,1,8\r\n",
       {{1, kValue}, {2, kNominal}}, 0},
      {"FA(C1)=FEAT/CIRCLE,INNER,CART,1e400,2,0,0,0,1,8\r\nFA(C2)=FEAT/CIRCLE,INNER,CART,1,NaN,0,0,0,1,8\r\n"
       "FA(C3)=FEAT/CIRCLE,INNER,CART,1,2,0,0,0,1,\r\n",
       {{1, kValue}, {2, kValue}, {3, kValue}}, 0},
      // Finite, but the distance from the nominal centre overflows; then a
      // diameter whose circle's coefficients would.
      {"F(C1)=FEAT/CIRCLE,INNER,CART,-1e308,0,0,0,0,1,8\r\nFA(C1)=FEAT/CIRCLE,INNER,CART,1e308,0,0,0,0,1,8\r\n"
       "F(C2)=FEAT/CIRCLE,INNER,CART,0,0,0,0,0,1,1e308\r\nFA(C2)=FEAT/CIRCLE,INNER,CART,0,0,0,0,0,1,8\r\n",
       {{2, kValue}, {4, kValue}}, 0},
      // A good nominal after a refused one pairs again.
      {"F(C1)=FEAT/CIRCLE,INNER,CART,nan,0,0,0,0,1,8\r\nF(C1)=FEAT/CIRCLE,INNER,CART,1,2,0,0,0,1,8\r\n"
       "FA(C1)=FEAT/CIRCLE,INNER,CART,1,2,0,0,0,1,8\r\n",
       {{1, kValue}}, 1},
  };
  for (const Case& c : cases) {
    const measurement::DmisOutput out = measurement::read_dmis_output(c.text);
    std::vector<std::pair<int, int>> refused;
    for (const DmisRefusal& r : out.refused) refused.emplace_back(r.line, r.text);
    EXPECT_EQ(refused, c.refused) << c.text;
    EXPECT_EQ(out.fault.line, c.refused.front().first) << c.text;
    ASSERT_EQ(out.features.size(), c.features) << c.text;
    for (const auto& f : out.features) {
      EXPECT_EQ(f.centre(), (Vec3{1, 2, 0}));
      EXPECT_DOUBLE_EQ(f.radius(), 4);
    }
  }
}

TEST(DmisCircle, FourCubicsOnTheCircleWhateverTheNormal) {
  for (const Vec3& n : {Vec3{0, 0, 1}, Vec3{1, 1, 1}, Vec3{-1, -1, -1}, Vec3{0.3, -2, 0.1}, Vec3{1, 0, 0}}) {
    double w = 0;
    const Vec3 c{10, 20, 0};
    const auto pieces = measurement::nominal_circle(c, n, 4, &w);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_NEAR(w, 0.55228, 5e-6);
    const double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (const auto& p : pieces)
      for (double t = 0; t <= 1.0001; t += 0.125) {
        const double a = (1 - t) * (1 - t) * (1 - t), b = 3 * t * (1 - t) * (1 - t), d = 3 * t * t * (1 - t), e = t * t * t;
        double r2 = 0, along = 0;
        for (size_t k = 0; k < 3; ++k) {
          const double v = a * p[0][k] + b * p[1][k] + d * p[2][k] + e * p[3][k] - c[k];
          r2 += v * v;
          along += v * n[k] / nn;
        }
        EXPECT_NEAR(std::sqrt(r2), 4, 4 * 3e-4);
        EXPECT_NEAR(along, 0, 1e-9);
      }
    // The pieces join.
    for (size_t s = 0; s < 4; ++s)
      for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(pieces[s][3][k], pieces[(s + 1) % 4][0][k], 1e-6);
  }
  EXPECT_TRUE(measurement::nominal_circle({0, 0, 0}, {0, 0, 0}, 4, nullptr).empty());
}

measurement::DmisPointTexts point_texts() {
  measurement::DmisPointTexts t;
  t.nominal_tag = "=POINT/";
  t.measured_tag = "=POINT/";
  t.first_closing[0] = "NOMINAL  = ENDSET";
  t.first_closing[1] = t.second_closing[1] = "ORVASK   = END";
  t.second_closing[0] = "MEASURED = ENDSET";
  return t;
}

std::string card(const std::string& content, const char* number) {
  std::string c = content;
  c.resize(72, ' ');
  return c + number;
}

TEST(DmisPointCards, NominalAndMeasuredCardsThenTheClosingOnes) {
  const auto out = measurement::dmis_points_to_cards(
      "F(P1)=FEAT/POINT,CART,10,20,30,0,0,1\r\nFA(P1)=FEAT/POINT,CART,10.02,20,30,0,0,1\r\n"
      " FA(P2)=FEAT/POINT,CART,1,2,3,0,0,1\r\n",
      point_texts());
  EXPECT_EQ(out.fault.line, 0);
  ASSERT_EQ(out.first.size(), 3u);
  EXPECT_EQ(out.first[0], card("P1=POINT/10,20,30;", "00001220"));
  EXPECT_EQ(out.second[0], card("P1=POINT/10.02,20,30;", "00001220"));
  // The closing lines are their texts as given, no blanks added.
  EXPECT_EQ(out.first[2], "ORVASK   = END00001240");

  const auto empty = measurement::dmis_points_to_cards("", point_texts());
  EXPECT_EQ(empty.first, (std::vector<rt::Bytes>{"NOMINAL  = ENDSET00001220", "ORVASK   = END00001230"}));

  // No nominal before: an empty nominal text; a continued statement.
  const auto joined = measurement::dmis_points_to_cards("FA(Q)=FEAT/POINT,CART,1,$\r\n    2,3,0,0,1\r\n", point_texts());
  EXPECT_EQ(joined.first.at(0), card("Q=POINT/", "00001220"));
  EXPECT_EQ(joined.second.at(0), card("Q=POINT/1,2,3;", "00001220"));
}

TEST(DmisPointCards, LongContentGoesOnOverFurtherCardsEachNumbered) {
  const std::string x(40, '1'), y(40, '2');
  const auto out = measurement::dmis_points_to_cards(
      "FA(P1)=FEAT/POINT,CART," + x + "," + y + ",3,0,0,1\r\n", point_texts());
  ASSERT_GE(out.second.size(), 2u);
  EXPECT_EQ(out.second[0], card("P1=POINT/" + x + ",", "00001220"));
  EXPECT_EQ(out.second[1], card(y + ",3;", "00001230"));
  for (size_t k = 0; k < 2; ++k) EXPECT_EQ(out.second[k].size(), 80u);
  // A number is never cut in two: with no comma on the card the head ends it.
  const std::string name(64, 'N');
  const auto head = measurement::dmis_points_to_cards("FA(" + name + ")=FEAT/POINT,CART,2.123456789,5,6,0,0,1\r\n",
                                                      point_texts());
  EXPECT_EQ(head.second.at(0), card(name + "=POINT/", "00001220"));
  EXPECT_EQ(head.second.at(1), card("2.123456789,5,6;", "00001230"));
  // Statements passed over and named by their line: no z comma, numbers no
  // file can hold or that are none; a polar point is no point statement.
  const struct {
    const char* text;
    int line;
  } refused[] = {{"\r\nFA(P1)=FEAT/POINT,CART,1,2,3", 2},
                 {"FA(P1)=FEAT/POINT,CART,1e999,2,3,0,0,1", 1},
                 {"FA(P1)=FEAT/POINT,CART,1,nan,3,0,0,1", 1},
                 {"FA(P1)=FEAT/POINT,CART,1,2,3x,0,0,1", 1},
                 {"FA(P1)=FEAT/POINT,POL,1,2,3,0,0,1", 0}};
  for (const auto& r : refused) {
    const auto c = measurement::dmis_points_to_cards(r.text, point_texts());
    EXPECT_EQ(c.fault.line, r.line) << r.text;
    EXPECT_EQ(c.second.size(), 2u) << r.text;  // the closing lines alone
  }
}

// File item 12 through geo-dump: the point with its value and nominal
// centre, the circle curve, the label; numpy checks the curve's points.
// geo-dump --dmis on `text` in `dir`: its output and its exit status.
std::string geo_dump_dmis(const QTemporaryDir& dir, const std::string& text, int& status) {
  const std::string in = dir.filePath("part.dmo").toStdString();
  std::ofstream(in, std::ios::binary) << text;
  FILE* p = popen((std::string(GEO_DUMP) + " --dmis " + in + " 2>/dev/null").c_str(), "r");
  char buf[1 << 16];
  std::string out;
  while (fgets(buf, sizeof buf, p)) out += buf;
  status = pclose(p);
  return out;
}

TEST(DmisReader, GeoDumpGivesPointCircleAndLabelOnTheCircle) {
  QTemporaryDir dir;
  int status = -1;
  const std::string out = geo_dump_dmis(dir, kCircle, status);
  ASSERT_EQ(status, 0) << out;
  char buf[1 << 16];
  EXPECT_NE(out.find("\"xyz\":[10.100000381469727,20,0],\"value\":0.100000001"), std::string::npos) << out;
  EXPECT_NE(out.find("\"point_kind\":1,\"second\":[10,20,0]"), std::string::npos) << out;
  EXPECT_NE(out.find("{\"kind\":\"label\",\"index\":1,\"text\":\"C1\"}"), std::string::npos) << out;
  const std::string dump = dir.filePath("dump.jsonl").toStdString();
  std::ofstream(dump) << out;
  const std::string check =
      "import json,sys,numpy as np\n"
      "cs=[json.loads(l) for l in open(sys.argv[1]) if '\"curve\"' in l]\n"
      "assert len(cs)==1 and len(cs[0]['segments'])==4, cs\n"
      "p=np.array(cs[0]['at_parameter']+cs[0]['at_length'])\n"
      "d=np.linalg.norm(p-np.array([10,20,0]),axis=1)\n"
      "assert np.all(np.abs(d-4)<3e-4*4), d\n"
      "assert np.all(np.abs(p[:,2])<1e-9)\n"
      "print('ok')\n";
  const std::string py = dir.filePath("check.py").toStdString();
  std::ofstream(py) << check;
  FILE* q = popen((std::string(MEASUREMENT_PYTHON) + " " + py + " " + dump + " 2>&1").c_str(), "r");
  std::string verdict;
  while (fgets(buf, sizeof buf, q)) verdict += buf;
  EXPECT_EQ(pclose(q), 0);
  EXPECT_EQ(verdict, "ok\n");
}

// A statement the reader passes over (a polar one) and a measured circle
// with no nominal: the features read stay, geo-dump prints them with both
// messages and ends well.
TEST(DmisReader, GeoDumpPrintsWhatWasKeptWithTheMessages) {
  QTemporaryDir dir;
  int status = -1;
  const std::string out = geo_dump_dmis(dir,
                                        std::string(kCircle) + "FA(C2)=FEAT/CIRCLE,INNER,POL,10,20,0,0,0,1,8\r\n" +
                                            "FA(C3)=FEAT/CIRCLE,INNER,CART,50,0,0,0,0,1,8\r\n",
                                        status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("{\"kind\":\"label\",\"index\":1,\"text\":\"C1\"}"), std::string::npos) << out;
  EXPECT_NE(out.find("{\"kind\":\"label\",\"index\":2,\"text\":\"C3\"}"), std::string::npos) << out;
  // The unmatched circle's value is its distance from the origin, and said.
  EXPECT_NE(out.find("\"value\":50,"), std::string::npos) << out;
  // The passed-over statement's line, then the unmatched circle's label.
  const size_t first = out.find("{\"kind\":\"message\",\"text\":\"");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.substr(out.find('\n', first) - 3, 3), "3\"}") << out;
  const size_t second = out.find("{\"kind\":\"message\",\"text\":\"", first + 1);
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_EQ(out.substr(out.find('\n', second) - 5, 5), " C3\"}") << out;
  EXPECT_EQ(out.find("\xc3\x83"), std::string::npos) << out;  // UTF-8 once, not twice
}

// File item 12 in the running program on several circles: every circle
// its own stored and registered curve on the right circle, the labels in
// order, the current curve left as it was and the hand-over file holding
// the last circle; with a command armed no curve is stored and none is
// registered, while the points and labels still are.
class DmisRead : public GeoTest {
 protected:
  struct Circle {
    const char* label;
    Vec3 centre, normal;
    double diameter;
  };
  static std::string dmis_of(const std::vector<Circle>& circles) {
    std::string t;
    auto n = [](double v) { return rt::round_trip_number(v); };
    for (const Circle& c : circles) {
      const std::string nums = n(c.centre[0]) + "," + n(c.centre[1]) + "," + n(c.centre[2]) + "," +
                               n(c.normal[0]) + "," + n(c.normal[1]) + "," + n(c.normal[2]) + ",";
      t += std::string("F(") + c.label + ")=FEAT/CIRCLE,INNER,CART," + nums + n(c.diameter) + "\r\n";
      t += std::string("FA(") + c.label + ")=FEAT/CIRCLE,INNER,CART," + nums + n(c.diameter + 0.01) + "\r\n";
    }
    return t;
  }
  static constexpr const char* kIn = "c:\\K_T_R\\temp\\part.dmo";
};

TEST_F(DmisRead, EachCircleIsStoredAndRegisteredOnItsCircle) {
  ASSERT_TRUE(started);
  ASSERT_GT(add_curve({{{0, 0, 0}, {10, 0, 0}}}), 0);
  geometry::Model& g = geometry::model();
  frame::State& s = frame::state();
  s.int_settings[frame::kCurrentCurve] = 1;
  const int before = g.curve_count, labels = measurement::exchange().dmis_feature_count;
  const std::vector<Circle> circles = {{"C1", {10, 20, 0}, {0, 0, 1}, 8},
                                       {"C2", {-5, 0, 3}, {0, 1, 0}, 6},
                                       {"C3", {1, 2, 3}, {1, 1, 1}, 2.5}};
  drive.write_text(kIn, dmis_of(circles));
  measurement::read_dmis_file(kIn);

  ASSERT_EQ(g.curve_count, before + 3);
  EXPECT_EQ(s.int_settings[frame::kCurrentCurve], 1);
  const std::string params = drive.read(geometry::kCurveParametersPath);
  for (int k = 0; k < 3; ++k) {
    const Circle& c = circles[size_t(k)];
    const int curve = before + 1 + k;
    EXPECT_EQ(measurement::exchange().dmis_feature_labels.at(size_t(labels + k + 1)), c.label);
    const double nn = std::sqrt(c.normal[0] * c.normal[0] + c.normal[1] * c.normal[1] + c.normal[2] * c.normal[2]);
    const geometry::CurveSegments segs = geometry::read_segments(g.curve_table.at(10, curve));
    ASSERT_EQ(segs.size(), 4u) << c.label;
    for (const auto& seg : segs)
      for (double u : {0.0, 0.5, 1.0}) {
        Vec3 p{0, 0, 0};
        for (size_t i = 0; i < seg.size(); ++i)
          for (size_t a = 0; a < 3; ++a) p[a] += seg[i][a] * std::pow(u, double(i));
        const Vec3 d{p[0] - c.centre[0], p[1] - c.centre[1], p[2] - c.centre[2]};
        EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), c.diameter / 2, 3e-4 * c.diameter / 2)
            << c.label;
        EXPECT_NEAR((d[0] * c.normal[0] + d[1] * c.normal[1] + d[2] * c.normal[2]) / nn, 0, 1e-9) << c.label;
      }
    ASSERT_GE(params.size(), size_t(curve) * geometry::kCurveParameterSlot);
    const geometry::CurveParameterRecord rec = geometry::decode_curve_parameters(
        std::string_view(params).substr(size_t(curve - 1) * geometry::kCurveParameterSlot, geometry::kCurveParameterSlot));
    EXPECT_EQ(rec.tail.registered, -1) << c.label;
    EXPECT_EQ(rec.tail.block_count, 4) << c.label;
  }
  // The hand-over file holds the last circle's block.
  const geometry::CurveSegments last = geometry::read_segments(g.curve_table.at(10, before + 3));
  EXPECT_EQ(drive.read(geometry::kTextBlockPath), geometry::curve_text_block(last));
}

// A read that takes nothing says so in one box, by file and line, and
// stores no point, curve or label.
TEST_F(DmisRead, RefusedStatementsAndEmptyFilesAreToldOnceAndStoreNothing) {
  ASSERT_TRUE(started);
  geometry::Model& g = geometry::model();
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::vector<std::string> said;  // in the one box
  };
  const Case cases[] = {
      {"F(C1)=FEAT/CIRCLE,INNER,CART,inf,-1e999,0,0,0,1,1e308\r\nFA(C1)=FEAT/CIRCLE,INNER,CART,1,2,0,0,0,1,8\r\n",
       {frame::text(measurement::kDmisNotAValue) + " (part.dmo, " + frame::text(1512) + " 1)",
        frame::text(measurement::kDmisNominalRefused) + " (part.dmo, " + frame::text(1512) + " 2)"}},
      {""s, {frame::text(8350) + " part.dmo"}},
      // Binary bytes, and a file of points only: nothing a circle is read from.
      {"\x7f" "ELF\x01\x01\0\0 garbage\r\nF(P1)=FEAT/POINT,CART,1,2,3,0,0,1\r\n"s, {frame::text(8350) + " part.dmo"}},
  };
  for (const Case& c : cases) {
    const int curves = g.curve_count, points = frame::state().int_settings[frame::kStoredPointCount];
    const int labels = measurement::exchange().dmis_feature_count;
    const size_t boxes = drive.boxes().count();
    std::ofstream(drive.host(kIn), std::ios::binary) << c.text;
    measurement::read_dmis_file(kIn);
    EXPECT_EQ(g.curve_count, curves);
    EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], points);
    EXPECT_EQ(measurement::exchange().dmis_feature_count, labels);
    ASSERT_EQ(drive.boxes().count(), boxes + 1) << c.text;
    const std::string box = drive.boxes().asked(boxes).text();
    for (const std::string& s : c.said) EXPECT_NE(box.find(s), std::string::npos) << box;
  }
}

TEST_F(DmisRead, WithACommandArmedNoCurveIsStoredOrRegistered) {
  ASSERT_TRUE(started);
  ASSERT_GT(add_curve({{{0, 0, 0}, {10, 0, 0}}}), 0);
  geometry::Model& g = geometry::model();
  const int before = g.curve_count, points = frame::state().int_settings[frame::kStoredPointCount];
  const int labels = measurement::exchange().dmis_feature_count;
  const std::string params = drive.read(geometry::kCurveParametersPath);
  frame::command_state().command_panel_active = 1;
  frame::command_state().current_command = 5;
  drive.write_text(kIn, dmis_of({{"C1", {10, 20, 0}, {0, 0, 1}, 8}, {"C2", {0, 0, 0}, {0, 0, 1}, 4}}));
  measurement::read_dmis_file(kIn);
  EXPECT_EQ(g.curve_count, before);
  EXPECT_EQ(drive.read(geometry::kCurveParametersPath), params);
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], points + 2);
  EXPECT_EQ(measurement::exchange().dmis_feature_labels.at(size_t(labels + 2)), "C2");
}

}  // namespace
