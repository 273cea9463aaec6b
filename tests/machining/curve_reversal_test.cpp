// The reversal of a contour curve computed in memory (reverse_curve), and
// invcurv on a drive: what it writes, and that a refused curve leaves every
// file and table as it was after one message naming the file and record.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/damaged_reals.h"
#include "../geometry/geo_fixture.h"
#include "fuzz/reversal_bytes.h"
#include "commands/approximation_panel.h"
#include "commands/execution.h"
#include "frame/command_state.h"
#include "frame/state.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/nearest.h"
#include "geometry/numerics.h"
#include "geometry/records.h"
#include "geometry/sampling.h"
#include "geometry/store.h"
#include "machining/curve_reversal.h"
#include "machining/jobs.h"
#include "machining/state.h"
#include "runtime/files.h"
#include "view/projection.h"
#include "view/state.h"

namespace {

using machining::CurveReversal;
using machining::ReversalInput;
using machining::ReversalRefused;

constexpr size_t kRecord = 202;

std::string record_of(const std::string& line) {
  std::string r = line;
  r.resize(kRecord, ' ');
  return r;
}

// A point line with element c at x = k (normal (0, 1, 0), R 5, U 0.25).
std::string point(int k, int c) {
  return std::to_string(k) + ",2.5," + std::to_string(-k) + "," + std::to_string(c) + ",0,1,0.125,5,0.25";
}

// The nine numbers of each whole record of a block.
std::vector<std::vector<double>> numbers(const std::string& block) {
  std::vector<std::vector<double>> out;
  for (size_t at = 0; at + kRecord <= block.size(); at += kRecord) {
    std::istringstream in(block.substr(at, kRecord));
    std::vector<double> v;
    std::string field;
    while (std::getline(in, field, ',')) v.push_back(std::stod(field));
    out.push_back(v);
  }
  return out;
}

// A curve of n lines at records 1..n of its block (elements `elements`),
// tool side 1, stretch a/fa to b/fb, block count 9 and elements 1 and 4.
ReversalInput curve_input(const std::vector<int>& elements, int a = 0, float fa = 0, int b = -1, float fb = 1) {
  ReversalInput in;
  in.curve = 3;
  in.block_first = 1;
  for (size_t k = 0; k < elements.size(); ++k) in.block += record_of(point(int(k) + 1, elements[k]));
  in.state[5] = int(elements.size());
  in.state[9] = 1;
  in.state[10] = int(elements.size());
  in.state[17] = 1;
  in.state[20] = 1;
  for (int k = 9; k <= 20; ++k) in.ends[size_t(k)] = k;
  in.record.head = {a, fa, b, fb, 0, {}};
  in.record.tail.block_count = 9;
  in.record.tail.start_option = 1;
  in.record.tail.end_option = 4;
  return in;
}

TEST(CurveReversal, RenumbersTheElementsInTheNewOrderAndTurnsTheNormals) {
  // Records 10 to 14 of a block from record 8 on; 8, 9 and 15 belong to others.
  ReversalInput in = curve_input({3, 3, 4, 4, 4});
  const std::string other = record_of("9,9,9,9,9,9,9,9,9");
  in.block = other + other + in.block + other;
  in.block_first = 8;
  in.state[9] = 10;
  in.state[10] = 14;
  const CurveReversal r = machining::reverse_curve(in);
  ASSERT_EQ(r.block.size(), in.block.size());
  EXPECT_EQ(r.block.substr(0, 2 * kRecord), other + other);
  EXPECT_EQ(r.block.substr(7 * kRecord), other);
  const auto lines = numbers(r.block.substr(2 * kRecord, 5 * kRecord));
  const int elements[] = {1, 1, 1, 2, 2};
  for (size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    const std::vector<double> want = {double(5 - k), 2.5, -double(5 - k), double(elements[k]), 0, -1, -0.125, 5, -0.25};
    EXPECT_EQ(lines[k], want);
  }
  // No "-0" and no blanks: the shortest text of each number, then padding.
  EXPECT_EQ(r.block.substr(2 * kRecord, kRecord), record_of("5,2.5,-5,1,0,-1,-0.125,5,-0.25"));
  // Without side lists the working list is the reversed main list.
  EXPECT_EQ(r.working_list.size(), 5 * (kRecord + 2));
  EXPECT_EQ(r.working_list.substr(0, kRecord), r.block.substr(2 * kRecord, kRecord));
  // curv1.mm1: the records as they were, last first.
  EXPECT_EQ(r.last_reversed.substr(0, kRecord), in.block.substr(6 * kRecord, kRecord));
  EXPECT_EQ(r.state[17], 0);
  EXPECT_EQ(r.state[20], 2);
  EXPECT_EQ(r.tool_side, 2);
  EXPECT_EQ(r.tool_side_sign, -1);
  EXPECT_EQ(r.normals_reversed, 0);
  // Ends exchanged, directions turned: start (9..11) = old end, and so on.
  const std::vector<double> ends(r.ends.begin() + 9, r.ends.end());
  EXPECT_EQ(ends, (std::vector<double>{15, 16, 17, -18, -19, -20, 9, 10, 11, -12, -13, -14}));
  // Element pair: e1 = 9 - 4 + 1, e2 = 9 - 1 + 1.
  EXPECT_EQ(r.record.tail.start_option, 6);
  EXPECT_EQ(r.record.tail.end_option, 9);
}

TEST(CurveReversal, MirrorsTheStretch) {
  struct Case {
    int a;
    float fa;
    int b;
    float fb;
    int want_a;
    float want_fa;
    int want_b;
    float want_fb;
  } cases[] = {
      {3, 0.25f, 8, 0.5f, 12, 0.5f, 17, 0.75f},
      {3, 0.25f, -1, 0.5f, -1, 0.5f, 17, 0.75f},  // to the end: the start now
      {0, 0.5f, 10, 0.25f, 10, 0.75f, 0, 0.5f},  // a start of 0 stays
      {-1, 0.5f, 8, 0.25f, 12, 0.75f, -1, 0.5f},  // "to the end" turned round turns back
      {1, 0.f, 20, 0.f, 1, 0.f, 19, 1.f},         // to the last line: the start is line 1, not line 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    const CurveReversal r = machining::reverse_curve(curve_input(std::vector<int>(20, 1), c.a, c.fa, c.b, c.fb));
    EXPECT_EQ(r.record.head.first_segment, c.want_a);
    EXPECT_FLOAT_EQ(r.record.head.start_parameter, c.want_fa);
    EXPECT_EQ(r.record.head.last_segment, c.want_b);
    EXPECT_FLOAT_EQ(r.record.head.end_parameter, c.want_fb);
  }
}

// With a side list of sign +1 only and side 1: the side becomes 2, the list
// is held as the one of sign -1, and it is the working list.
TEST(CurveReversal, ExchangesTheSideListsAndWorksOnTheNewSidesList) {
  ReversalInput in = curve_input({1, 1, 2});
  in.block += record_of(point(7, 1)) + record_of(point(8, 1)) + record_of(point(9, 2));
  in.state[11] = 1;
  in.state[13] = 4;
  in.state[14] = 6;
  const CurveReversal r = machining::reverse_curve(in);
  EXPECT_EQ(r.state[11], 0);
  EXPECT_EQ(r.state[12], 1);
  EXPECT_EQ(r.state[15], 4);
  EXPECT_EQ(r.state[16], 6);
  EXPECT_EQ(r.state[13], 0);
  EXPECT_EQ(r.tool_side_sign, -1);
  EXPECT_EQ(numbers(r.block.substr(3 * kRecord))[0][0], 9);  // the side list reversed too
  EXPECT_EQ(r.working_list.substr(0, kRecord), r.block.substr(3 * kRecord, kRecord));
  EXPECT_EQ(r.last_reversed.substr(0, kRecord), in.block.substr(5 * kRecord, kRecord));
}

TEST(CurveReversal, TwiceRestoresSideEndsStretchAndPoints) {
  ReversalInput in = curve_input({1, 1, 2, 2, 3, 3, 3, 4, 4, 4}, 2, 0.25f, 7, 0.5f);
  // A side list of each sign, their elements numbered from 1 as a reversal
  // leaves them.
  for (int k = 0; k < 10; ++k) in.block += record_of(point(20 + k, k % 5 >= 2 ? 2 : 1));
  for (int k = 11; k <= 12; ++k) in.state[size_t(k)] = 1;
  in.state[13] = 11, in.state[14] = 15, in.state[15] = 16, in.state[16] = 20;
  in.state[5] = 10;
  const CurveReversal once = machining::reverse_curve(in);
  ReversalInput again = in;
  again.state = once.state, again.ends = once.ends, again.record = once.record, again.block = once.block;
  const CurveReversal twice = machining::reverse_curve(again);
  EXPECT_EQ(twice.state[20], in.state[20]);
  EXPECT_EQ(twice.tool_side, 1);
  for (int k = 11; k <= 16; ++k) EXPECT_EQ(twice.state[size_t(k)], in.state[size_t(k)]) << k;
  EXPECT_EQ(twice.ends, in.ends);
  EXPECT_EQ(twice.record.head.first_segment, 2);
  EXPECT_FLOAT_EQ(twice.record.head.start_parameter, 0.25f);
  EXPECT_EQ(twice.record.head.last_segment, 7);
  EXPECT_FLOAT_EQ(twice.record.head.end_parameter, 0.5f);
  EXPECT_EQ(twice.record.tail.start_option, 1);
  EXPECT_EQ(twice.record.tail.end_option, 4);
  EXPECT_EQ(geometry::encode_curve_parameters(twice.record), geometry::encode_curve_parameters(in.record));
  // Elements stay numbered in running order (here as they were).
  EXPECT_EQ(numbers(twice.block), numbers(in.block));
}

TEST(CurveReversal, RefusesWhatCannotBeReversed) {
  const std::string cache(frame::kCurveCache.view()), parameters(geometry::kCurveParametersPath.view());
  struct Case {
    const char* what;
    void (*spoil)(ReversalInput&);
    ReversalRefused::Kind kind;
    std::string file;
    int64_t record;
  } cases[] = {
      {"no main list", [](ReversalInput& in) { in.state[9] = 0; }, ReversalRefused::kNoMainList, cache, 0},
      {"NaN start fraction", [](ReversalInput& in) { in.record.head.start_parameter = std::nanf(""); },
       ReversalRefused::kBadRecord, parameters, 3},
      {"infinite end fraction", [](ReversalInput& in) { in.record.head.end_parameter = INFINITY; },
       ReversalRefused::kBadRecord, parameters, 3},
      {"start beyond the list", [](ReversalInput& in) { in.record.head.first_segment = 6; }, ReversalRefused::kBadRecord,
       parameters, 3},
      {"end beyond the list", [](ReversalInput& in) { in.record.head.last_segment = 2000000000; },
       ReversalRefused::kBadRecord, parameters, 3},
      {"element pair overflows", [](ReversalInput& in) { in.record.tail.end_option = -2147483647; },
       ReversalRefused::kBadRecord, parameters, 3},
      {"line count beyond the main list", [](ReversalInput& in) { in.state[5] = 6; }, ReversalRefused::kBadRecord,
       cache, 5},
      {"list beyond the block", [](ReversalInput& in) { in.state[10] = 6; }, ReversalRefused::kBadRecord, cache, 6},
      {"a word for a number", [](ReversalInput& in) { in.block.replace(2 * kRecord, 3, "abc"); },
       ReversalRefused::kBadRecord, cache, 3},
      {"eight numbers", [](ReversalInput& in) { in.block.replace(kRecord, kRecord, record_of("1,2,3,4,5,6,7,8")); },
       ReversalRefused::kBadRecord, cache, 2},
      {"nan in a line", [](ReversalInput& in) { in.block.replace(0, kRecord, record_of("nan,2,3,4,5,6,7,8,9")); },
       ReversalRefused::kBadRecord, cache, 1},
      {"a blank record", [](ReversalInput& in) { in.block.replace(3 * kRecord, kRecord, std::string(kRecord, ' ')); },
       ReversalRefused::kBadRecord, cache, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReversalInput in = curve_input({1, 1, 2, 2, 2}, 1, 0.5f, 3, 0.5f);
    c.spoil(in);
    try {
      const auto span = machining::reversal_span(in.state, 5);
      EXPECT_EQ(span.first, 1);
      machining::reverse_curve(in);
      ADD_FAILURE() << "not refused";
    } catch (const ReversalRefused& r) {
      EXPECT_EQ(r.kind, c.kind);
      EXPECT_EQ(std::string(r.file), c.file);
      EXPECT_EQ(r.record, c.record);
    }
  }
}

TEST(CurveReversal, SpanRefusesListsOutsideTheFileOrIntoEachOther) {
  machining::CurveStateRow st{};
  st[9] = 10, st[10] = 14;
  EXPECT_EQ(machining::reversal_span(st, 20), (std::pair<int64_t, int64_t>{10, 14}));
  st[12] = 1, st[15] = 3, st[16] = 5;
  EXPECT_EQ(machining::reversal_span(st, 20), (std::pair<int64_t, int64_t>{3, 14}));
  struct Case {
    int field, value;
    int64_t record;
  } cases[] = {{10, 21, 21}, {10, 9, 9}, {9, -4, -4}, {16, 11, 10}, {15, 2000000000, 2000000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    machining::CurveStateRow bad = st;
    bad[size_t(c.field)] = c.value;
    try {
      machining::reversal_span(bad, 20);
      ADD_FAILURE() << "not refused";
    } catch (const ReversalRefused& r) {
      EXPECT_EQ(r.kind, ReversalRefused::kBadRecord);
      EXPECT_EQ(r.record, c.record);
    }
  }
  // A flagged side list without records is passed over.
  st[15] = 0;
  EXPECT_EQ(machining::reversal_span(st, 20), (std::pair<int64_t, int64_t>{10, 14}));
}

// The fuzz target's seeds and a few inputs of its corpus, replayed through
// its checks (it aborts on a broken promise); the seeds reverse.
TEST(CurveReversal, ReplaysTheFuzzInputs) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(MACHINING_FIXTURES) + "/fuzz/reversal")) {
    const std::string name = entry.path().filename().string();
    if (name == "README") continue;
    SCOPED_TRACE(name);
    std::ifstream in(entry.path(), std::ios::binary);
    const auto outcome = reversal_fuzz::reverse_bytes(std::string(std::istreambuf_iterator<char>(in), {}));
    if (name.rfind("seed-", 0) == 0) {
      ++seeds;
      EXPECT_EQ(outcome, reversal_fuzz::Outcome::kReversedTwice);
    }
  }
  EXPECT_EQ(seeds, 3);
}

// invcurv on the drive: the point cache, the parameter record and the tables.
class Invcurv : public GeoTest {
 protected:
  static constexpr int kCurve = 1;
  Invcurv() { prepare(); }

 public:
  // Curve 1: five lines at records 1 to 5 of the cache, side 1, stretch
  // 1/0.25 to 3/0.5, block count 2, elements 1 and 2.
  void prepare() {
    rt::FileTable& f = rt::files();
    if (!f.is_open(frame::kFicheFile)) f.open_random(frame::kFicheFile, frame::kCurveCache, geometry::kCacheRecord);
    std::string block;
    const int elements[] = {3, 3, 4, 4, 4};
    for (int k = 0; k < 5; ++k) block += record_of(point(k + 1, elements[k]));
    f.put_block(frame::kFicheFile, 1, block);
    auto& g = geometry::model();
    if (g.curve_state_table.last_curve() < kCurve || g.curve_state_table.width() < 20)
      g.curve_state_table.resize(std::max(20, g.curve_state_table.width()), std::max(kCurve, g.curve_state_table.last_curve()));
    if (g.curve_end_table.last_curve() < kCurve || g.curve_end_table.width() < 20)
      g.curve_end_table.resize(std::max(20, g.curve_end_table.width()), std::max(kCurve, g.curve_end_table.last_curve()));
    g.curve_state_table.at(5, kCurve) = 5;
    g.curve_state_table.at(9, kCurve) = 1;
    g.curve_state_table.at(10, kCurve) = 5;
    g.curve_state_table.at(17, kCurve) = 1;
    g.curve_state_table.at(20, kCurve) = 1;
    write_record({1, 0.25f, 3, 0.5f, 0, {}});
    frame::state().int_settings[frame::kContourPointsCurrent] = 1;
  }
  void write_record(const geometry::CurveParameterHead& head) {
    rt::FileTable& f = rt::files();
    f.close(90);
    f.open_random(90, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
    geometry::CurveParameterRecord rec = geometry::decode_curve_parameters(f.get(90, kCurve));
    rec.head = head;
    rec.head.start_parameter = testing_support::encodable(head.start_parameter);
    rec.tail.block_count = 2;
    rec.tail.start_option = 1;
    rec.tail.end_option = 2;
    // A start fraction that is no number stands as a damaged file holds it.
    f.put(90, kCurve, testing_support::with_bad_real(geometry::encode_curve_parameters(rec), head.start_parameter));
    f.close(90);
  }

 protected:
  // The files and table fields that a refusal must leave as they were.
  std::string snapshot() {
    std::string s = drive.read(std::string(frame::kCurveCache.view())) + drive.read(std::string(geometry::kCurveParametersPath.view())) +
                    drive.read(std::string(geometry::kSampledPath.view()));
    for (int k = 0; k <= 20; ++k) s += std::to_string(geometry::model().curve_state_table.at(k, kCurve)) + ",";
    return s + std::to_string(machining::state().tool_side);
  }
};

TEST_F(Invcurv, WritesTheReversedListRecordAndWorkingList) {
  ASSERT_TRUE(started);
  int curve = -kCurve;
  machining::invcurv(curve);
  EXPECT_EQ(curve, kCurve);
  EXPECT_EQ(drive.boxes().count(), 0u);
  const std::string cache = drive.read(std::string(frame::kCurveCache.view()));
  const auto lines = numbers(cache.substr(0, 5 * kRecord));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0][0], 5);
  EXPECT_EQ(lines[4][3], 2);
  EXPECT_EQ(lines[0][5], -1);
  EXPECT_EQ(drive.read(std::string(geometry::kSampledPath.view())).substr(0, kRecord + 2), cache.substr(0, kRecord) + "\r\n");
  rt::files().open_random(90, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
  const auto rec = geometry::decode_curve_parameters(rt::files().get(90, kCurve));
  rt::files().close(90);
  EXPECT_EQ(rec.head.first_segment, 2);
  EXPECT_FLOAT_EQ(rec.head.start_parameter, 0.5f);
  EXPECT_EQ(rec.head.last_segment, 4);
  EXPECT_FLOAT_EQ(rec.head.end_parameter, 0.75f);
  EXPECT_EQ(machining::state().tool_side, 2);
  EXPECT_EQ(geometry::numerics().tool_side_sign, -1);
  EXPECT_EQ(geometry::model().curve_state_table.at(17, kCurve), 0);
  EXPECT_EQ(frame::state().int_settings[frame::kContourPointsCurrent], 0);
  // The channel of curvas.par is closed again; the cache stays open.
  EXPECT_TRUE(rt::files().is_open(frame::kFicheFile));
}

// Command 53 reverses the chosen contour and loads the second element
// number of its turned record as the largest element (e2 = 2 - 1 + 1; the
// first is 2 - 2 + 1).
TEST_F(Invcurv, CommandFiftyThreeReversesTheChosenContour) {
  ASSERT_TRUE(started);
  frame::state().int_settings[frame::kCurrentCurve] = kCurve;
  frame::command_state().current_command = 53;
  commands::tratamiento();
  EXPECT_EQ(machining::state().tool_side, 2);
  EXPECT_EQ(frame::state().int_settings[frame::kContourEndOption], 2);
  EXPECT_EQ(frame::state().int_settings[frame::kContourCurve], kCurve);
  EXPECT_EQ(frame::state().int_settings[frame::kContourPointsCurrent], 0);
}

TEST_F(Invcurv, RefusesOnceAndChangesNothing) {
  ASSERT_TRUE(started);
  struct Case {
    const char* what;
    std::function<void(Invcurv&)> spoil;
    std::string message;
  } cases[] = {
      {"no main list", [](Invcurv&) { geometry::model().curve_state_table.at(9, kCurve) = 0; },
       rt::to_utf8(frame::text(5371))},
      {"NaN fraction", [](Invcurv& t) { t.write_record({1, std::nanf(""), 3, 0.5f, 0, {}}); },
       rt::to_utf8(frame::text(5372)) + "c:\\K_T_R\\temp\\curvas.par" + rt::to_utf8(frame::text(5373)) + "1"},
      {"bad line", [](Invcurv&) { rt::files().put(frame::kFicheFile, 4, record_of("1,2,x")); },
       rt::to_utf8(frame::text(5372)) + "c:\\K_T_R\\temp\\fiche1mm.dat" + rt::to_utf8(frame::text(5373)) + "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prepare();
    c.spoil(*this);
    const std::string before = snapshot();
    const size_t boxes = drive.boxes().count();
    int curve = kCurve;
    machining::invcurv(curve);
    ASSERT_EQ(drive.boxes().count(), boxes + 1);
    EXPECT_EQ(rt::to_utf8(drive.boxes().asked(boxes).text()), c.message);
    EXPECT_EQ(snapshot(), before);
  }
}

class ContourPanelRead : public GeoTest {};

// A contour read from a program by the contouring panel has no sampled list
// yet: command 53 samples it and turns it round instead of refusing it.
TEST_F(ContourPanelRead, CommandFiftyThreeTurnsAContourJustReadFromAProgram) {
  ASSERT_TRUE(started);
  frame::state().app_mode = 3;
  drive.write_text("c:\\K_T_R\\temp\\outline.iso", "G0 X0 Y0\nG1 X100\nG1 Y60\nG1 X0\nG1 Y0\n");
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\outline.iso"));
  commands::contour_panel_click(1);
  const int curve = std::abs(frame::state().int_settings[frame::kCurrentCurve]);
  ASSERT_EQ(curve, 1);
  const int side = machining::state().tool_side;
  const size_t boxes = drive.boxes().count();
  frame::command_state().current_command = 53;
  commands::tratamiento();
  for (size_t k = boxes; k < drive.boxes().count(); ++k) ADD_FAILURE() << rt::to_utf8(drive.boxes().asked(k).text());
  EXPECT_NE(machining::state().tool_side, side);
  EXPECT_NE(geometry::model().curve_state_table.at(9, curve), 0);
}

// The read chooses the contour: whether it closes is taken from it, so a
// closed zero line is machined as a loop and can be taken whole, while an
// open one read after it cannot.
TEST_F(ContourPanelRead, TheReadTellsWhetherTheContourCloses) {
  ASSERT_TRUE(started);
  frame::state().app_mode = 3;
  const struct {
    const char* what;
    const char* program;
    int closed;
  } cases[] = {{"closed", "G0 X0 Y0\nG1 X80\nG1 Y50\nG1 X0\nG1 Y0\n", 1},
               {"open", "G0 X0 Y0\nG1 X60\nG1 Y40\nG1 X100\n", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drive.write_text("c:\\K_T_R\\temp\\zero.iso", c.program);
    drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\zero.iso"));
    commands::contour_panel_click(1);
    EXPECT_EQ(frame::state().int_settings[frame::kCurrentCurveClosed], c.closed);
    // "Contorno entero" refuses only the open one.
    const size_t boxes = drive.boxes().count();
    commands::contour_panel_click(8);
    size_t refused = 0;
    for (size_t k = boxes; k < drive.boxes().count(); ++k) refused += drive.boxes().asked(k).text() == frame::text(68);
    EXPECT_EQ(refused, c.closed ? 0u : 1u);
    frame::command_state().current_command = 0;
  }
}

// A second program read by the panel replaces the first contour: curve 1 is
// the new outline in every table, and it can be turned round at once.
TEST_F(ContourPanelRead, ASecondProgramBecomesCurveOneInEveryTable) {
  ASSERT_TRUE(started);
  frame::state().app_mode = 3;
  geometry::Model& g = geometry::model();
  drive.write_text("c:\\K_T_R\\temp\\first.iso", "G0 X0 Y0\nG1 X100\nG1 Y60\nG1 X0\nG1 Y0\n");
  drive.write_text("c:\\K_T_R\\temp\\second.iso", "G0 X0 Y0\nG1 X40\nG1 Y30\nG1 X0\nG1 Y0\n");
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\first.iso"));
  commands::contour_panel_click(1);
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\second.iso"));
  commands::contour_panel_click(1);
  const size_t boxes = drive.boxes().count();
  EXPECT_EQ(g.curve_count, 1);
  EXPECT_EQ(g.store_curve_count, 1);
  EXPECT_GE(g.curve_table.last_curve(), 1);
  EXPECT_GE(g.curve_state_table.last_curve(), 1);
  frame::command_state().current_command = 53;
  commands::tratamiento();
  for (size_t k = boxes; k < drive.boxes().count(); ++k) ADD_FAILURE() << rt::to_utf8(drive.boxes().asked(k).text());
  // The stored curve 1 is the second outline, not the first.
  auto distance_to_curve = [](double x, double y) {
    geometry::CoefficientArray c;
    std::vector<int> orders;
    double u = 0, d = 0, nx = 0, ny = 0, nz = 0;
    geometry::pto_sobre_curv(x, y, 0, 1, u, d, 1e-6, c, orders, 0, nx, ny, nz);
    return d;
  };
  EXPECT_NEAR(distance_to_curve(40, 30), 0, 1e-6);
  EXPECT_GT(distance_to_curve(100, 60), 50);
  // The view is fitted to the new outline: both corners on the screen, the
  // outline a good part of its width.
  const view::State& v = view::state();
  const auto a = view::project(0, 0, 0), b = view::project(40, 30, 0);
  for (const auto& p : {a, b}) {
    EXPECT_GE(p.x, v.view_screen_centre_x - v.view_screen_width / 2);
    EXPECT_LE(p.x, v.view_screen_centre_x + v.view_screen_width / 2);
  }
  EXPECT_GT(std::fabs(b.x - a.x), v.view_screen_width / 4);
}

}  // namespace
