#pragma once
// The general application started on a fresh drive (so geo.boe is open under
// its two numbers and the fitting matrices are loaded), the binomials built,
// and helpers to write curve text blocks and read the store back.

#include <cstring>
#include <string>
#include <vector>

#include "commands/state.h"
#include "../app/app_fixture.h"
#include "frame/texts.h"
#include "correction/corr_curv.h"
#include "geometry/conversions.h"
#include "geometry/neighbours.h"
#include "geometry/registration.h"
#include "geometry/store.h"

class GeoTest : public AppTest {
 protected:
  GeoTest() {
    geometry::neighbours() = {};
    commands::state() = {};
    drive.write_text("c:\\K_T_R\\data\\lisdeapli.dat", "2 SI\n");
    started = !run_main();
    geometry::crea_vmatri();
    frame::state().real_settings[frame::kVanishingLength] = 1e-6;
    frame::state().int_settings[frame::kRegisteredCurveCount] = 1;
  }

  static constexpr const char* kStore = "c:\\K_T_R\\temp\\geo.boe";

  // Writes coeficie_pri.dat.
  void block(const std::string& text) { drive.write_text(geometry::kTextBlockPath, text); }
  // One text block from segments of coefficient triples.
  static std::string text_block(const std::vector<std::vector<std::array<double, 3>>>& segments) {
    std::string s;
    auto num = [](double v) { return rt::round_trip_number(v); };
    for (const auto& seg : segments) {
      s += "CURVA VDA\n";
      for (const auto& c : seg)
        s += std::to_string(seg.size()) + "," + num(c[0]) + "," + num(c[1]) + "," + num(c[2]) + "\n";
    }
    return s + "CURVA VDA\n -1    3.45   3.45   3.45  \nfin de curva\n";
  }
  // Stores and registers a curve; returns its number.
  int add_curve(const std::vector<std::vector<std::array<double, 3>>>& segments) {
    block(text_block(segments));
    frame::state().int_settings[frame::kRegisteredCurveCount] = 1;
    if (!geometry::store_text_block()) return 0;
    geometry::nuevacurva(-geometry::model().curve_count);
    return geometry::model().curve_count;
  }
  // The records of the store file as written.
  std::vector<double> store_file() {
    const std::string bytes = drive.read(kStore);
    std::vector<double> out(bytes.size() / 8 + 1, 0.0);
    if (!bytes.empty()) std::memcpy(&out[1], bytes.data(), bytes.size() / 8 * 8);
    return out;
  }
  bool started = false;
};
