// The tool-path writers on a fresh drive: the points and elements of
// reg44.dat and regs44.dat, and a machining run's preliminary path with its
// group boxes and re-pass entry file.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "frame/command_state.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "machining/path_records.h"
#include "machining/path_writers.h"
#include "machining/state.h"
#include "machining/tool_path_records.h"
#include "runtime/files.h"
#include "support/test_drive.h"

namespace {

using machining::PathSampleRecord;
using machining::ToolPathIndexRecord;
using machining::ToolPathRecord;

class PathWriters : public ::testing::Test {
 protected:
  PathWriters() {
    rt::files().close_all();
    frame::state().int_settings[frame::kToolPathRecordCount] = 0;
    frame::state().int_settings[frame::kToolPathElementCount] = 0;
    frame::state().active_param_11 = 0;
    frame::command_state().current_command = 39;
    machining::state() = {};
    geometry::model().current_radius = 10;
  }
  ~PathWriters() override { rt::files().close_all(); }

  template <class Layout>
  auto record(const std::string& path, const Layout& layout, size_t n) {
    const std::string bytes = drive.read(path);
    return layout.decode(std::string_view(bytes).substr((n - 1) * Layout::size, Layout::size));
  }
  size_t records(const std::string& path, size_t slot) { return drive.read(path).size() / slot; }
  PathSampleRecord group(size_t n) {
    return record(machining::kPrevGroupsFile.path(), machining::path_sample_layout, n);
  }
  // n preliminary points along x, tool centres 10 further in +y.
  void preliminary_points(int n) {
    for (int i = 1; i <= n; ++i)
      machining::ponereg44_new(0, 0, 29, i, 0, 5, 0, 1000, 3, 1, i + 0.5, 10, 5);
  }

  testing_support::TestDrive drive;
};

TEST_F(PathWriters, AnEmptyIndexStartsAtRecordOneAndDirZMinusOneIsAbsent) {
  struct Case {
    int dir_z;
    float stored;
    int16_t absent;
  };
  const Case cases[] = {{-1, 0, -1}, {0, 0, 0}, {7, 7, 0}};
  {
    machining::ToolPathWriter w;
    ToolPathRecord rec;
    for (const Case& c : cases) w.ponereg44(rec, 1, 1, 2, 3, 4, 5, c.dir_z, 1);
    EXPECT_TRUE(w.end_element(w.element_template()));
    EXPECT_FALSE(w.end_element(w.element_template()));  // no records since
    w.close();
  }
  EXPECT_EQ(frame::state().int_settings[frame::kToolPathRecordCount], 3);
  EXPECT_EQ(frame::state().int_settings[frame::kToolPathElementCount], 1);
  const auto idx = record(machining::kToolPathIndexFile.path(), machining::tool_path_index_layout, 1);
  EXPECT_EQ(idx.first_record, 1);
  EXPECT_EQ(idx.last_record, 3);
  for (size_t i = 0; i < 3; ++i) {
    const auto p = record(machining::kToolPathPointsFile.path(), machining::tool_path_point_layout, i + 1);
    EXPECT_EQ(p.dir_z, cases[i].stored) << cases[i].dir_z;
    EXPECT_EQ(p.dir_z_absent, cases[i].absent) << cases[i].dir_z;
    EXPECT_EQ(p.path_state, 1);
    EXPECT_EQ(p.dir_x, 4.0f);
  }
}

// A new element keeps the job flag, output order and mark of the last one
// (bytes 16 to 20) and follows no contour (bytes 21 to 24 zero), however
// the last one was marked.
TEST_F(PathWriters, ANewElementKeepsTheLastMarksAndClearsTheContour) {
  ToolPathIndexRecord before;
  before.first_record = before.last_record = 1;
  before.element_flag = 1;
  before.job_flag = 1;
  before.output_order = 3;
  before.output_mark = '*';
  before.contour_curve = -7;
  before.transform_number = 2;
  const std::string first = machining::tool_path_index_layout.encode(before);
  rt::replace_file(machining::kToolPathIndexFile.path(), first);
  frame::state().int_settings[frame::kToolPathRecordCount] = 1;
  frame::state().int_settings[frame::kToolPathElementCount] = 1;
  {
    machining::ToolPathWriter w;
    ToolPathRecord rec;
    w.ponereg44(rec, 0, 0, 0, 0, 0, 0, 0, 1);
    w.end_element(w.element_template());
  }  // written without close(): the counters already name the records
  const std::string index = drive.read(machining::kToolPathIndexFile.path());
  ASSERT_EQ(index.size(), 2u * machining::kToolPathSlot);
  const std::string made = index.substr(machining::kToolPathSlot);
  EXPECT_EQ(made.substr(16, 5), first.substr(16, 5));
  EXPECT_EQ(made.substr(21, 4), std::string(4, '\0'));
  EXPECT_EQ(made.substr(41, 2), std::string(2, '\0'));
  const auto idx = machining::tool_path_index_layout.decode(made);
  EXPECT_EQ(idx.first_record, 2);
  EXPECT_EQ(idx.last_record, 2);
}

// Eleven records in the first group, ten in each later one; the record of
// the group being filled holds its first record at once, and the end
// writes the last, partial group. Z values lose active_param_11.
TEST_F(PathWriters, PreliminaryGroupsCloseAtElevenThenEveryTen) {
  frame::state().active_param_11 = 2;
  machining::state().segment_tag = 41.6;
  machining::begin_preliminary_path();
  preliminary_points(11);
  EXPECT_EQ(machining::state().prev_tad_record, 1);
  EXPECT_EQ(machining::state().prev_group_count, 1);
  preliminary_points(10);
  preliminary_points(4);
  machining::end_preliminary_path();

  struct Expected {
    int first, last;
    float min_x, max_x;
  };
  // Tool centres x = i, second points x = i + 0.5.
  const Expected groups[] = {{1, 11, 1, 11.5f}, {12, 21, 1, 10.5f}, {22, 25, 1, 4.5f}};
  ASSERT_EQ(records(machining::kPrevGroupsFile.path(), machining::kPathSampleSlot), 3u);
  for (size_t g = 0; g < 3; ++g) {
    const PathSampleRecord r = group(g + 1);
    EXPECT_EQ(r.first_record, groups[g].first) << g;
    EXPECT_EQ(r.last_record, groups[g].last) << g;
    EXPECT_EQ(r.min_x, groups[g].min_x) << g;
    EXPECT_EQ(r.max_x, groups[g].max_x) << g;
    EXPECT_EQ(r.min_y, 10.0f) << g;
    EXPECT_EQ(r.max_y, 10.0f) << g;
  }
  ASSERT_EQ(records(machining::kPrevMovesFile.path(), machining::kPrevMoveSlot), 25u);
  const auto p = record(machining::kPrevMovesFile.path(), machining::tool_path_prev_layout, 25);
  EXPECT_EQ(p.code, 29);
  EXPECT_EQ(p.z, 3.0f);
  EXPECT_EQ(p.second_z, 3.0f);
  EXPECT_EQ(p.segment_tag, 42);
  EXPECT_EQ(p.element_number, 3.0f);
  EXPECT_EQ(p.side, 1);
  const std::string entry = drive.read(machining::repass_entry_path(0));
  EXPECT_EQ(entry.substr(0, entry.find('\r')), "1,10,3,3,1");
  EXPECT_EQ(std::count(entry.begin(), entry.end(), '\n'), 25);
}

// The entry lines go out in blocks: a file closed and reopened in the middle
// of the run, as a new zone does, and the last file both get every line in
// order.
TEST_F(PathWriters, EntryLinesReachTheirFileWhenItIsReopenedAndAtTheEnd) {
  auto lines_of = [&](int repass) {
    const std::string entry = drive.read(machining::repass_entry_path(repass));
    return std::make_pair(size_t(std::count(entry.begin(), entry.end(), '\n')),
                          entry.substr(entry.rfind('\n', entry.size() - 2) + 1));
  };
  machining::begin_preliminary_path();
  preliminary_points(7000);  // past one block
  rt::files().close(machining::kRepassEntryChannel);
  EXPECT_EQ(lines_of(0), std::make_pair(size_t(7000), std::string("7000,10,5,3,1\r\n")));
  rt::files().open_output(machining::kRepassEntryChannel, machining::repass_entry_path(1));
  rt::files().print(machining::kRepassEntryChannel, "first");
  preliminary_points(3);
  machining::end_preliminary_path();
  EXPECT_EQ(drive.read(machining::repass_entry_path(1)), "first\r\n1,10,5,3,1\r\n2,10,5,3,1\r\n3,10,5,3,1\r\n");
  EXPECT_EQ(lines_of(0).first, 7000u);
}

// The element and the side end each entry line as the shortest form of
// their doubles: plain digits up to five, a power of ten beyond.
TEST_F(PathWriters, EntryLinesEndInTheShortestFormsOfElementAndSide) {
  // {element, side}
  const std::pair<int, int> cases[] = {{0, 1},         {1, -1},          {-1, -30000},  {9, 9},
                                       {-9, -9},       {10, 10},         {-10, -10},    {99999, 32767},
                                       {-99999, -32768}, {100000, 1},    {-100000, 0},  {123456789, 1},
                                       {-80001, -30000}};
  machining::begin_preliminary_path();
  for (const auto& [element, side] : cases) machining::ponereg44_new(0, 0, 29, 1, 2, 3, 0, 0, element, side, 1, 2, 3);
  machining::end_preliminary_path();
  auto shortest = [](int v) {
    char number[32];
    return std::string(number, std::to_chars(number, number + sizeof number, double(v)).ptr);
  };
  std::string expected;
  for (const auto& [element, side] : cases) expected += "1,2,3," + shortest(element) + "," + shortest(side) + "\r\n";
  EXPECT_EQ(drive.read(machining::repass_entry_path(0)), expected);
}

// The twenty-first call closes group 2 at once.
TEST_F(PathWriters, TheTwentyFirstCallClosesTheSecondGroup) {
  machining::begin_preliminary_path();
  preliminary_points(21);
  EXPECT_EQ(machining::state().prev_tad_record, 2);
  machining::end_preliminary_path();
  EXPECT_EQ(group(2).last_record, 21);
  EXPECT_EQ(group(3).first_record, 22);
}

// The box tests are strict: a tool centre equal to the minimum leaves it,
// which shows on a minimum of +0 met by -0.
TEST_F(PathWriters, AnEqualMinimumLeavesTheBox) {
  machining::begin_preliminary_path();
  machining::ponereg44_new(0, 0, 29, 0.0, 0, 0, 0, 0, 1, 1, 10, 0, 0);
  machining::ponereg44_new(0, 0, 29, -0.0, 0, 0, -0.0, 0, 1, 1, 10, 0, 0);
  EXPECT_FALSE(std::signbit(machining::state().prev_box_min_x));
  machining::ponereg44_new(0, 0, 29, -1.0, 0, 0, 0, 0, 1, 1, 10, 0, 0);
  EXPECT_EQ(machining::state().prev_box_min_x, -1.0);
  machining::end_preliminary_path();
}

}  // namespace
