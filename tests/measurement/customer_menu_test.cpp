// The customer menu's relation parameters in the data-entry form, the keys
// by which a grid row finds its workbook cell, an error box answered during
// the comparison's long run, and the save loop of the geometry file (read-only refusal, overwrite question).

#include <gtest/gtest.h>

#include <QLabel>

#include <QFontMetrics>

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>

#include <filesystem>

#include "../geometry/geo_fixture.h"
#include "cad_io/file_menu.h"
#include "correction/long_run.h"
#include "forms/side_forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "measurement/customer_menu.h"
#include "measurement/exchange_state.h"
#include "measurement/workbook_fill.h"
#include "geometry/model.h"
#include "templates/assignments.h"
#include "templates/report_open.h"
#include "templates/report_state.h"
#include "templates/template_run.h"

namespace {

using Params = std::array<int, 5>;

class CustomerMenu : public GeoTest {
 protected:
  CustomerMenu() { measurement::exchange() = {}; }
  static Params params() { return frame::state().workbook_search_params; }
  static std::vector<std::string> boxes_shown() {
    std::vector<std::string> out;
    forms::EntradadatosForm& e = forms::Entradadatos();
    for (int i = 0; i <= 4; ++i) out.push_back(e.Text1.at(i)->text().toStdString());
    return out;
  }
};

TEST_F(CustomerMenu, RelationParametersAreShownAndTypedValuesKeptInEveryApplication) {
  ASSERT_TRUE(started);
  ASSERT_EQ(frame::state().app_mode, 2);
  measurement::opcionesTrevo_Click(4);
  EXPECT_EQ(boxes_shown(), (std::vector<std::string>{"20", "31", "8", "56", "20"}));
  forms::EntradadatosForm& e = forms::Entradadatos();
  struct Case {
    int box;
    const char* typed;
    int stored;
  };
  for (const Case& c : {Case{0, "12.5", 12}, Case{1, "13.5", 14}, Case{2, "12,7", 12}, Case{3, "", 0}, Case{4, "x", 0},
                        Case{4, "21", 21}}) {
    e.Text1.at(c.box)->setText(c.typed);
    EXPECT_EQ(params()[size_t(c.box)], c.stored) << c.typed;
  }
  // A number beyond 32 bits keeps the previous value.
  e.Text1.at(1)->setText("1e12");
  EXPECT_EQ(params()[1], 14);
  e.hide();
  measurement::opcionesTrevo_Click(4);
  EXPECT_EQ(boxes_shown(), (std::vector<std::string>{"12", "14", "12", "0", "21"}));
  // Hidden again, box 0 belongs to the other commands: typing changes nothing.
  e.hide();
  e.Text1.at(0)->setText("99");
  EXPECT_EQ(params()[0], 12);
  // Other indexes do nothing.
  const size_t before = drive.boxes().count();
  measurement::opcionesTrevo_Click(5);
  measurement::opcionesTrevo_Click(-1);
  EXPECT_EQ(drive.boxes().count(), before);
}

// After a command that used only the first row shrank the form, the
// relation parameters still show all five rows.
TEST_F(CustomerMenu, RelationParametersShowFiveRowsAfterAOneRowCommand) {
  ASSERT_TRUE(started);
  forms::EntradadatosForm& e = forms::Entradadatos();
  frame::state().entry_panel_last_row = 0;
  e.show();
  e.resize(e.width(), 40);
  e.hide();
  measurement::opcionesTrevo_Click(4);
  ASSERT_TRUE(e.isVisible());
  for (int i = 0; i <= 4; ++i) EXPECT_LE(e.Text1.at(i)->geometry().bottom(), e.height()) << i;
  // Every label's words are shown whole, none lies over its box.
  QCoreApplication::processEvents();
  for (int i = 0; i <= 4; ++i) {
    const QLabel* l = e.Label1.at(i);
    EXPECT_EQ(l->text(), rt::to_qstring(frame::text(718 + i)));
    const QRect needed = QFontMetrics(l->font()).boundingRect(QRect(0, 0, l->width(), 1000), Qt::TextWordWrap, l->text());
    EXPECT_LE(needed.width(), l->width()) << i;
    EXPECT_LE(needed.height(), l->height()) << i;
    EXPECT_LE(l->geometry().right(), e.Text1.at(i)->geometry().left()) << i;
  }
}

TEST_F(CustomerMenu, TheGeometrySaveAsksAgainAfterAReadOnlyFileOrANo) {
  ASSERT_TRUE(started);
  const std::string locked = "c:\\K_T_R\\temp\\locked.geo", kept = "c:\\K_T_R\\temp\\kept.geo",
                    fresh = "c:\\K_T_R\\temp\\fresh.geo";
  drive.write_text(locked, "old");
  drive.write_text(kept, "old");
  std::filesystem::permissions(drive.host(locked), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  drive.boxes().queue(rt::Bytes(locked));
  drive.boxes().queue(rt::Bytes(kept));
  drive.boxes().queue(platform::kNo);
  drive.boxes().queue(rt::Bytes(fresh));
  const size_t before = drive.boxes().count();
  cad_io::leevda_Click(14);
  std::vector<std::string> seen;
  for (size_t i = before; i < drive.boxes().count(); ++i) seen.push_back(drive.boxes().asked(i).text());
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[1], frame::text(793, 794));
  EXPECT_EQ(seen[3], frame::text(795));
  EXPECT_EQ(drive.read(kept), "old");
  const geometry::Model& g = geometry::model();
  EXPECT_EQ(drive.read(fresh).size(), size_t(8 * (g.geo_last_record + 6 + g.curve_count * 77)));
}

// The feature table written from a PDF report's text is the one current
// report: the results grid's dialog proposes it and a single-report run takes
// it.
TEST_F(CustomerMenu, APdfFeatureTableBecomesTheCurrentReport) {
  ASSERT_TRUE(started);
  const std::string text = "c:\\K_T_R\\temp\\informe.txt", table = "c:\\K_T_R\\temp\\tabla.txt";
  templates::report_state().current_report_path = "c:\\K_T_R\\temp\\older.TXT";
  drive.write_text(text, "CIR3\n" + frame::text(705) + "\nX 10.000 10.012 0.012\n");
  drive.boxes().queue(rt::Bytes(text));
  drive.boxes().queue(rt::Bytes(table));
  measurement::opcionesTrevo_Click(1);
  ASSERT_TRUE(drive.exists(table));
  EXPECT_NE(drive.read(table).find("Pnt. Sup.;CIR3;X;0;0;0.012;"), std::string::npos);
  EXPECT_EQ(templates::report_state().current_report_path, table);

  templates::template_state().run_single_file = 1;
  EXPECT_EQ(templates::report_path_at(0), table);
  templates::template_state().run_single_file = 0;

  drive.boxes().queue(rt::Bytes());  // the results grid's open dialog, cancelled
  const size_t before = drive.boxes().count();
  templates::openpcdemis_Click();
  ASSERT_EQ(drive.boxes().count(), before + 1);
  EXPECT_EQ(drive.boxes().asked(before).file.file_name, table);
}

// A listing data line: 8-character fields from column 1, field 2 and field 4
// the key's parts, the axis at column 41.
std::string data_line(const std::string& a, const std::string& b, char axis) {
  std::string l(48, ' ');
  l.replace(16, a.size(), a);
  l.replace(32, b.size(), b);
  l[40] = axis;
  return l;
}

TEST(WorkbookKeys, GridNamesLookUpTheKeysTheListingMakes) {
  using measurement::lookup_name;
  struct Lookup {
    const char *name, *axis, *expected;
  };
  const Lookup lookups[] = {{"P1X", "X", "P1X_"}, {"P1", "X", "P1_X"}, {"P1XY", "Z", "P1Z_"},
                            {"P1", "", "P1_*"},   {"XYZ", "X", ""},     {"xy", "", ""}};
  for (const Lookup& l : lookups) EXPECT_EQ(lookup_name(l.name, l.axis), l.expected) << l.name << "/" << l.axis;

  const std::string listing = "Hoja n: 2  fila n: 7\r\n" + data_line("D01", "A01", 'X') + "\r\n" +
                              data_line("D01A01", "X", 'X') + "\r\n" + data_line("P 1", "", ' ') + "\r\n" +
                              data_line("", "skip", 'Y') + "\r\n" + data_line("P1", "", 'Z') + "\r\n";
  const auto cells = measurement::read_cell_listing(listing, 3);
  ASSERT_EQ(cells.size(), 4u);  // a blank field 2 makes no entry
  EXPECT_EQ(cells[0].dash_key, "D01-A01_X");
  EXPECT_EQ(cells[0].underscore_key, "D01_A01_X");
  EXPECT_EQ(cells[1].dash_key, "D01A01-X_");
  EXPECT_EQ(cells[2].dash_key, "P1-_");
  EXPECT_EQ(cells[3].underscore_key, "P1__Z");
  EXPECT_EQ(cells[0].sheet_number, 2);
  EXPECT_EQ(cells[0].row_number, 7);
  EXPECT_EQ(cells[0].column_number, 3);  // before any column line: the base column
  struct Find {
    const char* lookup;
    int entry;
  };
  const Find finds[] = {{"d01_a01_x", 0}, {"D01A01_X_", 1}, {"P1_*", 2}, {"D01*", 0}, {"D01A*_", 1}, {"P1_", -1},
                        {"*", -1},        {"", -1}};
  for (const Find& f : finds) EXPECT_EQ(measurement::find_value_cell(cells, f.lookup), f.entry) << f.lookup;
}

// A workbook with too few sheets raises an error box in the middle of the
// comparison's run: the box must get its clicks and keys, the windows of
// before the run none.
TEST(LongRunInput, ABoxOpenedDuringTheRunTakesItsInputAndEscLeavesTheRunGoing) {
  auto press = [](QWidget* w, Qt::Key key, const QString& text) {
    QKeyEvent k(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &k);
  };
  QLineEdit before;
  before.show();
  correction::LongRun run;
  press(&before, Qt::Key_A, "a");
  EXPECT_EQ(before.text(), "");
  {
    QDialog box;
    QLineEdit answer(&box);
    box.setModal(true);
    box.show();
    press(&answer, Qt::Key_A, "a");
    EXPECT_EQ(answer.text(), "a");
    press(&answer, Qt::Key_Escape, "");
  }
  press(&before, Qt::Key_A, "a");
  EXPECT_EQ(before.text(), "");
  EXPECT_FALSE(run.stopped(0, 1));
}

}  // namespace
