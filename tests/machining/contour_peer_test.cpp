// The extraction of a sampled closed contour checked by an independent
// reader (NumPy and Shapely): a rounded rectangle of cubic arc pieces,
// sampled as the contour choice samples it, extracted as a closed loop.

#include <cmath>
#include <cstdio>
#include <string>

#include "../geometry/geo_fixture.h"
#include "geometry/fitting.h"
#include "geometry/records.h"
#include "machining/contour_extraction.h"
#include "machining/state.h"
#include "runtime/files.h"

namespace {

using Triple = std::array<double, 3>;

// The power-basis coefficients of a cubic Bezier piece.
std::vector<Triple> cubic(Triple p0, Triple p1, Triple p2, Triple p3) {
  // c[n] multiplies t to the power n, for t from 0 to 1: at t = 0 only p0 is left, and at t = 1
  // the four rows add up to p3.
  std::vector<Triple> c(4);
  for (int a = 0; a < 3; ++a) {
    const size_t k = size_t(a);
    c[0][k] = p0[k];
    c[1][k] = 3 * (p1[k] - p0[k]);
    c[2][k] = 3 * (p0[k] - 2 * p1[k] + p2[k]);
    c[3][k] = -p0[k] + 3 * p1[k] - 3 * p2[k] + p3[k];
  }
  return c;
}

class ContourPeer : public GeoTest {};

TEST_F(ContourPeer, ClosedLoopIsAValidPolygonAndArcsCarryTheirRadius) {
  ASSERT_TRUE(started);
  // 200 x 100, corners of radius 20, counter-clockwise from (20, 0).
  const double r = 20, w = 200, h = 100, k = 0.5522847498 * r;
  std::vector<std::vector<Triple>> segments;
  // A straight piece needs just two coefficients, its start and the vector to its end, so t = 1
  // lands on b; z stays 0.
  auto line = [&](Triple a, Triple b) { segments.push_back({a, {b[0] - a[0], b[1] - a[1], 0}}); };
  line({r, 0, 0}, {w - r, 0, 0});
  // The inner control points lie k, about 11.05, along the tangents from the arc's ends, which
  // brings the cubic close to a quarter circle of radius 20.
  segments.push_back(cubic({w - r, 0, 0}, {w - r + k, 0, 0}, {w, r - k, 0}, {w, r, 0}));
  line({w, r, 0}, {w, h - r, 0});
  segments.push_back(cubic({w, h - r, 0}, {w, h - r + k, 0}, {w - r + k, h, 0}, {w - r, h, 0}));
  line({w - r, h, 0}, {r, h, 0});
  segments.push_back(cubic({r, h, 0}, {r - k, h, 0}, {0, h - r + k, 0}, {0, h - r, 0}));
  line({0, h - r, 0}, {0, r, 0});
  segments.push_back(cubic({0, r, 0}, {0, r - k, 0}, {r - k, 0, 0}, {r, 0, 0}));
  // The settings and the call below name curve 1, so the curve must get that number.
  ASSERT_EQ(add_curve(segments), 1);
  auto& s = frame::state();
  s.int_settings[frame::kCurrentCurve] = 1;
  s.int_settings[frame::kCurrentCurveClosed] = 1;
  geometry::nuevacurvatrasmin(1);
  rt::FileTable& f = rt::files();
  f.open_random(90, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
  auto rec = geometry::decode_curve_parameters(f.get(90, 1));
  // The record is read back first so that its other fields keep their values; parameter 0.5 starts
  // the loop inside a piece, not at a joint.
  rec.head.first_segment = 7, rec.head.start_parameter = 0.5f, rec.tail.whole_curve = 1;
  f.put(90, 1, geometry::encode_curve_parameters(rec));
  f.close(90);
  machining::cogeori_cerrada();
  const int count = machining::state().contour_point_count;
  ASSERT_GT(count, 40);
  // Each corner loses r * r * (1 - pi / 4) of its square, so 20000 - 343.4 leaves about 19656.6.
  const double area = w * h - (4 - M_PI) * r * r;
  // After the area come the radius and the four arc centres, each 20 in from both sides. Error
  // output joins the pipe, so a failure shows the script's own message.
  const std::string command = std::string(MACHINING_PYTHON) + " " + PEER_CONTOUR_SCRIPT + " '" +
                              drive.host("c:\\K_T_R\\temp\\paradib.mun").string() + "' " + std::to_string(count) +
                              " " + std::to_string(area) + " 20 180,20 180,80 20,80 20,20 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, pipe)) out += buf;
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command << "\n" << out;
  // rfind from position 0 can match only at the start, so the output must begin with ok.
  EXPECT_EQ(out.rfind("ok", 0), 0u) << out;
  RecordProperty("peer_verdict", out);
  EXPECT_TRUE(error_reports().empty());
}

}  // namespace
