// The output stage: the file-page numbering and its options question, the
// passes that hand curves and points to the file writers, hide, show and
// copy, the guide list, and cancelled dialogs.
#include "panel_fixture.h"

#include <filesystem>
#include <memory>

#include "forms/side_forms.h"
#include "commands/output.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "machining/tool_path_records.h"

namespace {

using commands::SelectionFile;

// Records what the passes hand to a writer.
struct Written {
  bool opened = false, closed = false;
  std::vector<commands::OutputCurve> curves;
  std::vector<commands::OutputPoint> points;
};

class RecordingWriter : public commands::OutputWriter {
 public:
  RecordingWriter(Written& w, bool accept) : w_(w), accept_(accept) {}
  bool open() override { return w_.opened = accept_; }
  bool curve(const commands::OutputCurve& c) override {
    w_.curves.push_back(c);
    return true;
  }
  void point(const commands::OutputPoint& p) override { w_.points.push_back(p); }
  void close() override { w_.closed = true; }

 private:
  Written& w_;
  bool accept_;
};

class OutputTest : public PanelTest {
 protected:
  OutputTest() {
    commands::set_output_writer_factory([this](int code) -> std::unique_ptr<commands::OutputWriter> {
      codes.push_back(code);
      return std::make_unique<RecordingWriter>(written, accept_dialog);
    });
  }
  ~OutputTest() override { commands::set_output_writer_factory(nullptr); }

  // Stored points of the given kinds at (p, 0, 0) with direction (0, 0, 1),
  // value p, second position (p, 0, -2).
  void stored_points(const std::vector<int>& kinds) {
    auto& g = geometry::model();
    g.point_state_table.assign(kinds.size() + 101, {});
    rt::files().close(92);
    rt::files().open_random(92, geometry::kStoredPointsPath, geometry::kPointParamRecord);
    for (size_t i = 0; i < kinds.size(); ++i) {
      const int p = int(i) + 1;
      geometry::PointParamRecord r;
      r.point_x = float(p);
      r.label_value = float(p);
      r.first_vector = {0, 0, kinds[i] == 1 ? 1.0f : 0.0f};
      r.second_vector = {float(p), 0, -2};
      rt::files().put(92, p, geometry::point_param_layout.encode(r));
      g.point_state_table[size_t(p)] = {0, kinds[i], 0, 1};
    }
    rt::files().close(92);
    frame::state().int_settings[frame::kStoredPointCount] = int(kinds.size());
    auto& s = frame::state();
    s.select_points = s.select_measured_points = s.select_saved_points = 1;
  }
  // A path index of n elements.
  void path_elements(int n) {
    rt::files().close(92);
    rt::files().open_random(92, "c:\\K_T_R\\temp\\regs44.dat", 83);
    std::string rec(83, '\0');
    rec[14] = 1;
    for (int e = 1; e <= n; ++e) rt::files().put(92, e, rec);
    rt::files().close(92);
    frame::state().int_settings[frame::kToolPathElementCount] = n;
  }
  int16_t path_field(int e, size_t offset) {
    const std::string bytes = drive.read("c:\\K_T_R\\temp\\regs44.dat");
    int16_t v = 0;
    std::memcpy(&v, bytes.data() + size_t(e - 1) * 83 + offset, 2);
    return v;
  }
  // Appends a path element to the path files being built: a negative code
  // is a head text line, any other a point of that code.
  void path_element(float radius, int16_t flag, const std::vector<int16_t>& codes, int16_t given_up = 0) {
    machining::ToolPathIndexRecord e;
    e.element_kind = 1;
    e.tool_radius = radius;
    e.first_record = int32_t(path_points.size() / machining::kToolPathSlot) + 1;
    for (int16_t code : codes) {
      if (code < 0) {
        machining::ToolPathTextRecord t;
        t.text.set("  N9G16NF0.02");
        path_points += machining::tool_path_text_layout.encode(t);
      } else {
        machining::ToolPathRecord p;
        p.code = code;
        p.x = float(path_points.size() / machining::kToolPathSlot);
        path_points += machining::tool_path_point_layout.encode(p);
      }
    }
    e.last_record = int32_t(path_points.size() / machining::kToolPathSlot);
    e.element_flag = flag;
    e.given_up = given_up;
    e.output_mark = ' ';
    path_index += machining::tool_path_index_layout.encode(e);
  }
  // Stores the elements built as the session's path files.
  void store_path_elements() {
    rt::replace_file(machining::kToolPathPointsFile, path_points);
    rt::replace_file(machining::kToolPathIndexFile, path_index);
    frame::state().int_settings[frame::kToolPathRecordCount] = int(path_points.size() / machining::kToolPathSlot);
    frame::state().int_settings[frame::kToolPathElementCount] = int(path_index.size() / machining::kToolPathSlot);
  }
  // Outputs elements 1 to n from the file page with automatic names on the
  // base W; returns the texts of the boxes naming elements left out.
  std::vector<std::string> output_on_file_page(int n) {
    arm(1, 3);
    std::vector<int> order;
    for (int e = 1; e <= n; ++e) order.push_back(e);
    select(SelectionFile::Paths, order);
    click(16);
    commands::Label_Click(4);  // automatic names on a base
    drive.boxes().queue(std::string("c:\\K_T_R\\temp\\W"));
    click(16);
    std::vector<std::string> named;
    for (const auto& box : drive.boxes().records())
      if (box.text().rfind(frame::text(8900), 0) == 0) named.push_back(box.text());
    return named;
  }
  // A composite curve whose members are the block lists of curves a and b.
  int composite_of(int a, int b) {
    auto& g = geometry::model();
    const int h = frame::state().geo_header_length;
    const int base = g.geo_last_record + 1;
    std::vector<double> rec(size_t(h) + 4, 0.0);
    rec[2] = 1;                                                   // composite
    rec[size_t(h)] = 1;                                           // one member entry
    rec[size_t(h) + 1] = base + h + 2;                            // its first record
    rec[size_t(h) + 2] = -(g.curve_table.at(10, a) + h);          // member a, more follow
    rec[size_t(h) + 3] = g.curve_table.at(10, b) + h;             // member b
    geometry::geo_put_run(base, rec);
    g.geo_last_record = base + int(rec.size()) - 1;
    const int n = g.curve_count + 1;
    geometry::set_curve_rows(n);
    g.curve_count = n;
    g.curve_table.at(10, n) = base;
    g.curve_table.at(6, n) = 1;
    g.curve_table.at(4, n) = 1;
    return n;
  }

  std::string path_points, path_index;
  Written written;
  bool accept_dialog = true;
  std::vector<int> codes;
};

TEST_F(OutputTest, AFilePageCommandNumbersItsElementsInElementOrderAndAsksForTheProgram) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  path_elements(8);
  arm(1, 3);  // file-page code 3
  ASSERT_EQ(c.pending_command, 3);
  EXPECT_EQ(c.selection_order_counter, 0);
  // Elements 7, 2 and 5 picked in that order.
  select(SelectionFile::Paths, {0, 2, 0, 0, 3, 0, 1, 0});
  click(16);
  EXPECT_EQ(path_field(2, 18), 1);
  EXPECT_EQ(path_field(5, 18), 2);
  EXPECT_EQ(path_field(7, 18), 3);
  EXPECT_EQ(path_field(1, 18), 0);
  EXPECT_EQ(c.second_confirm_armed, 1);
  EXPECT_EQ(shown(), (std::set<int>{14, 16}));
  EXPECT_TRUE(forms::Vorlan().Labels.at(4)->isVisible());
  EXPECT_TRUE(forms::Vorlan().Labels.at(4)->font().bold());
  // The second answer writes the program and opens page 1.
  commands::Label_Click(5);
  EXPECT_EQ(frame::state().auto_file_name, 2);
  EXPECT_TRUE(forms::Vorlan().Labels.at(5)->font().bold());
  click(16);
  EXPECT_EQ(c.second_confirm_armed, 0);
  EXPECT_EQ(c.menu_page, 1);
  EXPECT_EQ(c.current_command, 0);
  EXPECT_FALSE(forms::Vorlan().Labels.at(4)->isVisible());
  // Arming the file page again clears every mark.
  arm(1, 3);
  for (int e = 1; e <= 8; ++e) EXPECT_EQ(path_field(e, 18), 0);
}

// From the file page, a selection holding a hidden element of head lines
// alone (unmarked, as in a working file from before given-up jobs were
// marked): the program of the element beside it is written, the move-less
// one is named, and no program is made of it.
TEST_F(OutputTest, TheFilePageWritesNoProgramOfAnElementWithoutAMove) {
  ASSERT_TRUE(started);
  path_element(5, 1, {-1, 0, 1, 1});
  path_element(35, 0, std::vector<int16_t>(10, -1));
  store_path_elements();
  const auto named = output_on_file_page(2);
  EXPECT_TRUE(drive.exists("c:\\K_T_R\\temp\\W_R_10_0_OF_0_0.h"));
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\W_R_70_0_OF_0_0.h"));
  EXPECT_EQ(named, (std::vector<std::string>{frame::text(8900) + "2"}));
}

// The elements of jobs given up hold moves, hidden or shown again by the
// user: none gets a program, both are named in the one box. An element the
// user hid himself, of a job that ran through, is written as any other.
TEST_F(OutputTest, TheFilePageMakesNoProgramOfAGivenUpJobWhateverItHolds) {
  ASSERT_TRUE(started);
  const std::vector<int16_t> moves = {-1, -1, 0, 1, 1, 29, 1};
  path_element(5, 1, moves);      // ran through, shown
  path_element(35, 0, moves, 1);  // given up after some moves, hidden
  path_element(6, 0, moves);      // ran through, hidden by the user
  path_element(8, 1, moves, 1);   // given up, shown again by the user
  store_path_elements();
  const auto named = output_on_file_page(4);
  EXPECT_TRUE(drive.exists("c:\\K_T_R\\temp\\W_R_10_0_OF_0_0.h"));
  EXPECT_TRUE(drive.exists("c:\\K_T_R\\temp\\W_R_12_0_OF_0_0.h"));
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\W_R_70_0_OF_0_0.h"));
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\W_R_16_0_OF_0_0.h"));
  EXPECT_EQ(named, (std::vector<std::string>{frame::text(8900) + "2, 4"}));
}

TEST_F(OutputTest, LeavingTheProgramQuestionByAnotherRouteEndsIt) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  path_elements(3);
  arm(1, 2);
  select(SelectionFile::Paths, {1, 0, 0});
  click(16);
  ASSERT_EQ(c.second_confirm_armed, 1);
  // A command from the second-level bar.
  c.current_command = 145;
  c.arm_from_dos_bar = 1;
  click(0);
  EXPECT_EQ(c.second_confirm_armed, 0);
  EXPECT_FALSE(forms::Vorlan().Labels.at(4)->isVisible());
  // Nothing selected: straight back to page 1 without a question.
  c = {};
  arm(1, 2);
  click(16);
  EXPECT_EQ(c.second_confirm_armed, 0);
  EXPECT_EQ(c.menu_page, 1);
}

TEST_F(OutputTest, TheVdaOutputHandsEverySelectedCurveWithAllItsMembersAndThePointsOfAdmittedKinds) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  const int a = add_curve({{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {0, 5, 0}, {0, 0, 1}}});
  const int b = add_curve({{{0, 0, 0}, {0, 10, 0}}});
  const int comp = composite_of(a, b);
  stored_points({0, 1, 2});
  frame::state().select_points = 0;  // plain points are not taken
  frame::state().int_settings[frame::kRegisteredCurveCount] = comp;
  c.current_command = c.pending_command = -128;
  c.arm_from_dos_bar = 1;
  click(0);
  ASSERT_EQ(shown(), (std::set<int>{13, 14, 16, 17}));
  select(SelectionFile::CurvesB, {1, 0, 1});
  select(SelectionFile::Points, {1, 2, 3});
  click(16);
  ASSERT_EQ(codes, std::vector<int>{-128});
  EXPECT_TRUE(written.closed);
  ASSERT_EQ(written.curves.size(), 2u);
  ASSERT_EQ(written.curves[0].size(), 2u);
  EXPECT_EQ(written.curves[0][1].size(), 3u);
  EXPECT_DOUBLE_EQ(written.curves[0][1][1][1], 5.0);
  // The composite curve carries both members' segments.
  EXPECT_EQ(written.curves[1].size(), 3u);
  ASSERT_EQ(written.points.size(), 2u);
  EXPECT_EQ(written.points[0].kind, 1);
  EXPECT_EQ(written.points[1].x, 3.0);
  EXPECT_EQ(c.menu_page, 9);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(geometry::model().point_state_table[2][2], 0);
}

TEST_F(OutputTest, ACancelledFileDialogWritesNothingAndEndsTheOutput) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  add_curve({{{0, 0, 0}, {10, 0, 0}}});
  stored_points({1});
  for (int code : {-128, -143, -146}) {
    SCOPED_TRACE(code);
    written = {};
    accept_dialog = false;
    c = {};
    c.current_command = code;
    c.arm_from_dos_bar = 1;
    click(0);
    select(SelectionFile::CurvesB, {1});
    select(SelectionFile::Points, {1});
    click(16);
    EXPECT_FALSE(written.opened);
    EXPECT_TRUE(written.curves.empty());
    EXPECT_TRUE(written.points.empty());
    EXPECT_EQ(c.pending_command, 0);
    EXPECT_EQ(c.menu_page, 9);
  }
}

TEST_F(OutputTest, MetrologPointsCarryARealDirectionAndPlainPointsAreLeftOut) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  stored_points({1, 2, 0});
  c.current_command = -146;
  c.arm_from_dos_bar = 1;
  click(0);
  select(SelectionFile::Points, {1, 1, 1});
  click(16);
  ASSERT_EQ(written.points.size(), 2u);
  EXPECT_EQ(written.points[0].k, 1.0);
  // The saved point points from its second position (2, 0, -2) to (2, 0, 0).
  EXPECT_EQ(written.points[1].kind, 2);
  EXPECT_DOUBLE_EQ(written.points[1].k, 1.0);
  EXPECT_DOUBLE_EQ(written.points[1].x, 2.0);
}

TEST_F(OutputTest, ResultsOfTheSelectionLeaveNoEmptyResultFilesAndEndOnTheirOwnStep) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  add_curve({{{0, 0, 0}, {10, 0, 0}}});
  c.current_command = -138;
  c.arm_from_dos_bar = 1;
  click(0);
  select(SelectionFile::CurvesB, {1});
  click(16);
  EXPECT_TRUE(codes.empty());  // no writer for results
  EXPECT_EQ(c.pending_command, -137);
  EXPECT_EQ(shown(), (std::set<int>{15}));
  for (const auto& e : std::filesystem::recursive_directory_iterator(drive.root())) {
    const std::string ext = e.path().extension().string();
    EXPECT_TRUE(ext != ".cpo" && ext != ".rpo" && ext != ".res") << e.path();
  }
  click(15);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.menu_page, 1);
}

TEST_F(OutputTest, HideDeleteAndShowActOnCurvesPointsAndPaths) {
  ASSERT_TRUE(started);
  auto& s = frame::state();
  auto& c = commands::state();
  auto& g = geometry::model();
  add_curve({{{0, 0, 0}, {10, 0, 0}}});
  add_curve({{{0, 0, 0}, {0, 10, 0}}});
  stored_points({0, 0});
  path_elements(2);
  s.int_settings[frame::kRegisteredCurveCount] = 2;
  s.int_settings[frame::kCurrentCurve] = 2;
  arm(9, 2);  // 146, delete
  select(SelectionFile::Curves, {0, 1});
  select(SelectionFile::CurvesB, {0, 1});
  select(SelectionFile::Points, {1, 0});
  select(SelectionFile::Paths, {0, 1});
  click(16);
  EXPECT_EQ(g.curve_table.at(4, 2), -1);
  EXPECT_EQ(g.curve_table.at(4, 1), 1);
  EXPECT_EQ(s.int_settings[frame::kCurrentCurve], 0);
  EXPECT_EQ(g.point_state_table[1][3], 0);
  EXPECT_EQ(path_field(2, 14), 0);
  EXPECT_EQ(path_field(1, 14), 1);
  rt::files().close(92);
  rt::files().open_random(92, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
  EXPECT_EQ(geometry::decode_curve_parameters(rt::files().get(92, 2)).tail.usable, 0);
  rt::files().close(92);
  EXPECT_EQ(c.menu_page, 9);
  // Show brings them back.
  arm(9, 7);  // 151
  select(SelectionFile::Curves, {0, 1});
  select(SelectionFile::CurvesB, {0, 1});
  select(SelectionFile::Paths, {0, 1});
  click(16);
  EXPECT_EQ(g.curve_table.at(4, 2), 1);
  EXPECT_EQ(path_field(2, 14), 1);
}

TEST_F(OutputTest, CopyIntoAnotherSystemChecksBothPicksAndRefusesPathsOnce) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& g = geometry::model();
  g.ucs_count = 2;
  g.ucs_matrices.assign(4, {});
  g.ucs_matrices_inverse.assign(4, {});
  for (int k = 1; k <= 3; ++k) {
    auto& m = g.ucs_matrices[size_t(k)];
    auto& mi = g.ucs_matrices_inverse[size_t(k)];
    m = {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    mi = m;
  }
  // System 2 lies 5 along x.
  g.ucs_matrices[2][4] = -5;
  g.ucs_matrices_inverse[2][4] = 5;
  const int first = add_curve({{{1, 2, 3}, {10, 0, 0}}});
  path_elements(2);
  frame::state().int_settings[frame::kRegisteredCurveCount] = first;
  arm(11, 7);  // 187
  select(SelectionFile::CurvesB, {1});
  select(SelectionFile::Paths, {1, 1});
  click(16);  // the selection is complete
  EXPECT_EQ(c.ucs_copy_stage, 1);
  EXPECT_EQ(g.ucs_source, 1);
  EXPECT_EQ(shown(), (std::set<int>{13, 14, 16, 17}));
  click(16);
  EXPECT_EQ(boxes_with(3450), 1u);
  g.ucs_source = -2;
  g.ucs_target = -2;
  click(16);
  EXPECT_EQ(boxes_with(3451), 1u);
  g.ucs_target = -1;
  click(16);
  EXPECT_EQ(boxes_with(3456), 1u);  // once for both path elements
  ASSERT_EQ(g.curve_count, first + 1);
  EXPECT_EQ(c.menu_page, 11);
}

TEST_F(OutputTest, TheGuidePassListsThePickedGuides) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  arm(9, 5);  // 149
  ASSERT_EQ(c.pending_command, 149);
  select(SelectionFile::Guides, {0, 0, 0, 2, 0, 0, 0, 0, 1});
  click(16);
  EXPECT_EQ(lines("c:\\K_T_R\\temp\\listdeid.dat"), (std::vector<std::string>{"4", "9"}));
  EXPECT_EQ(selection(SelectionFile::Guides)[3], 1);
  EXPECT_TRUE(drive.exists("c:\\K_T_R\\temp\\listdeid.tad"));
  EXPECT_EQ(forms::aproximacion().Label1.at(6)->text(), QStringLiteral("2") + text_of(3457));
}

}  // namespace
