// The final path assembly on hand-made preliminary paths: the order of the
// points written to reg44.dat, the approach and retract, the search across
// gaps, links that gouge and their detours, the failures, and the clean-up
// of repeated points and turns back; malformed working files refused.

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "frame/texts.h"
#include "machining/path_assembly.h"
#include "platform/dialogs.h"
#include "view/projection.h"
#include "path_assembly_fixture.h"

namespace {

using machining::ToolPathRecord;

class PathAssembly : public PathAssemblyTest {
 protected:
  // Runs the assembly; the tool centres written, in order.
  std::vector<std::array<double, 3>> run() {
    ToolPathRecord rec;
    double x = 0, y = 0;
    machining::ponereg44_tri(rec, 29, x, y);
    std::vector<std::array<double, 3>> out;
    for (const auto& r : output()) out.push_back(centre(r));
    return out;
  }
  static void expect_at(const std::array<double, 3>& got, double x, double y, const char* what) {
    EXPECT_NEAR(got[0], x, 1e-4) << what;
    EXPECT_NEAR(got[1], y, 1e-4) << what;
  }
  int failed() const { return frame::state().int_settings[frame::kMachiningFailed]; }
  std::vector<Prev> along_x(int n, double y = 0) {
    std::vector<Prev> moves;
    for (int k = 0; k < n; ++k) moves.push_back({double(k), y, double(k + 1), y});
    return moves;
  }
};

// The element of a move is its stored real rounded as std::lround rounds it:
// halves away from zero, the floats just below a half down, and the largest
// sizes the review takes, against the library on a sweep around each.
TEST(StoredElement, RoundsAsTheLibraryDoes) {
  const float cases[] = {0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f, 0.49999997f, -0.49999997f,
                         8388607.5f, -8388607.5f, 8388608.0f, 16777215.0f, 16777217.0f, 1.9999999e9f,
                         -1.9999999e9f, -80001.0f, -80002.5f, 30000.5f};
  for (const float c : cases) {
    float f = c;
    for (int k = 0; k < 64; ++k) f = std::nextafter(f, -3e9f);
    for (int k = 0; k <= 128; ++k, f = std::nextafter(f, 3e9f))
      ASSERT_EQ(machining::stored_element(f), int(std::lround(f))) << f;
  }
}

// Moves that continue one another are written in file order, each by its
// start, after the first end twice; the review ends at int_settings 82, and
// the clean-up removes the repeat of the first point.
TEST_F(PathAssembly, AContinuousPathIsWrittenInFileOrder) {
  ASSERT_TRUE(started);
  preliminary(along_x(8), 5);
  const auto out = run();
  ASSERT_EQ(out.size(), 6u);
  const double xs[] = {1, 1, 1, 2, 3, 4};
  for (size_t k = 0; k < out.size(); ++k) expect_at(out[k], xs[k], 0, "point");
  const auto recs = output();
  EXPECT_EQ(recs[0].code, 29);
  EXPECT_EQ(recs[0].dir_y, 1000.0f);
  EXPECT_FLOAT_EQ(recs[0].y, -1.0f);  // the contour point, R below the tool centre
  // The first point's third copy removes its second.
  for (size_t k = 0; k < recs.size(); ++k) EXPECT_EQ(recs[k].check_state, k == 1 ? -2 : 0) << k;
  EXPECT_EQ(frame::state().int_settings[frame::kToolPathRecordCount], 6);
  EXPECT_EQ(failed(), 0);
  EXPECT_FALSE(in_colour(4).empty());  // drawn in red as written
}

// The approach before the job's first pass and the retract after its last.
TEST_F(PathAssembly, ApproachAndRetractFollowThePassAndTheSafetySetting) {
  ASSERT_TRUE(started);
  struct Case {
    const char* what;
    int active_5, repass, passes, active_2;
    std::vector<int16_t> head, tail;  // codes before and after the path
    double safe;                       // the safety height expected
  };
  const Case cases[] = {
      {"one pass, safety plane", 1, 1, 1, 1, {0, 1}, {1, 0}, 150},
      {"first of two, point plus 25", 1, 1, 2, 0, {0, 1}, {}, 5 + 25},
      {"last of two", 1, 2, 2, 1, {}, {1, 0}, 150},
      {"no approach moves", 0, 1, 1, 1, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& f = frame::state();
    f.active_param_5 = c.active_5;
    f.active_param_2 = c.active_2;
    f.active_param_3 = 25;
    f.safety_plane_z = 150;
    f.int_settings[frame::kToolPathRecordCount] = 0;
    drive.remove(machining::kToolPathPointsFile.path());
    machining::state().current_repass = c.repass;
    machining::state().job_pass_count = c.passes;
    auto moves = along_x(3);
    for (auto& m : moves) m.z = 5;
    preliminary(moves);
    run();
    const auto recs = output();
    const size_t path = 4;  // the first end twice, then two starts
    ASSERT_EQ(recs.size(), c.head.size() + path + c.tail.size());
    for (size_t k = 0; k < c.head.size(); ++k) {
      EXPECT_EQ(recs[k].code, c.head[k]);
      EXPECT_EQ(recs[k].z, k == 0 ? c.safe : 15.0);
      EXPECT_EQ(recs[k].x, 1.0f);  // the tool centre of the first point
    }
    for (size_t k = 0; k < c.tail.size(); ++k) {
      const auto& r = recs[c.head.size() + path + k];
      EXPECT_EQ(r.code, c.tail[k]);
      EXPECT_EQ(r.z, k == 0 ? 15.0 : c.safe);
      EXPECT_EQ(r.x, 2.0f);  // the last point written: the third move's start
    }
  }
}

// Leading records with a negative side are written in file order and never
// found again; the first one with side 0 or more is written and searched from.
TEST_F(PathAssembly, TheLeadingRunKeepsTheRecordsOfNegativeSide) {
  ASSERT_TRUE(started);
  auto moves = along_x(6);
  moves[0].sign = moves[1].sign = moves[2].sign = -1;
  moves[3].sign = 0;
  preliminary(moves);
  const auto out = run();
  // 1 (approach point), 1, 2, 3, 4 (the run), then the starts of 5 and 6.
  const double xs[] = {1, 1, 2, 3, 4, 4, 5};
  ASSERT_EQ(out.size(), std::size(xs));
  for (size_t k = 0; k < out.size(); ++k) expect_at(out[k], xs[k], 0, "point");
}

// A gap of at most 0.01 writes only the next start; a wider one the current
// end and then the next start, with a circle when int_settings 77 asks.
TEST_F(PathAssembly, GapsWriteTheEndBeforeTheNextStart) {
  ASSERT_TRUE(started);
  struct Case {
    double gap;
    size_t written;
  };
  for (const Case c : {Case{0.008, 4}, Case{0.5, 5}}) {
    SCOPED_TRACE(c.gap);
    frame::state().int_settings[frame::kToolPathRecordCount] = 0;
    frame::state().int_settings[frame::kMarkClearLinks] = 1;
    drive.remove(machining::kToolPathPointsFile.path());
    canvas.ops.clear();
    preliminary({{0, 0, 1, 0}, {1 + c.gap, 0, 3, 0}, {3, 0, 4, 0}});
    const auto out = run();
    ASSERT_EQ(out.size(), c.written);
    expect_at(out[c.written - 2], 1 + c.gap, 0, "the next start");
    expect_at(out[c.written - 3], 1, 0, "the end before it");
    EXPECT_EQ(in_colour(10, {view::Primitive::kCircle}).size(), c.gap > 0.01 ? 1u : 0u);
    EXPECT_EQ(failed(), 0);
  }
}

// The search: nearest start first, the first in file order on a tie, an
// opposite normal only within R, one element when the code is below -80001,
// no short moves, and the last record left out of the first search.
TEST_F(PathAssembly, TheSearchTakesTheNearestStartByItsRules) {
  ASSERT_TRUE(started);
  struct Cand {
    double sx, sy, nj;
    int element;
    double length = 1;
  };
  struct Case {
    const char* what;
    int element;  // of the first move
    std::vector<Cand> after;
    double x, y;  // the start taken after the gap
    bool last_waits = true;  // a far record closes the file, left out of the first search
  };
  const Case cases[] = {
      {"a tie: the first in file order", 1, {{2, 0, 1000, 1}, {0, 2, 1000, 1}}, 2, 0},
      {"the nearer one", 1, {{0, 2.5, 1000, 1}, {2, 0, 1000, 1}}, 2, 0},
      {"opposite normal beyond R", 1, {{3, 0, 1000, 1}, {1.5, 0, -1000, 1}}, 3, 0},
      {"opposite normal within R", 1, {{3, 0, 1000, 1}, {0.8, 0, -1000, 1}}, 0.8, 0},
      {"another element is no candidate", -90000, {{1, 0, 1000, 5}, {2, 0, 1000, -90000}}, 2, 0},
      {"a move shorter than 0.01", 1, {{1, 0, 1000, 1, 0.005}, {2, 0, 1000, 1}}, 2, 0},
      {"the last record waits", 1, {{3, 0, 1000, 1}, {1, 0, 1000, 1}}, 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame::state().int_settings[frame::kToolPathRecordCount] = 0;
    drive.remove(machining::kToolPathPointsFile.path());
    std::vector<Prev> moves{{-1, 0, 0, 0, 0, 1000, c.element}};
    for (const Cand& k : c.after) moves.push_back({k.sx, k.sy, k.sx + k.length, k.sy, 0, k.nj, k.element});
    if (c.last_waits) moves.push_back({500, 500, 501, 500});
    preliminary(moves);
    const auto out = run();
    ASSERT_GE(out.size(), 4u);
    expect_at(out[2], 0, 0, "the end before the gap");
    expect_at(out[3], c.x, c.y, "the start taken");
  }
}

// Nothing within 1000 of the current end: the box and the log line, the
// operation marked failed, and the retract from the last point written.
TEST_F(PathAssembly, NoMoveWithin1000EndsTheReviewAndFailsTheOperation) {
  ASSERT_TRUE(started);
  auto& f = frame::state();
  f.active_param_5 = 1;
  f.active_param_2 = 1;
  machining::state().current_repass = machining::state().job_pass_count = 2;
  // The group box holds the far start, so the search finds it 1499 away.
  preliminary({{0, 0, 1, 0}, {1500, 0, 1501, 0}, {1501, 0, 2, 0}});
  const size_t boxes = drive.boxes().count();
  run();
  ASSERT_EQ(drive.boxes().count(), boxes + 1);
  EXPECT_EQ(drive.boxes().asked(boxes).text(), frame::text(984));
  EXPECT_EQ(failed(), 1);
  if (rt::files().is_open(frame::kMessageLog.channel)) rt::files().flush(frame::kMessageLog.channel);
  const std::string log = drive.read(frame::kMessageLog.path());
  EXPECT_NE(log.find(frame::text(985)), std::string::npos);
  const auto recs = output();
  ASSERT_EQ(recs.size(), 4u);  // the first end twice, then the retract
  EXPECT_EQ(recs[2].code, 1);
  EXPECT_EQ(recs[3].code, 0);
  EXPECT_EQ(recs[3].x, 1.0f);
}

// The view may change while a box is up: what is drawn after the box (here
// the retract after a failed search) is placed through the view as it then
// stands, as every point before the box through the view before it.
TEST_F(PathAssembly, WhatIsDrawnAfterABoxFollowsTheViewAsItThenStands) {
  ASSERT_TRUE(started);
  struct Shifting : platform::Dialogs {
    int message(const platform::MessageBox&) override { return platform::kOk; }
    rt::Bytes input(const platform::InputBox&) override {
      view::state().view_screen_centre_x += 100;
      return {};
    }
    rt::Bytes file(const platform::FileDialog&) override { return {}; }
    bool printer(const platform::PrinterDialog&) override { return false; }
  };
  auto& f = frame::state();
  f.active_param_5 = 1;
  f.active_param_2 = 1;
  machining::state().current_repass = machining::state().job_pass_count = 2;
  preliminary({{0, 0, 1, 0}, {1500, 0, 1501, 0}, {1501, 0, 2, 0}});
  canvas.ops.clear();
  const double centre = view::state().view_screen_centre_x;
  const float first = float(view::project(1, 0, 0).x);
  auto scripted = platform::set_dialogs(std::make_unique<Shifting>());
  run();
  platform::set_dialogs(std::move(scripted));
  const double shifted = view::state().view_screen_centre_x;
  view::state().view_screen_centre_x = centre;
  EXPECT_EQ(failed(), 1);
  ASSERT_EQ(shifted, centre + 100);
  ASSERT_GE(canvas.ops.size(), 2u);
  EXPECT_EQ(canvas.ops.front().x1, first);  // the first end, before the box
  EXPECT_NEAR(canvas.ops.back().x2, first + 100, 1e-3);  // the retract at x = 1, after it
}

// A link through the contour's reach goes round a detour point pushed to the
// next move's side; the point is stored like any other (its contact point R
// from the tool centre, the normal in thousandths). A wall with no way
// round fails the operation after fourteen tries.
TEST_F(PathAssembly, ABlockedLinkGoesRoundADetourOrFails) {
  ASSERT_TRUE(started);
  struct Case {
    const char* what;
    std::vector<std::array<double, 2>> wall;
    bool fails;
  };
  const Case cases[] = {
      {"a spike below the link", {{5, -3}, {5, -0.5}}, false},
      {"a wall across the plane", {{5, -1000}, {5, 1000}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame::state().int_settings[frame::kToolPathRecordCount] = 0;
    frame::state().int_settings[frame::kMachiningFailed] = 0;
    drive.remove(machining::kToolPathPointsFile.path());
    canvas.ops.clear();
    contour(c.wall);
    preliminary({{-1, 0, 0, 0}, {10, 0, 11, 0}, {11, 0, 12, 0}});
    const size_t boxes = drive.boxes().count();
    const auto out = run();
    const auto recs = output();
    if (c.fails) {
      EXPECT_EQ(failed(), 1);
      ASSERT_EQ(drive.boxes().count(), boxes + 1);
      EXPECT_EQ(drive.boxes().asked(boxes).text(), frame::text(978));
      EXPECT_EQ(out.size(), 3u);  // the end before the link, no detour
      EXPECT_EQ(in_colour(4, {view::Primitive::kCircle}).size(), 1u);
      continue;
    }
    EXPECT_EQ(failed(), 0);
    EXPECT_EQ(drive.boxes().count(), boxes);
    ASSERT_EQ(out.size(), 6u);
    // The detour: half way, 1.1 (R - clearance) to the next move's side.
    expect_at(out[3], 5, 0.55, "the detour point");
    const double contact = std::hypot(recs[3].x - out[3][0], recs[3].y - out[3][1]);
    EXPECT_NEAR(contact, radius(), 1e-5);
    EXPECT_NEAR(std::hypot(recs[3].dir_x, recs[3].dir_y), 1000, 1e-2);
    EXPECT_GT(recs[3].dir_y, 0);
    expect_at(out[4], 10, 0, "the next start");
  }
}

// The clean-up: a turn back whose shortcut keeps the tool on the contour
// loses a point, one whose shortcut leaves or cuts into it keeps them all;
// repeated points lose the earlier one. The contour is the line y = 0 and R
// is 2, so a tool centre at y = 2 touches it.
TEST_F(PathAssembly, TheCleanUpRemovesRepeatsAndTurnsTheContourAllows) {
  ASSERT_TRUE(started);
  geometry::model().current_radius = 2;
  contour({{-100, 0}, {-50, 0}, {0, 0}, {50, 0}, {100, 0}});
  using P = std::array<double, 5>;  // x, y, z, normal i, j
  auto at = [](double x, double y, double nj = 1000) { return P{x, y, 0, 0, nj}; };
  struct Case {
    const char* what;
    std::vector<P> path;
    int ahead;                 // the direction the path leaves in
    std::vector<int> removed;  // records (from 1) marked -2
    int counted, reversals;    // the statistics' removed and reversals
  };
  const Case cases[] = {
      {"straight on", {at(0, 2), at(2, 2), at(4, 2), at(6, 2)}, 1, {}, 0, 0},
      {"a repeated point", {at(0, 2), at(2, 2), at(2, 2), at(6, 2)}, 1, {2}, 1, 0},
      {"a turn back on the contour", {at(0, 2), at(2, 2), at(1, 2), at(6, 2)}, 1, {2}, 1, 1},
      {"a turn back, directions apart", {at(0, 2), at(2, 2), at(1, 2, -1000), at(-3, 2, -1000)}, -1, {}, 0, 1},
      {"behind A, D reachable", {at(0, 2), at(2, 2), at(-1, 2), at(6, 2)}, 1, {3}, 0, 1},
      {"behind A, D out of reach", {at(0, 2), at(2, 2), at(-1, 2)}, -1, {}, 0, 1},
      {"a turn back off the contour", {at(0, 5), at(2, 5), at(1, 5), at(-3, 5)}, -1, {}, 0, 1},
      {"a shortcut into the contour, D reachable", {at(0, 2), at(2, 2), at(1, 1), at(6, 2)}, 1, {3}, 0, 1},
  };
  frame::state().int_settings[frame::kShowCleanupCounts] = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tool_path(c.path);
    // Two preliminary moves far ahead: the first end is written twice (the
    // second copy removes the first), then the second start.
    const double y = c.path.back()[1], far = c.path.back()[0] + 1000 * c.ahead;
    preliminary({{far - c.ahead, y, far, y}, {far + 0.003 * c.ahead, y, far + c.ahead, y}});
    const size_t boxes = drive.boxes().count();
    run();
    const auto recs = output();
    ASSERT_EQ(recs.size(), c.path.size() + 3);
    std::vector<int> removed;
    for (size_t k = 0; k < c.path.size(); ++k)
      if (recs[k].check_state == -2) removed.push_back(int(k) + 1);
    EXPECT_EQ(removed, c.removed);
    ASSERT_EQ(drive.boxes().count(), boxes + 1);
    const rt::Bytes stats = frame::text(988) + "0" + frame::text(989) + std::to_string(c.path.size() + 1) +
                            frame::text(990) + std::to_string(c.counted + 1) + frame::text(991) +
                            std::to_string(c.reversals) + frame::text(992);
    EXPECT_EQ(drive.boxes().asked(boxes).text(), stats);
  }
}

// An element with fewer than two valid records is left as written: with
// path code 0 no point written is valid.
TEST_F(PathAssembly, AnElementWithoutTwoValidRecordsIsLeftAsWritten) {
  ASSERT_TRUE(started);
  preliminary(along_x(3));
  ToolPathRecord rec;
  double x = 0, y = 0;
  machining::ponereg44_tri(rec, 0, x, y);
  const auto recs = output();
  ASSERT_EQ(recs.size(), 4u);
  for (const auto& r : recs) EXPECT_EQ(r.check_state, 0);
  EXPECT_EQ(failed(), 0);
}

// Malformed working files are refused before anything is written, once,
// naming the file and the record.
TEST_F(PathAssembly, MalformedWorkingFilesAreRefusedNamingFileAndRecord) {
  ASSERT_TRUE(started);
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* file;
    int record;
  };
  auto patch = [&](const std::string& path, size_t offset, const std::string& bytes) {
    std::string s = drive.read(path);
    s.replace(offset, bytes.size(), bytes);
    rt::replace_file(path, s);
  };
  auto i32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto f32 = [](float v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  const std::string prev = machining::kPrevMovesFile.path(), tad = machining::kPrevGroupsFile.path(),
                    pls = machining::kPrevGroupBoxesFile.path();
  const Case cases[] = {
      {"more records counted than held", [&] { machining::state().prev_path_record_count = 30; }, "regs44prev.dat", 26},
      {"a NaN coordinate", [&] { patch(prev, 91 * 6 + 2, f32(std::nanf(""))); }, "regs44prev.dat", 7},
      {"an infinite start", [&] { patch(prev, 91 * 2 + 83, f32(INFINITY)); }, "regs44prev.dat", 3},
      {"a depth below every number", [&] { patch(prev, 91 * 4 + 10, f32(-INFINITY)); }, "regs44prev.dat", 5},
      {"a normal that is no number", [&] { patch(prev, 91 * 9 + 18, f32(-std::nanf(""))); }, "regs44prev.dat", 10},
      {"a group beyond the records", [&] { patch(tad, 24 * 2 + 20, i32(26)); }, "regs44prev.tad", 3},
      {"a group out of order", [&] { patch(tad, 24 + 16, i32(21)); }, "regs44prev.tad", 2},
      {"a box beyond the groups", [&] { patch(pls, 20, i32(4)); }, "regs44prev.pls", 1},
      {"more boxes counted than held", [&] { machining::state().prev_pls_record_count = 2; }, "regs44prev.pls", 2},
      {"an element index beyond reg44.dat", [&] {
         machining::ToolPathIndexRecord idx;
         idx.first_record = 9;
         rt::replace_file(machining::kToolPathIndexFile.path(), machining::tool_path_index_layout.encode(idx));
         frame::state().int_settings[frame::kToolPathElementCount] = 1;
       }, "regs44.dat", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame::state().int_settings[frame::kToolPathRecordCount] = 0;
    frame::state().int_settings[frame::kToolPathElementCount] = 0;
    frame::state().int_settings[frame::kMachiningFailed] = 0;
    drive.remove(machining::kToolPathPointsFile.path());
    preliminary(along_x(25));
    c.spoil();
    const size_t boxes = drive.boxes().count();
    run();
    ASSERT_EQ(drive.boxes().count(), boxes + 1);
    const std::string text = drive.boxes().asked(boxes).text();
    EXPECT_NE(text.find(c.file), std::string::npos) << text;
    EXPECT_NE(text.find(frame::text(6911) + std::to_string(c.record)), std::string::npos) << text;
    EXPECT_EQ(failed(), 1);
    EXPECT_EQ(frame::state().int_settings[frame::kToolPathRecordCount], 0);
    EXPECT_FALSE(drive.exists(machining::kToolPathPointsFile.path()) && !output().empty());
  }
}

}  // namespace
