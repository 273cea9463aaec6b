// The curve model on its own floor: this test links the geometry and frame
// libraries over the run time, the platform and fitpack, and nothing above
// them. The frame's upward calls are filled with recorders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/command_state.h"
#include "frame/message_list.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/conversions.h"
#include "geometry/evaluation.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/neighbours.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "support/test_drive.h"

namespace {

class GeometryFloor : public ::testing::Test {
 protected:
  GeometryFloor() {
    frame::state() = {};
    frame::command_state() = {};
    geometry::model() = {};
    geometry::neighbours() = {};
    rt::trap_globals() = {};
    frame::upcalls() = {};
    auto& up = frame::upcalls();
    up.main_caption = [] { return rt::Bytes("floor"); };
    up.show_readout = [this](const rt::Bytes& t) { calls.push_back("readout " + t); };
    up.repaint = [this] { calls.push_back("repaint"); };
    up.surface_line = [this](float, float, float, float, int) { calls.push_back("line"); };
    up.surface_circle = [this](float, float, float, int) { calls.push_back("circle"); };
    up.draw_curve = [this](int curve, int colour) {
      calls.push_back("curve " + std::to_string(curve) + " " + std::to_string(colour));
    };
    up.curve_storing_done = [this] { calls.push_back("storing done"); };
    up.end_program = [this](int code) { calls.push_back("end " + std::to_string(code)); };

    // What the start-up sets up for the curve routines: the message table,
    // the store under its two numbers, the tables, the fitting matrices and
    // the binomials.
    frame::state().language = 1;
    rt::Trap t("floor test");
    frame::open_message_table(t, 1);
    const rt::Bytes store = frame::temp_path("geo.boe");
    rt::files().open_random(frame::kGeoStoreFile, store, 8);
    rt::files().open_binary(frame::kGeoStoreBytesFile, store);
    geometry::size_model_tables();
    geometry::load_fitting_matrices(t);
    geometry::crea_vmatri();
    frame::state().real_settings[frame::kVanishingLength] = 1e-6;
    frame::state().geo_header_length = 15;
  }
  ~GeometryFloor() override {
    rt::files().close_all();
    frame::upcalls() = {};
  }

  testing_support::TestDrive drive;
  std::vector<std::string> calls;
};

TEST_F(GeometryFloor, StoresRefitsAndEvaluatesACurveWithoutTheWindowsAbove) {
  // One straight segment from (0, 0, 0) to (10, 0, 0).
  drive.write_text(geometry::kTextBlockPath,
                   "CURVA VDA\n2,0,0,0\n2,10,0,0\nCURVA VDA\n -1    3.45   3.45   3.45  \nfin de curva\n");
  frame::state().int_settings[frame::kRegisteredCurveCount] = 1;
  ASSERT_TRUE(geometry::store_text_block());
  ASSERT_EQ(geometry::model().curve_count, 1);
  // Storing outside the correction command hands the panel's button over.
  EXPECT_EQ(calls, std::vector<std::string>{"storing done"});
  EXPECT_EQ(frame::state().int_settings[frame::kRegisteredCurveCount], 0);
  geometry::nuevacurva(-1);

  frame::state().int_settings[frame::kRegisteredCurveCount] = 1;
  geometry::nuevacurvatrasmin(1);
  EXPECT_GT(geometry::model().curve_state_table.at(5, 1), 0);
  EXPECT_FALSE(rt::files().is_open(geometry::kTextBlockFile));

  geometry::CoefficientArray c(1, 30, 30, 3);
  int nu = 0, nv = 0;
  // The element's first block, listed after the element's header.
  const int element = geometry::model().curve_table.at(10, 1);
  const int first_block = geometry::geo_int(int64_t(element) + frame::state().geo_header_length + 1);
  geometry::coef_de_curv(first_block, nu, nv, c, 1);
  ASSERT_EQ(nu, 2);
  geometry::Vec3 p{};
  double nx = 0, ny = 0, nz = 0;
  geometry::PTosceb(0.5, 0.0, nu, nv, p, c, 1, nx, ny, nz);
  EXPECT_NEAR(p[1], 5.0, 1e-9);
  EXPECT_NEAR(p[2], 0.0, 1e-9);
  EXPECT_NEAR(p[3], 0.0, 1e-9);
  // No error reached the reporter, so no box was shown.
  EXPECT_TRUE(drive.boxes().records().empty());
}

TEST_F(GeometryFloor, TheMessageListIsAModelOfFiftyOneLinesThatTheListBoxFollows) {
  std::vector<int> rows;
  frame::upcalls().message_list_changed = [&](int row) { rows.push_back(row); };
  auto say = [](const std::string& text, int key) {
    frame::state().message_text = text;
    frame::ges_masinfo(key);
  };
  say("a", 2);
  say("b", 2);  // the same key overwrites
  say("", -1);  // a clear blanks the lines it has
  for (int i = 0; i < 60; ++i) say("n" + std::to_string(i), 1);
  const auto& lines = frame::state().message_lines;
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines[50], "n59");
  EXPECT_EQ(lines[0], "n9");
  EXPECT_EQ((std::vector<int>{rows[0], rows[1], rows[2], rows[3]}), (std::vector<int>{0, 0, -1, 1}));
  EXPECT_EQ(rows.back(), 50);
}

}  // namespace
