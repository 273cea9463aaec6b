// The command panel: pages and paging, arming with its refusals, the confirm
// rows, and the selection files.
#include "panel_fixture.h"

#include "forms/side_forms.h"
#include "commands/panel_parts.h"
#include "forms/puntosurf.h"

namespace {

using commands::SelectionFile;

TEST(PanelPaging, BackAndForwardFollowThePageTable) {
  // Shown page, back and forward in other modes, back and forward in the
  // skipping group (17, 18, 20).
  const int table[][5] = {{0, 14, 1, 14, 1},   {1, 14, 2, 14, 2},   {2, 1, 3, 1, 7},     {3, 2, 4, 2, 7},
                          {4, 3, 7, 2, 7},     {7, 4, 8, 2, 8},     {8, 7, 9, 7, 9},     {9, 8, 10, 8, 10},
                          {10, 9, 11, 9, 11},  {11, 10, 13, 10, 13}, {13, 11, 14, 11, 14}, {14, 13, 15, 13, 15},
                          {15, 14, 1, 14, 1},  {16, 14, 1, 14, 1},  {17, 14, 1, 14, 1}};
  for (const auto& row : table) {
    SCOPED_TRACE(row[0]);
    EXPECT_EQ(commands::page_back(row[0], 2), row[1]);
    EXPECT_EQ(commands::page_forward(row[0], 2), row[2]);
    EXPECT_EQ(commands::page_back(row[0], 18), row[3]);
    EXPECT_EQ(commands::page_forward(row[0], 18), row[4]);
  }
}

TEST_F(PanelTest, EveryPageOpensFromTheGeneralPageAndPagesWithoutArming) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  for (int page : {1, 2, 3, 4, 7, 8, 9, 10, 11, 13, 14, 15}) {
    SCOPED_TRACE(page);
    click(18);
    ASSERT_EQ(c.menu_page, 0);
    click(page == 4 ? 12 : page);  // general-page button 4 is unavailable
    if (page == 4) {
      click(12), click(12), click(12);  // 1 -> 2 -> 3 -> 4
    }
    EXPECT_EQ(c.menu_page, page);
    EXPECT_EQ(c.current_command, 0);
    EXPECT_EQ(c.pending_command, 0);
  }
  // Page 7 hides button 17; page 9 in the general application shows 3, 5, 9, 11.
  open_page(7);
  EXPECT_EQ(shown().count(17), 0u);
  EXPECT_EQ(caption(1), text_of(3477));
  open_page(9);
  EXPECT_EQ(shown(), (std::set<int>{1, 2, 3, 5, 6, 7, 9, 11, 12, 18}));
  // Button 5 of the general page opens nothing.
  click(18);
  click(5);
  EXPECT_EQ(c.menu_page, 0);
  EXPECT_EQ(caption(1), text_of(4349));
}

TEST_F(PanelTest, TheCorrectionApplicationSkipsPagesThreeAndFour) {
  forms::unload_all_forms();
  frame::state() = {};
  commands::state() = {};
  ASSERT_FALSE(start(17));
  auto& c = commands::state();
  click(18);
  EXPECT_TRUE(commands::unavailable(3));
  EXPECT_TRUE(forms::Vorlan().uno.at(15)->isHidden());
  click(3);  // unavailable: ignored
  EXPECT_EQ(c.menu_page, 0);
  click(2);
  click(12);
  EXPECT_EQ(c.menu_page, 7);
  click(6);
  EXPECT_EQ(c.menu_page, 2);
  open_page(10);
  EXPECT_EQ(shown(), (std::set<int>{1, 5, 6, 11, 12, 17, 18}));
  EXPECT_EQ(caption(17), text_of(3508));
}

TEST_F(PanelTest, ACorrectionRangeWithoutACurveIsRefusedAndNothingStaysArmed) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  // Page 3 button 2 (38) and page 7 button 2 (110, run as 38) alike.
  for (auto [page, b] : {std::pair{3, 2}, std::pair{7, 2}, std::pair{7, 3}}) {
    SCOPED_TRACE(page * 100 + b);
    const size_t before = boxes_with(4438);
    arm(page, b);
    EXPECT_EQ(boxes_with(4438), before + 1);
    EXPECT_EQ(c.current_command, 0);
    EXPECT_EQ(c.pending_command, 0);
    EXPECT_EQ(c.menu_page, page);
  }
  // A refused bar hand-over leaves no hand-over flag behind.
  c.current_command = 44;
  c.arm_from_dos_bar = 1;
  click(0);
  EXPECT_EQ(c.arm_from_dos_bar, 0);
  EXPECT_EQ(c.current_command, 0);
  // With a curve the range arms with its single confirm button.
  frame::state().int_settings[19] = 3;
  arm(3, 2);
  EXPECT_EQ(c.pending_command, 38);
  EXPECT_EQ(shown(), (std::set<int>{15}));
  EXPECT_EQ(caption(15), text_of(4501));
}

TEST_F(PanelTest, ArmingTheSelectionCommandsLaysOutTheirRowAndClearsExactlyTheCountedRecords) {
  ASSERT_TRUE(started);
  auto& s = frame::state();
  auto& c = commands::state();
  add_curve({{{0, 0, 0}, {10, 0, 0}}});
  add_curve({{{0, 0, 0}, {0, 10, 0}}});
  s.int_settings[20] = 2;
  s.int_settings[70] = 3;
  s.int_settings[55] = 4;
  select(SelectionFile::Curves, {5, 6, 7, 8, 9, 10, 11, 12});  // longer than the count
  select(SelectionFile::CurvesB, {1, 2});
  select(SelectionFile::Points, {1, 0, 3});
  select(SelectionFile::Paths, {1, 1, 1, 1, 1});
  select(SelectionFile::Guides, {4, 4});
  c.selection_mode = -1;
  arm(9, 1);  // 145, hide the selection
  EXPECT_EQ(c.current_command, 145);
  EXPECT_EQ(c.pending_command, 145);
  EXPECT_EQ(c.command_panel_active, 1);
  EXPECT_EQ(c.selection_mode, 1);
  EXPECT_EQ(selection(SelectionFile::Curves), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(selection(SelectionFile::CurvesB), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(selection(SelectionFile::Points), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(selection(SelectionFile::Paths), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_TRUE(selection(SelectionFile::Guides).empty());
  EXPECT_EQ(shown(), (std::set<int>{13, 14, 16, 17}));
  EXPECT_EQ(caption(16), text_of(4514));
  EXPECT_EQ(face(13), platform::palette_colour(14));
  EXPECT_EQ(face(14), platform::palette_colour(7));
  EXPECT_TRUE(forms::Selem().isVisible());
  // Button 14 deselects and swaps the marks; button 17 returns to page 9.
  click(14);
  EXPECT_EQ(c.selection_mode, -1);
  EXPECT_EQ(c.uno_button_colours[14], 14);
  click(17);
  EXPECT_EQ(c.menu_page, 9);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.uno_button_colours[13], 0);
}

TEST_F(PanelTest, TheCurveStepperButtonsAreAvailableWhereTheirStagesUseThem) {
  ASSERT_TRUE(started);
  arm(3, 15);  // 51, curve after minimisation
  EXPECT_EQ(commands::state().pending_command, 51);
  EXPECT_FALSE(commands::unavailable(15));
  EXPECT_FALSE(commands::unavailable(16));
  arm(18, 0);
  open_page(3);
  commands::state() = {};
  open_page(9);
  click(1);
  EXPECT_TRUE(commands::unavailable(15) || forms::Vorlan().uno.at(15)->isHidden());
}

TEST_F(PanelTest, TheSplitAndTheSmoothingWaitUnderTheirOwnCodes) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  arm(8, 3);  // 129
  EXPECT_EQ(c.current_command, -141);
  EXPECT_EQ(c.pending_command, -140);
  EXPECT_EQ(face(13), platform::palette_colour(14));
  EXPECT_EQ(caption(15), text_of(4478));
  c = {};
  c.line_smoothing_distance = 0.005;
  arm(8, 10);  // 136, smoothing by a distance
  EXPECT_EQ(c.current_command, -148);
  EXPECT_EQ(c.pending_command, -147);
  EXPECT_EQ(c.line_smoothing_mode, 2);
  EXPECT_EQ(forms::Entradadatos().Text1.at(0)->text(), QStringLiteral("5.0"));
  EXPECT_EQ(shown(), (std::set<int>{13, 14, 15, 16, 17, 18}));
  EXPECT_EQ(caption(18), text_of(4485));
}

TEST_F(PanelTest, ASecondLevelCommandArmsAtOnceAndEchoesItsCode) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  c.current_command = 145;
  c.arm_from_dos_bar = 1;
  c.menu_page = 3;  // whatever page is shown
  click(0);
  EXPECT_EQ(c.current_command, 145);
  EXPECT_EQ(c.pending_command, 145);
  EXPECT_EQ(c.arm_from_dos_bar, 0);
  EXPECT_TRUE(forms::Vorlan().textoinf->text().contains("145"));
  // A button no stage takes reaches the main menu, which refuses it while a
  // command is armed.
  c = {};
  arm(2, 1);  // 19, picked points
  EXPECT_EQ(c.pending_command, 19);
  click(13);
  EXPECT_EQ(boxes_with(2417), 1u);
  EXPECT_EQ(c.pending_command, 19);
  click(15);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.menu_page, 2);
  // A check command without a confirmation of its own still cancels.
  arm(10, 3);  // 165
  ASSERT_EQ(c.pending_command, 165);
  click(17);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.command_panel_active, 0);
  EXPECT_EQ(c.menu_page, 10);
}

TEST_F(PanelTest, ButtonEighteenResetsTheCodesButNotUnderTheSmoothing) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  c.current_command = c.pending_command = c.saved_command = 147;
  c.command_panel_active = 0;
  click(18);
  EXPECT_EQ(c.current_command, 0);
  EXPECT_EQ(c.pending_command, 0);
  c.current_command = -148;
  c.pending_command = -147;
  c.command_panel_active = 1;
  click(18);
  EXPECT_EQ(c.pending_command, -147);
  c.long_operation_state = 1;
  c.pending_command = 0;
  click(18);
  EXPECT_EQ(c.current_command, -148);
}

TEST_F(PanelTest, HoverShowsTheItemsTextAndKeepsAMarkedButtonsColour) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  open_page(2);
  commands::uno_MouseMove(3);
  EXPECT_EQ(c.last_hovered_button, 3);
  EXPECT_EQ(face(3), platform::palette_colour(4));
  c.uno_button_colours[13] = 14;
  commands::uno_MouseMove(13);
  EXPECT_EQ(face(13), platform::palette_colour(14));
  EXPECT_EQ(face(3), platform::system_colour(15));
  // Esc during a long computation: "No" asks it to stop.
  c.long_operation_state = 1;
  drive.boxes().queue(platform::kNo);
  commands::uno_KeyDown(1, 27);
  EXPECT_EQ(c.long_operation_state, -1);
}

}  // namespace

namespace {

TEST_F(PanelTest, MeasuringSurfacePointsOpensItsFormsOnTheSurfacePointWithTheCounterAtZero) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  forms::PuntosurfForm& p = forms::Puntosurf();
  p.Combo1->setCurrentIndex(1);  // edge points the last time
  p.MorphDisplay1->display(7);
  arm(15, 7);  // 259
  EXPECT_TRUE(c.current_command == 259 || c.current_command == -152);
  EXPECT_EQ(c.measurement_type, 1);
  EXPECT_TRUE(p.isVisible());
  EXPECT_TRUE(forms::Sin_Maquina().isVisible());
  EXPECT_TRUE(forms::resultados().isVisible());
  EXPECT_EQ(p.Combo1->currentIndex(), 0);
  EXPECT_EQ(p.MorphDisplay1->intValue(), 0);
  EXPECT_EQ(p.MorphDisplay1->digitCount(), 2);
}

// In the contouring application the path-check page arms the affected
// segments under the pointer (-151) from its button 15.
TEST_F(PanelTest, ThePathCheckPageArmsTheAffectedSegments) {
  ASSERT_TRUE(started);
  frame::state().app_mode = 18;
  open_page(10);
  ASSERT_TRUE(shown().count(15));
  EXPECT_EQ(caption(15), text_of(7760));
  click(15);
  EXPECT_EQ(commands::state().current_command, -151);
}

}  // namespace
