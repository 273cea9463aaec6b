// Reading a saved template as it is: every assignment where the template put
// it, the sheet grid marked from the loaded report, bad lines named in the
// log, the recorded sort and the names list taken from the template's tail;
// the sign actions on the highlighted sheet cells; and the run's general
// error path, which names the report before the error reporter.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QListWidget>
#include <QComboBox>
#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <filesystem>
#include <algorithm>
#include <fstream>

#include "app/app_fixture.h"
#include "commands/options.h"
#include "frame/texts.h"
#include "measurement/metrolog_order.h"
#include "templates/assignments.h"
#include "templates/grid_state.h"
#include "templates/menu_actions.h"
#include "templates/report_open.h"
#include "templates/report_state.h"
#include "templates/results_popup.h"
#include "templates/template_commands.h"
#include "templates/template_run.h"
#include "templates/workbook_open.h"

namespace {

using templates::TemplateAssignment;

TEST(TemplateTail, SortLineAndNamesList) {
  struct Case {
    const char* rest;
    int sort;
    bool names;
    const char* list;
  } cases[] = {
      {"", 0, false, ""},
      {"ORDENADO 3\r\n", 3, false, ""},
      {"filtros\r\nORDENADO\r\n-2\r\n", -2, false, ""},
      {"ORDENADO x\r\n", 0, false, ""},
      {"ORDENADO -4\r\nlist de noms\r\n;PNT1;\r\n;PNT2;\r\n", -4, true, "list de noms\r\n;PNT1;\r\n;PNT2;\r\n"},
      // Everything after the marker belongs to the list, a sort line too.
      {"  LIST DE NOMS \r\nORDENADO 5\r\n", 0, true, "  LIST DE NOMS \r\nORDENADO 5\r\n"},
  };
  for (const Case& c : cases) {
    const templates::TemplateTail tail = templates::read_template_tail(c.rest);
    EXPECT_EQ(tail.sort_column, c.sort) << c.rest;
    EXPECT_EQ(tail.has_names_list, c.names) << c.rest;
    EXPECT_EQ(tail.names_list, c.list) << c.rest;
  }
}

const char* const kReadReport =
    "{\\rtf1\\ansi\r\n"
    "DIM LOC1= LOCATION OF POINT PNT1  UNITS=MM\\par\r\n"
    "AX     NOMINAL     +TOL     -TOL     MEAS     DEV     OUTTOL\\par\r\n"
    "X      10.0000     0.0500   -0.0500  10.0123  0.0123  0.0000 ---#---\\par\r\n"
    "Y      20.0000     0.0500   -0.0500  19.9000  -0.1000 0.0500 #------\\par\r\n"
    "}\r\n";

class TemplateRead : public AppTest {
 protected:
  TemplateRead() {
    templates::grid_state() = {};
    templates::template_state() = {};
    templates::report_state() = {};
    EXPECT_EQ(start(14), std::nullopt);
    put("p1.rtf", kReadReport);
    drive.boxes().queue(rt::Bytes(temp("p1.rtf")));
    templates::openpcdemis_Click();
    for (int c = 0; c < results().cols(); ++c) {
      if (results().text(0, c) == "MED") meas = c;
      if (results().text(0, c) == "DESV") dev = c;
    }
  }
  ~TemplateRead() override {
    templates::grid_state() = {};
    templates::template_state() = {};
    templates::report_state() = {};
  }

  static std::string temp(const std::string& name) { return "c:\\K_T_R\\temp\\" + name; }
  void put(const std::string& name, const std::string& content) {
    std::ofstream(drive.host("c:\\K_T_R\\temp") / name, std::ios::binary) << content;
  }
  static forms::FlexGrid& results() { return *forms::Vorlan().flex1; }
  static forms::FlexGrid& sheet() { return *forms::Vorlan().Flex2; }
  std::vector<std::string> messages() {
    std::vector<std::string> m;
    for (const auto& r : drive.boxes().records())
      if (r.kind == platform::ScriptedDialogs::Record::kMessage) m.push_back(r.message.text);
    return m;
  }
  // Reads `text` as the template t.plt through the templates menu's reader.
  void read_template(const std::string& text) {
    put("t.plt", text);
    drive.boxes().queue(rt::Bytes(temp("t.plt")));
    templates::leeplant_Click();
  }

  int meas = 0, dev = 0;
};

TEST_F(TemplateRead, AssignmentsStayWhereTheTemplatePutThemAndTheTailIsApplied) {
  ASSERT_GT(meas, 0);
  ASSERT_GT(dev, 0);
  const std::vector<TemplateAssignment> rows = {
      {meas, 1, 2, 5, 0, 0, 1, "LOC1 PNT1", "X", "MED"},
      {dev, 2, 3, 7, 1, 2, 0, "LOC1 PNT1", "Y", "DESV"},
      // Not in this report: kept all the same, its cell shows nothing.
      {meas, 40, 30, 25, 0, 1, 0, "LOC9 PNT9", "Z", "MED"},
  };
  // Title, empty line, count, then a bad line (line 5) among the rows: it
  // is skipped and named with its line number.
  std::vector<std::string> lines;
  const std::string written = templates::template_text("Plantilla", rows);
  for (size_t at = 0, end; (end = written.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(written.substr(at, end - at));
  ASSERT_EQ(lines.size(), 6u);
  lines[2] = " 4 ";
  lines.insert(lines.begin() + 4, "  1  2  x  4");
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  text += "ORDENADO 1\r\nlist de noms\r\n;PNT1;\r\n";
  read_template(text);

  ASSERT_EQ(templates::assignment_count(), 3);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(templates::assignment(k), rows[size_t(k - 1)]) << k;
  auto& v = forms::Vorlan();
  ASSERT_EQ(v.relacplant->count(), 3);
  EXPECT_EQ(rt::from_qstring(v.relacplant->item(1)->text()), templates::relation_line(dev, 2, 3, 7, frame::text(2639)));
  // The cells show their results as their sign modes show them.
  EXPECT_EQ(sheet().text(5, 2), "10.0123");
  EXPECT_EQ(sheet().text(7, 3), " 0.1000 si");
  EXPECT_EQ(sheet().text(25, 30), " ss");
  EXPECT_TRUE(sheet().cell_bold(7, 3));
  EXPECT_EQ(sheet().cell_fore_color(7, 3), forms::rgb(128, 0, 0));
  // The grid grew to the farthest assignment.
  EXPECT_EQ(templates::grid_state().sheet_grid_cols, 32);
  EXPECT_EQ(templates::grid_state().sheet_grid_rows, 27);
  EXPECT_EQ(templates::report_state().assignments_changed, 0);

  EXPECT_EQ(templates::grid_state().results_sort_column, 1);
  EXPECT_EQ(drive.read(measurement::kNamesListPath.path()), "list de noms\r\n;PNT1;\r\n");
  EXPECT_EQ(templates::grid_state().names_reorder_state, 1);
  // The template's own sort, applied after its names list, replaces the
  // ordering by that list: saving the template again keeps the sort only.
  EXPECT_EQ(templates::grid_state().names_list_on, 0);

  EXPECT_EQ(drive.read(templates::run_log_path()),
            frame::text(6909) + temp("t.plt") + frame::text(6910) + "5\r\n");
  // The user is told which line of which file, not only the log that the
  // next run empties.
  EXPECT_EQ(messages().back(),
            frame::text(8490) + "\r\n" + frame::text(6909) + temp("t.plt") + frame::text(6910) + "5");
  EXPECT_EQ(templates::grid_state().template_path, temp("t.plt"));
}

// A sort from the head row's popup moves the rows under the assignments:
// each assignment follows its row, the sheet keeps showing its value, and
// the assignments are still unsaved.
TEST_F(TemplateRead, ASortFromTheHeadPopupTakesTheAssignmentsAlong) {
  ASSERT_GT(meas, 0);
  ASSERT_EQ(results().text(1, meas), "10.0123");
  templates::append_assignment({meas, 1, 2, 5, 0, 0, 0, "LOC1 PNT1", "X", "MED"});
  templates::append_assignment({meas, 2, 3, 6, 0, 0, 0, "LOC1 PNT1", "Y", "MED"});
  templates::report_state().assignments_changed = 1;

  auto& v = forms::Vorlan();
  templates::flex1_right_button(0, meas);
  v.contextual1->hide();
  ASSERT_EQ(rt::from_qstring(v.contextual1_items.at(2)->text()), frame::text(2616));
  v.contextual_Click(2);  // descending: Y (19.9000) comes first

  ASSERT_EQ(results().text(1, meas), "19.9000");
  ASSERT_EQ(templates::assignment_count(), 2);
  EXPECT_EQ(templates::assignment(1).result_row, 2);
  EXPECT_EQ(templates::assignment(2).result_row, 1);
  EXPECT_EQ(sheet().text(5, 2), "10.0123");
  EXPECT_EQ(sheet().text(6, 3), "19.9000");
  ASSERT_EQ(v.relacplant->count(), 2);
  EXPECT_EQ(rt::from_qstring(v.relacplant->item(0)->text()), templates::relation_line(meas, 2, 2, 5, frame::text(4583)));
  EXPECT_EQ(templates::report_state().assignments_changed, 1);
  EXPECT_EQ(templates::grid_state().results_sort_column, -(meas + 1));
}

// A user's drag of a marked result onto the sheet grid, by mouse events: the
// release is the sheet grid's drop on the cell under the pointer, and the
// results grid neither scrolls after the pointer nor stretches its
// selection on the way.
TEST_F(TemplateRead, DraggingAMarkedResultOntoTheSheetLeavesTheResultsGridWhereItWas) {
  ASSERT_GT(meas, 0);
  auto& v = forms::Vorlan();
  v.resize(900, 700);
  v.show();
  sheet().set_rows(std::max(sheet().rows(), 8));
  sheet().set_cols(std::max(sheet().cols(), 5));
  QWidget* from = results().viewport();
  QWidget* to = sheet().viewport();
  const auto send = [](QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), b, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  };
  const QPoint cell = results().visualRect(results().model()->index(1, meas)).center();
  const int scrolled = results().horizontalScrollBar()->value();
  // A click marks the result; a press on it starts the carry.
  send(from, QEvent::MouseButtonPress, cell, Qt::LeftButton, Qt::LeftButton);
  send(from, QEvent::MouseButtonRelease, cell, Qt::LeftButton, Qt::NoButton);
  send(from, QEvent::MouseButtonPress, cell, Qt::LeftButton, Qt::LeftButton);
  ASSERT_EQ(templates::template_state().block_drag_active, 1);
  const QPoint target = sheet().visualRect(sheet().model()->index(6, 2)).center();
  const QPoint over = from->mapFromGlobal(to->mapToGlobal(target));
  for (int step = 1; step <= 8; ++step) {
    send(from, QEvent::MouseMove, cell + (over - cell) * step / 8, Qt::NoButton, Qt::LeftButton);
    // Over the sheet grid it takes the focus, as the window system tells
    // the results grid on a real screen.
    if (step == 6) {
      QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
      QApplication::sendEvent(&results(), &out);
    }
    QApplication::processEvents();
  }
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 300) QApplication::processEvents();  // the view's own scrolling runs on a timer
  EXPECT_EQ(results().horizontalScrollBar()->value(), scrolled);
  EXPECT_EQ(results().selectionModel()->selectedIndexes().size(), 1);
  send(from, QEvent::MouseButtonRelease, over, Qt::LeftButton, Qt::NoButton);

  // The release over the sheet grid is its drop, on the cell under the
  // pointer (the office, which takes the value, is not part of this test).
  EXPECT_EQ(templates::template_state().block_drag_active, 0);
  EXPECT_EQ(sheet().row(), 6);
  EXPECT_EQ(sheet().col(), 2);
  v.hide();
}

TEST_F(TemplateRead, UnsavedAssignmentsAreAskedAboutAndACancelledDialogChangesNothing) {
  templates::append_assignment({meas, 1, 1, 1, 0, 0, 0, "LOC1 PNT1", "X", "MED"});
  templates::report_state().assignments_changed = 1;
  drive.boxes().queue(platform::kNo);
  templates::leeplant_Click();
  EXPECT_EQ(messages().back(), frame::text(4576, 4577));
  EXPECT_EQ(templates::assignment_count(), 1);

  drive.boxes().queue(platform::kYes);
  drive.boxes().queue(rt::Bytes());
  templates::leeplant_Click();
  EXPECT_EQ(templates::assignment_count(), 1);

  // A clean template: no log entry, no message, the old assignment gone.
  const size_t before = messages().size();
  templates::report_state().assignments_changed = 0;
  read_template(templates::template_text("T", {{dev, 2, 4, 4, 0, 0, 0, "LOC1 PNT1", "Y", "DESV"}}));
  EXPECT_EQ(messages().size(), before);
  ASSERT_EQ(templates::assignment_count(), 1);
  EXPECT_EQ(templates::assignment(1).sheet_col, 4);
  EXPECT_EQ(forms::Vorlan().relacplant->count(), 1);
  EXPECT_EQ(drive.read(templates::run_log_path()), "");
}

// A template of many bad lines: one message names the file and its first
// lines and sends the user to the log for the rest, which lists them all.
TEST_F(TemplateRead, ManyBadLinesAreToldInOneMessageThatFitsTheScreen) {
  std::string text = "T\r\n\r\n 12 \r\n";
  for (int k = 0; k < 12; ++k) text += "  1  2  x  4\r\n";
  const size_t before = messages().size();
  read_template(text);
  ASSERT_EQ(messages().size(), before + 1);
  std::string told = frame::text(8490);
  for (int line = 4; line <= 13; ++line)
    told += "\r\n" + frame::text(6909) + temp("t.plt") + frame::text(6910) + std::to_string(line);
  told += "\r\n" + frame::text(8491) + templates::run_log_path();
  EXPECT_EQ(messages().back(), told);
  const std::string log = drive.read(templates::run_log_path());
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 12);
  EXPECT_NE(log.find(frame::text(6910) + "15\r\n"), std::string::npos);
  EXPECT_EQ(templates::assignment_count(), 0);
}

TEST_F(TemplateRead, SignActionsChangeOnlyTheHighlightedAssignments) {
  read_template(templates::template_text("T", {{meas, 1, 2, 2, 0, 0, 0, "LOC1 PNT1", "X", "MED"},
                                               {dev, 2, 3, 3, 0, 0, 0, "LOC1 PNT1", "Y", "DESV"}}));
  sheet().set_cell_back_color(3, 3, forms::rgb(0, 128, 0));
  struct Step {
    void (*action)();
    int mode;
    const char* text;
  } steps[] = {
      {templates::poner_signo_inverso_Click, 2, " 0.1000 si"},
      {templates::quitar_signo_Click, 1, " 0.1000 ss"},
      {templates::quitarsinsigno_Click, 0, "-0.1000"},
  };
  for (const Step& s : steps) {
    s.action();
    EXPECT_EQ(templates::assignment(2).sign_mode, s.mode);
    EXPECT_EQ(sheet().text(3, 3), s.text);
    EXPECT_EQ(templates::assignment(1).sign_mode, 0);
    EXPECT_EQ(sheet().text(2, 2), "10.0123");
  }
  EXPECT_EQ(templates::report_state().assignments_changed, 1);
}

TEST_F(TemplateRead, AFailedRunNamesItsReportBeforeTheErrorReporter) {
  // The office cannot be started here: the run's general error path.
  templates::append_assignment({meas, 1, 2, 2, 0, 0, 0, "LOC1 PNT1", "X", "MED"});
  templates::report_state().current_report_path = temp("p1.rtf");
  drive.boxes().queue(platform::kIgnore);
  templates::ejecuta_con_uno_solo_Click();
  const auto m = messages();
  ASSERT_GE(m.size(), 2u);
  EXPECT_EQ(m[m.size() - 2], frame::text(2539) + temp("p1.rtf"));
  ASSERT_EQ(error_reports().size(), 1u);
  EXPECT_NE(error_reports()[0].find("ejecuplant_Click"), std::string::npos) << error_reports()[0];
  EXPECT_FALSE(forms::Vorlan().Text4->isVisible());
}

// At the window's size in both languages the assignment list and the two
// page choosers show their entries whole, the long name of a sheet too: the
// list scrolls, a chooser's shown entry takes a smaller font and its open
// list is as wide as its entries.
TEST_F(TemplateRead, TheAssignmentListAndThePageChoosersShowTheirEntriesWhole) {
  auto& v = forms::Vorlan();
  v.show();
  v.resize(1600, 1000);
  v.Form_Resize();
  for (int language : {1, 2}) {
    SCOPED_TRACE(language);
    if (language == 2) commands::verdost_Click(1);
    ASSERT_EQ(frame::state().language, language);
    v.relacplant->clear();
    for (int k = 1; k <= 40; ++k)
      v.relacplant->addItem(rt::to_qstring(templates::relation_line(120, 1000 + k, 130, 2000 + k, frame::text(2639))));
    v.Hojas2->clear();
    v.Hojas2->addItem(rt::to_qstring(frame::text(4602) + "1: " + "Hoja1"));
    v.Hojas2->addItem(rt::to_qstring(frame::text(4602) + "12: ") + QString::fromUtf8("Resultados de la medición final"));
    v.Hojas2->setCurrentIndex(1);
    v.hojas1->setCurrentIndex(v.hojas1->count() - 1);
    ASSERT_GE(v.hojas1->count(), 1);
    QCoreApplication::processEvents();

    QListWidget& list = *v.relacplant;
    for (int k = 0; k < list.count(); ++k) {
      const QListWidgetItem* it = list.item(k);
      EXPECT_GE(list.visualItemRect(it).width(), QFontMetrics(list.font()).horizontalAdvance(it->text())) << k;
    }
    for (QComboBox* c : {v.hojas1, v.Hojas2}) {
      SCOPED_TRACE(c->currentText().toStdString());
      QStyleOptionComboBox option;
      option.initFrom(c);
      option.currentText = c->currentText();
      const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
      EXPECT_LE(QFontMetrics(c->font()).horizontalAdvance(c->currentText()) + 2, field.width());
      EXPECT_LE(c->font().pointSizeF(), v.centralWidget()->font().pointSizeF());
      for (int i = 0; i < c->count(); ++i)
        EXPECT_LE(QFontMetrics(c->view()->font()).horizontalAdvance(c->itemText(i)), c->view()->minimumWidth()) << i;
    }
  }
}

}  // namespace
