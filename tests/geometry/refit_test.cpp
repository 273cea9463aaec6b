#include "geo_fixture.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/records.h"

namespace {
using geometry::model;

int point_lines(testing_support::TestDrive& drive) {
  const std::string all = drive.read("c:\\K_T_R\\temp\\curv1.1mm");
  int n = 0;
  for (size_t p = all.find("\r\n"); p != std::string::npos; p = all.find("\r\n", p + 2)) ++n;
  return n;
}
}  // namespace

TEST_F(GeoTest, RefitOfARegisteredCurveWorksOnThatCurve) {
  for (int i = 0; i < 6; ++i) add_curve({{{0, 0, 0}, {1, 0, 0}}});
  ASSERT_EQ(add_curve({{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {0, 5, 0}, {0, 0, 2}}}), 7);
  auto& is = frame::state().int_settings;
  is[19] = 3, is[30] = 4, is[20] = 7;
  frame::state().transform_active = 1;
  geometry::nuevacurvatrasmin(7);
  EXPECT_EQ(drive.read(geometry::kTextBlockPath),
            "CURVA VDA\r\n2,0,0,0\r\n2,10,0,0\r\nCURVA VDA\r\n3,10,0,0\r\n3,0,5,0\r\n3,0,0,2\r\n"
            "CURVA VDA\r\n -1    3.45   3.45   3.45  \r\nfin de curva\r\n");
  // The 10 mm line in steps below real_settings(13) = 5 (0, 4, 8, 10), the
  // bent segment after it.
  EXPECT_EQ(point_lines(drive), 15);
  EXPECT_EQ(model().curve_state_table.at(5, 7), 15);
  EXPECT_EQ(model().curve_state_table.at(6, 7), 15);
  const std::string par = drive.read(geometry::kCurveParametersPath);
  EXPECT_EQ(geometry::decode_curve_parameters(par.substr(6 * 152, 152)).head.last_segment, 15);
  EXPECT_EQ(is[19], 3);
  EXPECT_EQ(is[30], 4);
  EXPECT_EQ(frame::state().transform_active, 1);
  EXPECT_FALSE(rt::files().is_open(geometry::kTextBlockFile));
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(GeoTest, RefitOfTheNewestCurveKeepsItsEndsWhenTheTablesAreCut) {
  for (int i = 0; i < 11; ++i) add_curve({{{0, 0, 0}, {1.0 + i, 0, 0}}});
  ASSERT_EQ(add_curve({{{1, 2, 3}, {6, 5, 6}}}), 12);  // from (1,2,3) to (7,7,9)
  auto& g = model();
  auto& is = frame::state().int_settings;
  // Row 13, where the check works, holds what a discarded curve left there:
  // none of it is the newest curve's.
  for (int k = 0; k < 3; ++k) g.curve_end_table.at(9 + k, 13) = 5 + k, g.curve_end_table.at(15 + k, 13) = 8 + k;
  g.curve_end_table.at(1, 12) = g.curve_end_table.at(6, 12) = -1;  // overwritten from the registered ends
  is[19] = 0, is[20] = 12;
  geometry::nuevacurvatrasmin(-1);
  EXPECT_EQ(g.curve_state_table.last_curve(), 12);
  EXPECT_EQ(g.curve_end_table.last_curve(), 12);
  EXPECT_EQ(g.curve_state_table.at(1, 12), 1);
  const double ends[6] = {1, 2, 3, 7, 7, 9};
  for (int f = 1; f <= 6; ++f) EXPECT_EQ(g.curve_end_table.at(f, 12), ends[f - 1]) << "field " << f;
  EXPECT_EQ(is[19], 1);  // repaired from 0
  EXPECT_EQ(is[30], 0);
  // The check worked on curve 13: its record in curvas.par got the count of
  // the short line that was sampled, its two ends.
  const std::string par = drive.read(geometry::kCurveParametersPath);
  ASSERT_GE(par.size(), 13u * 152);
  EXPECT_EQ(geometry::decode_curve_parameters(par.substr(12 * 152, 152)).head.last_segment, 2);
}

TEST_F(GeoTest, RegistrationOfCurveZeroIsRefusedWithoutTouchingTheParameterFile) {
  ASSERT_EQ(add_curve({{{0, 0, 0}, {10, 0, 0}}}), 1);
  drive.write_text("c:\\K_T_R\\temp\\curv1.1mm", "0,0,0,0,0,1,0,1,0\r\n10,0,0,0,0,1,0,1,1\r\n");
  const std::string par = drive.read(geometry::kCurveParametersPath);
  std::array<double, 101> reals{};
  std::array<int, 151> settings{};
  int result = 0;
  geometry::verifcurmin(reals, settings, result);  // settings[30] = 0: no curve
  EXPECT_EQ(drive.read(geometry::kCurveParametersPath), par);
  EXPECT_EQ(model().curve_state_table.at(5, 0), 0);
  EXPECT_EQ(frame::state().message_text.rfind(frame::text(328), 0), 0u);
  EXPECT_TRUE(error_reports().empty());
}
