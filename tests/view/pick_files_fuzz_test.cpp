// Mangled copies of the binary working files that the segment pick and the
// mouse points of the curve correction read: hovering and clicking over them
// must end without an error box and leave only finite guide lines. Run under
// the sanitizer build as well; inputs it once failed on stay below as cases.

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pick_fixture.h"

namespace {

constexpr const char* kSegments = "c:\\K_T_R\\temp\\tramos.dat";
constexpr const char* kOffsets = "c:\\K_T_R\\temp\\regs44prev.dat";
constexpr const char* kCorrectionPoints = "c:\\K_T_R\\temp\\filepuun.dat";

std::string seed_segments() {
  std::string all;
  for (int k = 0; k < 3; ++k)
    all += PackedRecord(122).at(0, 0.0).at(16, -20.0 * k).at(24, 100.0).at(40, -20.0 * k).at(48, int32_t(k - 1)).bytes;
  return all;
}
std::string seed_offsets() {
  std::string all;
  for (int k = 0; k < 3; ++k)
    all += PackedRecord(91).at(2, 0.0f).at(10, -40.0f * float(k)).at(14, 1.0f).at(83, 100.0f).at(87, 0.0f).bytes;
  return all;
}
std::string seed_correction_points() {
  std::string all;
  for (int k = 1; k <= 6; ++k) all += PackedRecord(100).at(0, 15.0f * float(k)).at(8, 200.0f).bytes;
  return all;
}

// Overwrites aligned reals with values a broken writer leaves, flips bytes
// or cuts the file short.
std::string mangle_pick(std::string s, std::mt19937& rng) {
  const double doubles[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e308,
                            1e300, 4e9, -0.0};
  const float floats[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(), 3e38f,
                          -1e20f, 1e-40f};
  const int edits = 1 + int(rng() % 5);
  for (int e = 0; e < edits && !s.empty(); ++e) {
    const size_t at = rng() % s.size();
    switch (rng() % 5) {
      case 0:
        if (at + 8 <= s.size()) std::memcpy(s.data() + (at & ~size_t(7)), &doubles[rng() % std::size(doubles)], 8);
        break;
      case 1:
        if (at + 4 <= s.size()) std::memcpy(s.data() + at, &floats[rng() % std::size(floats)], 4);
        break;
      case 2: s[at] = char(rng() % 256); break;
      case 3: s.resize(at); break;
      default: s.insert(at, size_t(1 + rng() % 7), char(rng() % 256)); break;
    }
  }
  return s;
}

class PickFilesFuzz : public PickView {
 protected:
  void hover(double x, double y) { view::Picture1_MouseMove(0, 0, float(x), float(y)); }
  // One round over the three files as they stand.
  void exercise(int round) {
    auto& c = cmd();
    auto& s = frame::state();
    view::state().path_segment_count = 3;
    s.int_settings[frame::kSegmentsFromPreliminaryPath] = round % 2;
    c.current_command = 178;
    for (const double y : {0.0, 20.0, 40.0}) hover(50, y);
    s.int_settings[frame::kCurrentCurve] = 2;
    correction::state().correction_point_count = 6;
    correction::state().correction_points_shown = 1;
    c.current_command = 119;
    for (const double x : {5.0, 45.0, 62.0, 95.0}) hover(x, -200);
    click(30, -200);
    view::painting();
  }
  void expect_sound(const std::string& what) {
    EXPECT_TRUE(error_reports().empty()) << what;
    for (int i : {1, 2}) {
      const auto& l = lines.at(i);
      EXPECT_TRUE(std::isfinite(l.X1) && std::isfinite(l.Y1) && std::isfinite(l.X2) && std::isfinite(l.Y2)) << what;
    }
  }
  void write_all(const std::string& segments, const std::string& offsets, const std::string& points) {
    for (const auto& [path, bytes] : {std::pair{kSegments, &segments}, {kOffsets, &offsets}, {kCorrectionPoints, &points}})
      std::ofstream(drive.host(path), std::ios::binary | std::ios::trunc) << *bytes;
  }
};

// Inputs the mangling once failed on: a cut segment record with an end the
// surface cannot draw, and a correction point with no finite height beside
// the point under the cursor.
TEST_F(PickFilesFuzz, FoundInputsArePassedOver) {
  std::string far_segment(17, '\0');
  const double far = 2.2471164185778949e+307;
  std::memcpy(far_segment.data(), &far, 8);
  std::string points = seed_correction_points();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(points.data() + 100 + 8, &nan, 4);  // point 2
  const struct {
    const char* name;
    std::string segments, points;
  } cases[] = {{"far segment end", far_segment, seed_correction_points()},
               {"point without height", seed_segments(), points}};
  for (const auto& k : cases) {
    write_all(k.segments, seed_offsets(), k.points);
    exercise(0);
    expect_sound(k.name);
    cmd().segment_step_index = 0;
  }
  // The point without height is not joined: the cursor on point 3 shows
  // point 3 alone.
  cmd().current_command = 119;
  hover(45, -200);
  EXPECT_NEAR(lines.at(1).X2, 45, 1e-4);
  EXPECT_EQ(frame::state().message_text.find("DXYZ", frame::state().message_text.find("DXYZ") + 1), std::string::npos);
}

TEST_F(PickFilesFuzz, MangledFilesAreHoveredAndClickedSafely) {
  std::mt19937 rng(20261217);
  // KTR_FUZZ_RUNS asks for a longer run.
  const int runs = qEnvironmentVariableIsSet("KTR_FUZZ_RUNS") ? qEnvironmentVariableIntValue("KTR_FUZZ_RUNS") : 40;
  for (int run = 0; run < runs; ++run) {
    write_all(mangle_pick(seed_segments(), rng), mangle_pick(seed_offsets(), rng), mangle_pick(seed_correction_points(), rng));
    exercise(run);
    expect_sound("run " + std::to_string(run));
    if (HasFailure()) break;
  }
}

}  // namespace
