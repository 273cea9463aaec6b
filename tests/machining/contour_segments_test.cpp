// The contour as segments and boxed steps (trms1.dat, curv1.trm) and the
// two-level grid over the steps (regs44prev.rrr, regs44prev.sss).

#include <string>
#include <utility>
#include <vector>

#include "../geometry/geo_fixture.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "machining/contour_segments.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "runtime/files.h"

namespace {

using machining::ListPoint;

class ContourSegments : public GeoTest {
 protected:
  ContourSegments() { machining::state() = {}; }

  template <class Record, class Layout>
  std::vector<Record> read(const char* path, const Layout& layout, int slot, int count) {
    const std::string bytes = drive.read(path);
    std::vector<Record> out;
    for (int k = 0; k < count; ++k) out.push_back(layout.decode(bytes.substr(size_t(k) * slot, size_t(slot))));
    return out;
  }
  std::vector<std::pair<int, int>> step_ranges() {
    std::vector<std::pair<int, int>> out;
    for (const auto& s : read<machining::ContourStepRecord>("c:\\K_T_R\\temp\\curv1.trm", machining::contour_step_layout,
                                                            26, machining::state().segment_count))
      out.emplace_back(s.first, s.last);
    return out;
  }
  static std::vector<ListPoint> along_x(int n) {
    std::vector<ListPoint> p;
    for (int k = 0; k < n; ++k) p.push_back({double(k), 0, 0, 1, 0, 1, 0, 2, 3});
    return p;
  }
};

TEST_F(ContourSegments, StepsOfTwentySegmentsShareTheirEnds) {
  struct Case {
    int points;
    std::vector<std::pair<int, int>> steps;
  } cases[] = {{20, {{1, 19}}}, {22, {{1, 19}, {19, 21}}}, {1, {}}, {0, {}}, {42, {{1, 19}, {19, 39}, {39, 41}}}};
  for (const auto& c : cases) {
    machining::split_contour(along_x(c.points));
    EXPECT_EQ(step_ranges(), c.steps) << c.points;
  }
  // Records carry both ends, normals, R and U, the end's element.
  machining::split_contour(along_x(3));
  const auto seg = read<machining::ContourSegmentRecord>("c:\\K_T_R\\temp\\trms1.dat", machining::contour_segment_layout,
                                                         104, 2);
  EXPECT_EQ(seg[1].start_x, 1);
  EXPECT_EQ(seg[1].end_x, 2);
  EXPECT_EQ(seg[1].end_j, 1);
  EXPECT_EQ(seg[1].start_r, 2);
  EXPECT_EQ(seg[1].end_u, 3);
  EXPECT_EQ(seg[1].element_change, 0);
  EXPECT_TRUE(rt::files().is_open(55));
}

TEST_F(ContourSegments, ElementsJoinOrTheGapIsShown) {
  struct Case {
    double gap;
    size_t boxes;
    double joined_x;
  } cases[] = {{0.005, 0, 1.0}, {0.02, 1, 1.02}};
  for (const auto& c : cases) {
    const size_t before = drive.boxes().count();
    machining::split_contour({{0, 0, 0, 1, 0, 1, 0, 0, 0}, {1, 0, 0, 1, 0, 1, 0, 0, 0}, {1 + c.gap, 0, 0, 2, 0, 1, 0, 0, 0},
                              {5, 0, 0, 2, 0, 1, 0, 0, 0}});
    EXPECT_EQ(drive.boxes().count(), before + c.boxes) << c.gap;
    if (c.boxes) {
      EXPECT_EQ(drive.boxes().records().back().text(), frame::text(1046));
    }
    const auto seg = read<machining::ContourSegmentRecord>("c:\\K_T_R\\temp\\trms1.dat",
                                                           machining::contour_segment_layout, 104, 3);
    EXPECT_DOUBLE_EQ(seg[2].start_x, c.joined_x) << c.gap;
    EXPECT_EQ(seg[1].element_change, 1);
  }
}

TEST_F(ContourSegments, WholeCurveSplitDropsRepeatedPoints) {
  auto p = along_x(5);
  p.insert(p.begin() + 2, p[2]);
  for (int whole : {0, 1}) {
    machining::state().whole_curve_split = whole;
    machining::split_contour(p);
    EXPECT_EQ(step_ranges(), (std::vector<std::pair<int, int>>{{1, whole ? 4 : 5}})) << whole;
  }
}

TEST_F(ContourSegments, GridBoxesThreeStepsAndFifteenBoxes) {
  struct Case {
    int steps;
    std::vector<std::pair<int, int>> level1, level2;
  } cases[] = {{1, {{1, 1}}, {{1, 1}}},
               {3, {{1, 3}}, {{1, 1}}},
               {4, {{1, 3}, {4, 4}}, {{1, 2}}},
               {45, {}, {{1, 15}}},
               {46, {}, {{1, 15}, {16, 16}}},
               {0, {}, {}}};
  for (const auto& c : cases) {
    rt::Bytes block;
    for (int k = 1; k <= c.steps; ++k)
      block += machining::contour_step_layout.encode({0, 10.0f * (k - 1), 0, 10.0f * k, 1, 20 * k - 20, 20 * k});
    drive.write_text("c:\\K_T_R\\temp\\curv1.trm", "");
    rt::files().open_binary(7, "c:\\K_T_R\\temp\\curv1.trm");
    if (!block.empty()) rt::files().put_bytes(7, 1, block);
    rt::files().close(7);
    machining::state().segment_count = c.steps;
    machining::cuadricula();
    const int n1 = view::state().grid_rrr_count, n2 = frame::state().grid_sss_count;
    EXPECT_EQ(n1, (c.steps + 2) / 3) << c.steps;
    EXPECT_EQ(machining::state().last_contour_segment, 20 * c.steps) << c.steps;
    const auto r1 = read<machining::PathSampleRecord>("c:\\K_T_R\\temp\\regs44prev.rrr", machining::path_sample_layout,
                                                      24, n1);
    const auto r2 = read<machining::PathSampleRecord>("c:\\K_T_R\\temp\\regs44prev.sss", machining::path_sample_layout,
                                                      24, n2);
    std::vector<std::pair<int, int>> got1, got2;
    for (const auto& r : r1) got1.emplace_back(r.first_record, r.last_record);
    for (const auto& r : r2) got2.emplace_back(r.first_record, r.last_record);
    if (!c.level1.empty()) {
      EXPECT_EQ(got1, c.level1) << c.steps;
    }
    EXPECT_EQ(got2, c.level2) << c.steps;
    // Each box is the hull of what it covers.
    for (const auto& r : r1) {
      EXPECT_EQ(r.min_x, 10.0f * (r.first_record - 1)) << c.steps;
      EXPECT_EQ(r.max_x, 10.0f * r.last_record) << c.steps;
    }
  }
  // The readers look through the grid with their margin: only steps near.
  std::vector<int> near;
  for (const auto& s : machining::steps_near(205, 0.5, 205, 0.5, 1)) near.push_back(s.last / 20);
  EXPECT_EQ(near, std::vector<int>{});  // no steps left after the empty contour
  rt::Bytes block;
  for (int k = 1; k <= 46; ++k)
    block += machining::contour_step_layout.encode({0, 10.0f * (k - 1), 0, 10.0f * k, 1, 20 * k - 20, 20 * k});
  rt::files().open_binary(7, "c:\\K_T_R\\temp\\curv1.trm");
  rt::files().put_bytes(7, 1, block);
  rt::files().close(7);
  machining::state().segment_count = 46;
  machining::cuadricula();
  for (const auto& [margin, expected] :
       std::vector<std::pair<double, std::vector<int>>>{{1, {21}}, {6, {20, 21, 22}}, {-20, {}}}) {
    near.clear();
    for (const auto& s : machining::steps_near(205, 0.5, 205, 0.5, margin)) near.push_back(s.last / 20);
    EXPECT_EQ(near, expected) << margin;
  }
  EXPECT_TRUE(error_reports().empty());
}

}  // namespace
