// Assignments made and undone by hand, without an office: the marks of the
// results grid and their list file, the drop's checks (and the carry they
// spend), deletion with the middle button, the hover read-out, the report
// list of a run, and a template read back by looking every assignment up in
// the loaded report.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QPlainTextEdit>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "app/app_fixture.h"
#include "forms/forms.h"
#include "frame/texts.h"
#include "measurement/metrolog_order.h"
#include "measurement/points_state.h"
#include "measurement/template_list.h"
#include "templates/assignments.h"
#include "templates/grid_state.h"
#include "templates/menu_actions.h"
#include "templates/report_open.h"
#include "templates/report_state.h"
#include "templates/result_files.h"
#include "templates/sheet_assign.h"
#include "templates/template_commands.h"
#include "templates/template_run.h"

namespace {

using namespace std::string_literals;

// One feature, LOC1 of PNT1, with two measured axes. Loaded into the results grid, X takes row 1
// and Y row 2, since row 0 holds the heads. Y measures 19.9000 against 20.0000, a deviation of
// -0.1000, and the tests below look for these two figures in the sheet.
const char* const kReport =
    "{\\rtf1\\ansi\r\n"
    "DIM LOC1= LOCATION OF POINT PNT1  UNITS=MM\\par\r\n"
    "AX     NOMINAL     +TOL     -TOL     MEAS     DEV     OUTTOL\\par\r\n"
    "X      10.0000     0.0500   -0.0500  10.0123  0.0123  0.0000 ---#---\\par\r\n"
    "Y      20.0000     0.0500   -0.0500  19.9000  -0.1000 0.0500 #------\\par\r\n"
    "}\r\n";

// Runs each test against the started application and calls the menu and mouse handlers directly.
// The state the handlers share is reached through global accessors, so it outlives a test and has
// to be cleared around each one. Dialogs are answered from a queue, so an answer has to be queued
// before the handler that asks for it is called.
class Assignments : public AppTest {
 protected:
  // The three states are cleared before start(), so that the application comes up without the
  // assignments or marks of the test before. The check on start() is an EXPECT because ASSERT
  // returns from its function with a value and does not compile in a constructor.
  Assignments() {
    templates::grid_state() = {};
    templates::template_state() = {};
    templates::report_state() = {};
    EXPECT_EQ(start(14), std::nullopt);
    forms::Vorlan().resize(1600, 1200);
  }
  // Clears the grid and the template state again for whatever runs next. The report state is left
  // to the next constructor, which clears all three.
  ~Assignments() override {
    templates::grid_state() = {};
    templates::template_state() = {};
  }
  static forms::FlexGrid& results() { return *forms::Vorlan().flex1; }
  static forms::FlexGrid& sheet() { return *forms::Vorlan().Flex2; }
  // Reads the marked cells from the list file on the drive, not from memory, so a test sees what a
  // later reader of that file would get. If the file cannot be opened the stream gives no bytes,
  // and read_cell_list is handed an empty string.
  std::vector<templates::Cell> listed() {
    std::ifstream in(drive.host(templates::kPickedCellsFile.path()), std::ios::binary);
    return templates::read_cell_list(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  // The texts of the message boxes on record, oldest first; file dialogs and other kinds of record
  // are passed over. Callers use back() for the latest box and the size to tell whether a step
  // asked anything.
  std::vector<std::string> messages() {
    std::vector<std::string> m;
    for (const auto& r : drive.boxes().records())
      if (r.kind == platform::ScriptedDialogs::Record::kMessage) m.push_back(r.message.text);
    return m;
  }
  // Writes kReport to the drive, queues its path as the dialog's answer and opens it through the
  // menu handler. The stream is a temporary, so the file is closed before the handler reads it. A
  // failing ASSERT here leaves only this helper: the test that called it goes on.
  void load_report() {
    std::ofstream(drive.host("c:\\K_T_R\\temp") / "pieza.rtf", std::ios::binary) << kReport;
    drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\pieza.rtf"));
    templates::openpcdemis_Click();
    ASSERT_EQ(templates::grid_state().results_loaded, 1);
  }
  // Lets go of the left button over a selection. The handler gets the position 0, 0, so the cells
  // come from the selection set just before, which must therefore come first. In `shift`, 2 is
  // Ctrl and 3 is Ctrl with Shift.
  static void release_on_results(int r1, int c1, int r2, int c2, int shift) {
    results().select(r1, c1, r2, c2);
    templates::flex1_MouseUp(1, shift, 0, 0);
  }
  // The middle of a cell in the coordinates of the grid's viewport, as the mouse handlers take
  // them. The arguments are row then column, while the point that comes back is x then y.
  static QPoint centre(forms::FlexGrid& g, int row, int col) {
    return g.visualRect(g.model()->index(row, col)).center();
  }
};

// Follows the marks in three places that have to agree: the list file, the look of the cells and
// the two counters of the template state.
TEST_F(Assignments, MarksToggleWithCtrlAndTheListHoldsEachMarkedCellOnce) {
  results().set_rows(30);
  results().set_cols(20);
  // Rows 2 to 3 by columns 1 to 2 make four cells, and the file lists them row by row.
  release_on_results(2, 1, 3, 2, 0);
  EXPECT_EQ(listed(), (std::vector<templates::Cell>{{2, 1}, {2, 2}, {3, 1}, {3, 2}}));
  EXPECT_EQ(results().cell_text_style(2, 1), 4);
  // Ctrl alone toggles the selection only: one cell off, one new cell on.
  release_on_results(3, 2, 3, 3, 2);
  // Cell (3, 2) was marked and goes, (3, 3) was not and comes, so the count stays at 4 - 1 + 1 =
  // 4. An unmarked cell gets back colour 0.
  EXPECT_EQ(listed(), (std::vector<templates::Cell>{{2, 1}, {2, 2}, {3, 1}, {3, 3}}));
  EXPECT_EQ(results().cell_back_color(3, 2), 0);
  EXPECT_EQ(templates::template_state().marked_cell_count, 4);
  EXPECT_EQ(templates::template_state().marked_list_count, 4);
  // Ctrl with Shift is a release without Ctrl: the earlier marks go.
  release_on_results(5, 5, 5, 5, 3);
  EXPECT_EQ(listed(), (std::vector<templates::Cell>{{5, 5}}));
  EXPECT_EQ(results().cell_back_color(2, 1), 0);
}

TEST_F(Assignments, MoreThanThreeHundredCellsAskFirst) {
  results().set_rows(40);
  results().set_cols(30);
  // Rows 0 to 14 by columns 0 to 19 are 15 x 20 = 300 cells, the most that are marked without a
  // question.
  release_on_results(0, 0, 14, 19, 0);  // 300 cells
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(listed().size(), 300u);
  drive.boxes().queue(platform::kNo);
  // One column more makes 15 x 21 = 315 cells, so the question comes and takes the queued No.
  release_on_results(0, 0, 14, 20, 0);  // 301 cells
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], frame::text(99));
  // After No the list is empty: the 300 cells marked by the release before are gone too, not kept
  // in place of the refused ones.
  EXPECT_TRUE(listed().empty());
}

TEST_F(Assignments, ADropThatEndsAtACheckSpendsTheCarry) {
  auto& ts = templates::template_state();
  // The carry is switched on by hand, as if cells were being dragged from the results, while no
  // report is loaded. The drop therefore ends at the check that shows text 2626, and the carry is
  // still put back to 0.
  ts.results_carry_active = 1;
  templates::Flex2_MouseUp(2, 0, 5, 5);
  EXPECT_EQ(messages().back(), frame::text(2626));
  EXPECT_EQ(ts.results_carry_active, 0);
  templates::Flex2_MouseUp(2, 0, 5, 5);  // no carry: nothing asked
  EXPECT_EQ(messages().size(), 1u);

  auto& g = templates::grid_state();
  // With a report marked as loaded the drop gets as far as the check on room: 4990 assignments and
  // 11 marked cells would make 5001, one more than the table takes. The count must stay at 4990,
  // so no part of the 11 is added.
  g.results_loaded = 1;
  g.assignment_count = 4990;
  ts.marked_list_count = 11;
  ts.results_carry_active = 1;
  templates::Flex2_MouseUp(2, 0, 5, 5);
  EXPECT_EQ(messages().back(), frame::text(2629));
  EXPECT_EQ(g.assignment_count, 4990);
}

TEST_F(Assignments, TheMiddleButtonDeletesTheLaterAssignmentOfACellAfterAsking) {
  auto& v = forms::Vorlan();
  sheet().set_rows(10);
  sheet().set_cols(10);
  v.Flex2->show();
  // A and B share the sheet cell (3, 2) and C is alone in (4, 2). append_assignment fills only the
  // table, so the entry in the visible list is added by hand; the two must run in step for a
  // deletion to take the same entry from both.
  for (const char* label : {"A", "B", "C"}) {
    templates::TemplateAssignment a;
    a.sheet_row = label[0] == 'C' ? 4 : 3;
    a.sheet_col = 2;
    a.label = label;
    templates::append_assignment(a);
    v.relacplant->addItem(label);
  }
  const QPoint at = centre(sheet(), 3, 2);
  drive.boxes().queue(platform::kCancel);
  // Button 4 is the middle one. The same press is made twice, first answered with Cancel and then
  // with OK, so the difference in the result comes from the answer alone.
  templates::Flex2_MouseDown(4, 0, at.x(), at.y());
  EXPECT_EQ(templates::assignment_count(), 3);
  drive.boxes().queue(platform::kOk);
  templates::Flex2_MouseDown(4, 0, at.x(), at.y());
  ASSERT_EQ(templates::assignment_count(), 2);
  // B, the later of the two in the cell, is gone and C has moved up into its place. Assignments
  // count from 1 and list items from 0, so assignment(2) and item(1) are the same entry.
  EXPECT_EQ(templates::assignment(1).label, "A");
  EXPECT_EQ(templates::assignment(2).label, "C");
  ASSERT_EQ(v.relacplant->count(), 2);
  EXPECT_EQ(v.relacplant->item(1)->text(), "C");
  EXPECT_EQ(templates::report_state().assignments_changed, 1);
  // A cell with no assignment gives a message instead of the question, so no answer is queued for
  // it.
  const QPoint empty = centre(sheet(), 6, 6);
  templates::Flex2_MouseDown(4, 0, empty.x(), empty.y());
  EXPECT_EQ(messages().back(), frame::text(2622));
}

// Options > delete selected: the later assignment of each selected cell
// goes, whichever way the selection was dragged, and the deletion counts as
// an unsaved change; Cancel deletes nothing.
TEST_F(Assignments, DeletingTheSelectedCellsTakesTheLaterAssignmentAndCountsAsAChange) {
  auto& v = forms::Vorlan();
  sheet().set_rows(10);
  sheet().set_cols(10);
  for (const auto& [label, row, col] : {std::tuple{"A", 3, 2}, {"B", 3, 2}, {"C", 4, 3}}) {
    templates::TemplateAssignment a;
    a.sheet_row = row;
    a.sheet_col = col;
    a.label = label;
    templates::append_assignment(a);
    v.relacplant->addItem(label);
  }
  // Set to 0 after the set-up, so that a 1 at the end can only come from the deletion.
  templates::report_state().assignments_changed = 0;
  // The corners (4, 3) and (3, 2) span four cells, of which two hold assignments: A and B in (3,
  // 2), C in (4, 3).
  sheet().select(4, 3, 3, 2);  // dragged up and to the left
  drive.boxes().queue(platform::kCancel);
  templates::borra_selecccionados();
  EXPECT_EQ(templates::assignment_count(), 3);
  EXPECT_EQ(sheet().cell_back_color(3, 2), 0);
  EXPECT_EQ(templates::report_state().assignments_changed, 0);

  drive.boxes().queue(platform::kOk);
  templates::borra_selecccionados();
  ASSERT_EQ(templates::assignment_count(), 1);
  // One pass takes one assignment from each cell: B, the later one in (3, 2), and C. A is left and
  // goes in the second pass over the same selection.
  EXPECT_EQ(templates::assignment(1).label, "A");
  ASSERT_EQ(v.relacplant->count(), 1);
  EXPECT_EQ(v.relacplant->item(0)->text(), "A");
  EXPECT_EQ(templates::report_state().assignments_changed, 1);
  drive.boxes().queue(platform::kOk);
  templates::borra_selecccionados();
  EXPECT_EQ(templates::assignment_count(), 0);
}

// The sheet grid hands the automatic template what its press takes: a
// dragged block lands in the element list shown by the menu item, and a press
// after the list's column button picks the column its assignment fills.
TEST_F(Assignments, ASheetPressFeedsTheTemplateListsDropAndColumnPick) {
  frame::state().app_mode = 145;
  // points_state is global too and the fixture does not clear it, so this test clears it at its
  // start and again at its end.
  auto& ps = measurement::points_state();
  ps = {};
  auto& v = forms::Vorlan();
  sheet().set_rows(8);
  sheet().set_cols(6);
  v.Flex2->show();
  sheet().set_text(2, 1, "CIR1"), sheet().set_text(2, 2, "D.N.");
  sheet().set_text(3, 1, "PL2"), sheet().set_text(3, 2, "T");

  templates::plantilla_auto_Click();
  forms::miscoForm& list = forms::misco();
  forms::FlexGrid& g = *list.flex1;
  EXPECT_TRUE(list.isVisible());
  EXPECT_EQ(list.windowTitle(), rt::to_qstring(frame::text(3100)));
  EXPECT_EQ(g.rows(), 20);
  EXPECT_EQ(g.cols(), 5);
  EXPECT_EQ(g.text(0, 3), frame::text(4906));
  EXPECT_EQ(list.Command1.at(2)->text(), rt::to_qstring(frame::text(32)));
  EXPECT_TRUE(list.Command1.at(4)->isHidden());
  EXPECT_TRUE(list.Command1.at(6)->isHidden());
  EXPECT_EQ(list.Command1.at(1)->cursor().shape(), Qt::ForbiddenCursor);

  // A block of two rows pressed and dropped on row 1.
  auto& gs = templates::grid_state();
  // The sheet's selected block is set by hand: rows 2 to 3, columns 1 to 2. The press has to fall
  // inside it to start a drag, which is why it is aimed at (2, 1).
  gs.sheet_sel_row1 = 2, gs.sheet_sel_row2 = 3, gs.sheet_sel_col1 = 1, gs.sheet_sel_col2 = 2;
  const QPoint block = centre(sheet(), 2, 1);
  templates::Flex2_MouseDown(1, 0, block.x(), block.y());
  EXPECT_EQ(ps.sheet_drag_pending, 1);
  // Dropped on row 1, the block keeps its shape: sheet row 2 fills list row 1 and sheet row 3
  // fills list row 2. misco_sheet_rows remembers the source, so its entry 2 is 3.
  measurement::drop_sheet_cells(1, 1);
  EXPECT_EQ(g.text(1, 1), "CIR1");
  EXPECT_EQ(g.text(1, 2), "D.N.");
  EXPECT_EQ(g.text(2, 1), "PL2");
  EXPECT_EQ(ps.misco_sheet_rows[2], 3);

  // Through the mouse: pressed on the block, moved and released over the
  // list's row 4, the block lands there.
  QWidget* from = sheet().viewport();
  QWidget* onto = g.viewport();
  // Sends a mouse event to the sheet's viewport even when the pointer is over the list, because Qt
  // keeps giving moves and the release to the widget that was pressed. The local position is
  // worked out from the global one and may lie outside the sheet. A move names no button of its
  // own; `held` is what is still down after the event.
  auto send = [&](QEvent::Type type, const QPoint& global, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(from->mapFromGlobal(global)), QPointF(global),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(from, &e);
  };
  gs.sheet_sel_row1 = 2, gs.sheet_sel_row2 = 3, gs.sheet_sel_col1 = 1, gs.sheet_sel_col2 = 2;
  const QPoint target = onto->mapToGlobal(g.visualRect(g.model()->index(4, 1)).center());
  send(QEvent::MouseButtonPress, from->mapToGlobal(block), Qt::LeftButton);
  send(QEvent::MouseMove, target, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, target, Qt::NoButton);
  EXPECT_EQ(ps.sheet_drag_pending, 0);
  // The target was row 4, so the two rows of the block land in rows 4 and 5.
  EXPECT_EQ(g.text(4, 1), "CIR1");
  EXPECT_EQ(g.text(5, 1), "PL2");
  EXPECT_FALSE(v.Text1->isVisible());

  // The column button, then a press in sheet column 4.
  measurement::template_button(0);
  // -1 stands for a column still to be picked. The next press on the sheet supplies it, and only
  // its column counts: a press at row 5, column 4 gives 4.
  EXPECT_EQ(ps.assign_target_col, -1);
  const QPoint column = centre(sheet(), 5, 4);
  templates::Flex2_MouseDown(1, 0, column.x(), column.y());
  EXPECT_EQ(ps.assign_target_col, 4);
  // The cursor set on this button while the list waited is taken off again, not replaced by
  // another shape.
  EXPECT_FALSE(list.Command1.at(1)->testAttribute(Qt::WA_SetCursor));
  ps = {};
}

TEST_F(Assignments, TheHoverShowsTheAssignmentAndColoursItsResult) {
  load_report();
  sheet().set_rows(10);
  sheet().set_cols(10);
  // The first four numbers are the result's column and row, then the sheet's column and row:
  // column before row, the reverse of the grid calls. This one ties sheet cell (5, 4) to result
  // cell (2, 3).
  templates::TemplateAssignment a{3, 2, 4, 5, 0, 0, 0, "LOC1 PNT1", "Y", "MEAS"};
  templates::append_assignment(a);
  const QPoint at = centre(sheet(), 5, 4);
  templates::Flex2_MouseMove(0, 0, at.x(), at.y());
  EXPECT_EQ(sheet().toolTip().toStdString(), "LOC1 PNT1 - Y - MEAS");
  EXPECT_EQ(results().cell_back_color(2, 3), forms::rgb(0, 128, 128));
  // Moving to a cell without an assignment has to undo both effects: the tool tip empties and the
  // result cell loses its colour.
  const QPoint other = centre(sheet(), 1, 1);
  templates::Flex2_MouseMove(0, 0, other.x(), other.y());
  EXPECT_EQ(sheet().toolTip().toStdString(), "");
  EXPECT_EQ(results().cell_back_color(2, 3), 0);
}

TEST_F(Assignments, TheReportListTakesEachFileOnceWhateverTheCaseAndSortsIt) {
  auto& v = forms::Vorlan();
  for (const char* n : {"d.rtf", "b.rtf", "c.rtf", "a.rtf"})
    std::ofstream(drive.host("c:\\K_T_R\\temp") / n, std::ios::binary) << kReport;
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\d.rtf"));
  templates::cogemult_Click();
  drive.boxes().queue(rt::Bytes("C:\\K_T_R\\TEMP\\D.RTF"));
  templates::cogemult_Click();
  EXPECT_EQ(v.plantList->count(), 1);
  // Several files come back as the folder and then the names, parted by null characters. The s
  // suffix keeps the whole literal; as a plain C string it would end after the folder. gone.rtf
  // was never written, so it is told in one message while the other three are still added.
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\0b.rtf\0gone.rtf\0c.rtf\0a.rtf"s));
  templates::cogemult_Click();
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(2285)});
  ASSERT_EQ(v.plantList->count(), 4);
  EXPECT_EQ(v.plantList->item(0)->text().toStdString(), "c:\\K_T_R\\temp\\a.rtf");
  EXPECT_EQ(v.plantList->item(3)->text().toStdString(), "c:\\K_T_R\\temp\\d.rtf");
  // The index of the last entry, not the number of entries: four reports give 3.
  EXPECT_EQ(templates::template_state().report_list_last, 3);

  // A stale count does not make a run over an emptied list.
  templates::borramultfich_Click();
  templates::template_state().report_list_last = 3;
  templates::ejecuplant_Click();
  EXPECT_EQ(messages().back(), frame::text(2465));
}

// Files chosen together in a folder the dialog names with its closing
// separator (a drive's root) are listed under their one path, not with a
// doubled separator that lists a chosen report a second time.
TEST_F(Assignments, FilesChosenTogetherInAFolderEndingInASeparatorAreListedOnce) {
  auto& v = forms::Vorlan();
  for (const char* n : {"a.rtf", "b.rtf"}) std::ofstream(drive.host("c:\\K_T_R\\temp") / n, std::ios::binary) << kReport;
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\a.rtf"));
  templates::cogemult_Click();
  // The folder here ends in its own backslash before the first null. Joined with a second one,
  // a.rtf would differ from the entry already listed and the list would hold three.
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\\0a.rtf\0b.rtf"s));
  templates::cogemult_Click();
  EXPECT_TRUE(messages().empty());
  ASSERT_EQ(v.plantList->count(), 2);
  EXPECT_EQ(v.plantList->item(0)->text().toStdString(), "c:\\K_T_R\\temp\\a.rtf");
  EXPECT_EQ(v.plantList->item(1)->text().toStdString(), "c:\\K_T_R\\temp\\b.rtf");
}

TEST_F(Assignments, ATemplateIsReadByLookingEveryAssignmentUpInTheLoadedReport) {
  load_report();
  // The result cell stored in each row, 9 and 9, does not fit the loaded report, so an assignment
  // can only be placed by its label, axis and head. The second row names a feature the report
  // lacks.
  std::vector<templates::TemplateAssignment> rows = {
      {9, 9, 2, 5, 0, 2, 1, "LOC1 PNT1", "Y", "MED"},
      {9, 9, 3, 5, 0, 0, 0, "LOC9 PNT9", "X", "MED"},
      {9, 9, 2, 25, 0, 1, 0, "LOC1 PNT1", "Y", "DESV"},
  };
  // A bad fourth line, skipped and told with the assignment not found.
  std::string written = templates::template_text("T", rows);
  // The count stands alone on its line between blanks. Two characters of line end and one blank
  // come before the digit, hence the offset of 3; the count is raised to 4 so that the reader goes
  // on to the line added below.
  const size_t count_at = written.find("\r\n 3 \r\n");
  ASSERT_NE(count_at, std::string::npos);
  written.replace(count_at + 3, 1, "4");
  written += "  1  2  x  4\r\n";
  std::ofstream(drive.host("c:\\K_T_R\\temp") / "p.plt", std::ios::binary) << written;
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\p.plt"));
  const size_t told_before = messages().size();
  templates::leeplantilla_buscando_Click();
  // One box covers both the assignment not found and the bad line; the details go to the run log,
  // checked further down.
  ASSERT_EQ(messages().size(), told_before + 1);
  ASSERT_EQ(templates::assignment_count(), 2);
  const templates::TemplateAssignment& first = templates::assignment(1);
  EXPECT_EQ(results().text(0, first.result_col), "MED");
  EXPECT_EQ(results().text(first.result_row, 2), "Y");
  // The modes stored with an assignment shape the text. With 2 and 1 in the sixth and seventh
  // fields, 19.9000 is written as "-19.9000 si"; with 1 and 0, the deviation -0.1000 becomes "
  // 0.1000 ss", with a blank where the sign stood.
  EXPECT_EQ(sheet().text(5, 2), "-19.9000 si");
  EXPECT_EQ(sheet().cell_fore_color(5, 2), forms::rgb(128, 0, 0));
  EXPECT_EQ(sheet().text(25, 2), " 0.1000 ss");
  // The third row of the template targets sheet row 25, so the sheet has to grow while the
  // template is being read.
  EXPECT_GE(templates::grid_state().sheet_grid_rows, 27);
  ASSERT_EQ(forms::Vorlan().relacplant->count(), 2);
  EXPECT_EQ(messages().back(), frame::text(8490) + "\r\n" + frame::text(6909) + "c:\\K_T_R\\temp\\p.plt" +
                                   frame::text(6910) + "7\r\n" + frame::text(4586, 4587) + templates::run_log_path());
  std::ifstream log(drive.host(templates::run_log_path()), std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(log), {});
  EXPECT_NE(text.find(frame::text(4584) + "LOC9 PNT9 X"), std::string::npos);
  EXPECT_NE(text.find(frame::text(6910) + "7\r\n"), std::string::npos);
  // Reading a template fills the table but leaves nothing to save, so the change flag stays at 0.
  EXPECT_EQ(templates::report_state().assignments_changed, 0);
}

// The look-up compares whole keys: two names that share their first 100
// characters are two rows. Of equal keys the first row wins, of equal heads
// the last column.
TEST_F(Assignments, TheSearchComparesWholeKeysFirstRowAndLastColumnWin) {
  auto& g = templates::grid_state();
  // The grid is filled by hand instead of from a report, so the flag and the row count have to be
  // set as well. The 4 rows include the heads in row 0.
  g.results_loaded = 1;
  g.report_table_rows = 4;
  results().set_rows(4);
  results().set_cols(5);
  results().set_text(0, 3, "MED");
  results().set_text(0, 4, " MED ");
  const std::string stem(100, 'A');
  const struct {
    const char* tail;
    const char* value;
  } rows[] = {{"1", "1.5"}, {"2", "2.5"}, {"2", "3.5"}};
  // The key is column 0, a blank and column 1, with the axis in column 2. Rows 2 and 3 have the
  // same key and differ from row 1 only in the 101st character. Values go into column 4 alone, so
  // a match on the first MED, column 3, would give an empty cell.
  for (int r = 1; r <= 3; ++r) {
    results().set_text(r, 0, stem + rows[r - 1].tail);
    results().set_text(r, 1, "P");
    results().set_text(r, 2, "X");
    results().set_text(r, 4, rows[r - 1].value);
  }
  const std::vector<templates::TemplateAssignment> wanted = {
      {9, 9, 2, 3, 0, 0, 0, stem + "2 P", "X", "MED"},
      {9, 9, 2, 4, 0, 0, 0, stem + "1 P", "X", "MED"},
  };
  std::ofstream(drive.host("c:\\K_T_R\\temp") / "w.plt", std::ios::binary) << templates::template_text("T", wanted);
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\w.plt"));
  templates::leeplantilla_buscando_Click();
  ASSERT_EQ(templates::assignment_count(), 2);
  // Rows 2 and 3 both match the first assignment, and row 2 wins, so the sheet gets 2.5 and not
  // 3.5. The head " MED " matches without its blanks.
  EXPECT_EQ(templates::assignment(1).result_row, 2);
  EXPECT_EQ(templates::assignment(1).result_col, 4);
  EXPECT_EQ(templates::assignment(2).result_row, 1);
  EXPECT_EQ(sheet().text(3, 2), "2.5");
  EXPECT_EQ(sheet().text(4, 2), "1.5");
}

// The templates menu's save writes what the readers read back: the
// assignments, the results grid's sort and the names list; a cancelled
// dialog writes nothing.
TEST_F(Assignments, TheSavedTemplateReadsBackWithItsSortAndNamesList) {
  const std::vector<templates::TemplateAssignment> rows = {
      {3, 2, 4, 5, 0, 2, 1, "LOC1 PNT1", "Y", "MED"},
      {6, 4, 1, 8, 1, 0, 0, "DIA2 CIR2", "D", "TOL(MINUS)"},
  };
  for (const auto& a : rows) templates::append_assignment(a);
  auto& g = templates::grid_state();
  // The column is stored with its sign, and the sign has to survive the round trip.
  g.results_sort_column = -4;
  g.names_list_on = 1;
  std::ofstream(drive.host(measurement::kNamesListPath.path()), std::ios::binary) << "LISTA DE NOMBRES\r\n;P1;\r\n";
  templates::report_state().assignments_changed = 1;

  // The action is looked up in the menu by its object name and triggered, so its connection to the
  // save handler is tested along with the handler.
  QAction* save = nullptr;
  for (QAction* a : forms::Vorlan().plantillas->actions())
    if (a->objectName() == "guardaplant") save = a;
  ASSERT_NE(save, nullptr);
  // An empty path is what a cancelled dialog gives. The change flag then has to stay at 1, since
  // nothing was saved.
  drive.boxes().queue(rt::Bytes());  // cancelled
  save->trigger();
  EXPECT_FALSE(std::filesystem::exists(drive.host("c:\\K_T_R\\temp\\saved.plt")));
  EXPECT_EQ(templates::report_state().assignments_changed, 1);

  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\saved.plt"));
  save->trigger();
  std::ifstream in(drive.host("c:\\K_T_R\\temp\\saved.plt"), std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  const templates::TemplateRead back = templates::read_template_text(text);
  ASSERT_EQ(back.rows.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(back.rows[i].label, rows[i].label);
    EXPECT_EQ(back.rows[i].value_text, rows[i].value_text);
    EXPECT_EQ(back.rows[i].column_header, rows[i].column_header);
    EXPECT_EQ(back.rows[i].sheet_row, rows[i].sheet_row);
    EXPECT_EQ(back.rows[i].sign_mode, rows[i].sign_mode);
  }
  // read_template_text stops after the assignments and hands back what follows in `rest`; the sort
  // and the names list are read from there in a second step.
  const templates::TemplateTail tail = templates::read_template_tail(back.rest);
  EXPECT_EQ(tail.sort_column, -4);
  ASSERT_TRUE(tail.has_names_list);
  EXPECT_NE(tail.names_list.find(";P1;"), std::string::npos);
  EXPECT_EQ(templates::report_state().assignments_changed, 0);
  EXPECT_EQ(templates::grid_state().template_path, "c:\\K_T_R\\temp\\saved.plt");
}

// A template that cannot be taken is refused before anything is cleared:
// the assignments the user has stay.
TEST_F(Assignments, ATemplateThatCannotBeTakenLeavesTheAssignmentsAsTheyWere) {
  load_report();
  const std::vector<templates::TemplateAssignment> kept = {{9, 9, 2, 5, 0, 0, 0, "LOC1 PNT1", "Y", "MED"}};
  std::ofstream(drive.host("c:\\K_T_R\\temp") / "p.plt", std::ios::binary) << templates::template_text("T", kept);
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\p.plt"));
  templates::leeplantilla_buscando_Click();
  ASSERT_EQ(templates::assignment_count(), 1);

  // One more than the table takes.
  const std::vector<templates::TemplateAssignment> many(5001, kept[0]);
  std::ofstream(drive.host("c:\\K_T_R\\temp") / "big.plt", std::ios::binary) << templates::template_text("T", many);
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\big.plt"));
  templates::leeplantilla_buscando_Click();
  EXPECT_EQ(messages().back(), frame::text(2629) + " c:\\K_T_R\\temp\\big.plt");
  // The table, the visible list and the sheet's value are all checked, because a refusal after
  // clearing any one of them would leave the three out of step.
  EXPECT_EQ(templates::assignment_count(), 1);
  EXPECT_EQ(forms::Vorlan().relacplant->count(), 1);
  EXPECT_EQ(sheet().text(5, 2), "19.9000");

  // A template file that is not there.
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\gone.plt"));
  templates::leeplantilla_buscando_Click();
  EXPECT_EQ(templates::assignment_count(), 1);
  EXPECT_EQ(sheet().text(5, 2), "19.9000");
  EXPECT_FALSE(forms::Vorlan().Text4->isVisible());
}

}  // namespace
