// Inspection workbooks through a real headless office, one for the whole
// test program: the cell listing of a multi-sheet workbook, the filling and
// the check read back by `soffice --convert-to csv`, the comparison of two
// workbooks listed once.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../app/app_fixture.h"
#include "forms/forms.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "measurement/customer_menu.h"
#include "measurement/exchange_state.h"
#include "measurement/workbook_compare.h"
#include "measurement/workbook_fill.h"
#include "templates/grid_state.h"
#include "platform/spreadsheet/spreadsheet.h"

namespace {

namespace fs = std::filesystem;

std::shared_ptr<platform::SpreadsheetApp>& shared_office() {
  static std::shared_ptr<platform::SpreadsheetApp> office;
  if (!office) {
    platform::SpreadsheetApp::Options o;
    o.start_timeout = std::chrono::seconds(60);
    o.call_timeout = std::chrono::seconds(30);
    office = std::make_shared<platform::SpreadsheetApp>(o);
  }
  return office;
}

class OfficeEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { shared_office().reset(); }
};
[[maybe_unused]] ::testing::Environment* const office_environment =
    ::testing::AddGlobalTestEnvironment(new OfficeEnvironment);

// A cell of a flat ODS sheet: a number when it reads as one.
std::string cell_xml(const std::string& v) {
  if (v.empty()) return "<table:table-cell/>";
  char* end = nullptr;
  std::strtod(v.c_str(), &end);
  if (*end == '\0')
    return "<table:table-cell office:value-type=\"float\" office:value=\"" + v + "\"><text:p>" + v +
           "</text:p></table:table-cell>";
  return "<table:table-cell office:value-type=\"string\"><text:p>" + v + "</text:p></table:table-cell>";
}

// sheets[s][(row, column)] = value.
using Sheet = std::map<std::pair<int, int>, std::string>;

void write_fods(const std::string& path, const std::vector<Sheet>& sheets) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
      "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body><office:spreadsheet>";
  for (size_t s = 0; s < sheets.size(); ++s) {
    x += "<table:table table:name=\"S" + std::to_string(s + 1) + "\">";
    int last_row = 1;
    for (const auto& [rc, v] : sheets[s]) last_row = std::max(last_row, rc.first);
    for (int r = 1; r <= last_row; ++r) {
      x += "<table:table-row>";
      int last_column = 0;
      for (const auto& [rc, v] : sheets[s])
        if (rc.first == r) last_column = std::max(last_column, rc.second);
      for (int c = 1; c <= last_column; ++c) {
        const auto i = sheets[s].find({r, c});
        x += cell_xml(i == sheets[s].end() ? "" : i->second);
      }
      x += "</table:table-row>";
    }
    x += "</table:table>";
  }
  x += "</office:spreadsheet></office:body></office:document>\n";
  std::ofstream(path) << x;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Workbooks : public AppTest {
 protected:
  Workbooks() {
    measurement::exchange() = {};
    app::set_spreadsheet_factory([](const std::string&) { return shared_office(); });
    started = !start(2);
    // The run's application is the shared office: no operation ends it.
    frame::state().excel_app = shared_office();
    frame::state().excel_started = 1;
  }
  ~Workbooks() override {
    auto& xl = *shared_office();
    while (xl.Workbooks().Count() > 0) xl.Workbooks()(1).Close(false);
    frame::state().excel_app.reset();
  }
  std::string host(const std::string& name) const { return (drive.root() / name).string(); }
  bool started = false;
};

// Three sheets: a listed row, a row blank inside the block, a long text cut
// to 8 characters, a number, a value in the block's last column only.
std::vector<Sheet> inspection_sheets() {
  Sheet one, two, three;
  one[{8, 20}] = "1";
  one[{8, 22}] = "D01";
  one[{8, 24}] = "A01";
  one[{8, 25}] = "X";
  one[{8, 26}] = "0.25";
  one[{9, 19}] = "outside";  // column 19 is not listed
  two[{12, 21}] = "ABCDEFGHIJ";
  two[{12, 22}] = "PT5";
  two[{12, 25}] = "Y";
  three[{56, 31}] = "7";
  three[{57, 20}] = "below";  // row 57 is not listed
  return {one, two, three};
}

TEST_F(Workbooks, TheListingHoldsEveryNonBlankRowOfEverySheet) {
  ASSERT_TRUE(started);
  const std::string book = host("inspection.fods"), listing = host("listing.txt");
  write_fods(book, inspection_sheets());
  drive.boxes().queue(rt::Bytes(book));
  drive.boxes().queue(rt::Bytes(listing));
  measurement::opcionesTrevo_Click(0);
  const std::string text = slurp(listing);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find('\r')));
  ASSERT_EQ(lines.size(), 6u) << text;
  EXPECT_EQ(lines[0], "Hoja n\xba:1 fila n\xba:8");
  for (size_t i = 1; i < 6; i += 2) EXPECT_EQ(lines[i].size(), 96u) << i;
  EXPECT_EQ(lines[1].substr(0, 48), "1               D01             A01     X       ");
  EXPECT_EQ(lines[1].substr(48, 8), "0.25    ");
  EXPECT_EQ(lines[3].substr(8, 16), "ABCDEFGHPT5     ");
  EXPECT_EQ(lines[4], "Hoja n\xba:3 fila n\xba:56");
  EXPECT_EQ(lines[5].substr(88), "7       ");
  // The listing read back finds the cells by their keys.
  const auto cells = measurement::read_cell_listing(text, 20);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].dash_key, "D01-A01_X");
  EXPECT_EQ(cells[0].sheet_number, 1);
  EXPECT_EQ(cells[0].row_number, 8);
  EXPECT_EQ(cells[1].underscore_key, "PT5__Y");
}

// A listing and a grid of deviations: filled cells read back with
// soffice --convert-to csv; the check colours the cells.
TEST_F(Workbooks, FillingWritesTheDeviationsAndTheCheckColoursThem) {
  ASSERT_TRUE(started);
  const std::string book = host("inspection.fods"), listing = host("listing.txt"), out = host("filled.ods");
  // Row 8: D01 A01 X, row 9: D01 A01 Y, row 10: P3 without an axis.
  Sheet one;
  for (int r : {8, 9}) {
    one[{r, 22}] = "D01";
    one[{r, 24}] = "A01";
    one[{r, 25}] = r == 9 ? "Y" : "X";
  }
  one[{10, 22}] = "P3";
  write_fods(book, {one});
  drive.boxes().queue(rt::Bytes(book));
  drive.boxes().queue(rt::Bytes(listing));
  measurement::opcionesTrevo_Click(0);
  ASSERT_TRUE(fs::exists(listing));

  QTableWidget* g = forms::Vorlan().flex1;
  ASSERT_NE(g, nullptr);
  g->setRowCount(5);
  g->setColumnCount(11);
  auto put = [&](int r, int c, const char* t) { g->setItem(r, c, new QTableWidgetItem(t)); };
  put(0, 0, "NOMBRE");
  put(0, 5, "DESV");
  put(1, 0, "D01_A01"), put(1, 1, "X"), put(1, 5, "0,5");
  put(2, 0, "D01_A01"), put(2, 1, "Y"), put(2, 5, "-0.25");
  put(3, 0, "P3"), put(3, 5, "0.125");
  put(4, 0, "XYZ"), put(4, 1, "X"), put(4, 5, "9");
  templates::grid_state().results_loaded = 1;
  drive.boxes().queue(rt::Bytes(listing));
  drive.boxes().queue(rt::Bytes(out));
  measurement::opcionesTrevo_Click(2);
  ASSERT_TRUE(fs::exists(out));
  EXPECT_EQ(g->item(4, 7)->background().color(), QColor(128, 0, 0));  // a name of only X, Y, Z
  EXPECT_EQ(g->item(1, 7)->background().color(), QColor(0, 255, 0));

  const std::string profile = host("profile");
  ASSERT_EQ(std::system(("cd " + host("") + " && timeout 180 soffice -env:UserInstallation=file://" + profile +
                         " --headless --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76' --outdir " + host("") + " " + out + " >/dev/null 2>&1")
                            .c_str()),
            0);
  const std::string csv = slurp(host("filled.csv"));
  std::vector<std::string> rows;
  std::istringstream in(csv);
  for (std::string l; std::getline(in, l);) rows.push_back(l.substr(0, l.find('\r')));
  ASSERT_GE(rows.size(), 10u) << csv;
  auto column_t = [&](int r) {
    std::string l = rows[size_t(r - 1)];
    for (int k = 1; k < 20; ++k) l = l.substr(l.find(';') + 1);
    return l.substr(0, l.find(';'));
  };
  // The grid's text goes in as typed: "0,5" is a text, the others numbers.
  EXPECT_EQ(column_t(8), "0,5");
  EXPECT_EQ(column_t(9), "-0.25");
  EXPECT_EQ(column_t(10), "0.125");

  // The check of the filled workbook (its cells stand where the listing
  // says): all within 0.001 of the grid, then one row off.
  measurement::exchange().current_workbook_path = out;
  drive.boxes().queue(rt::Bytes(listing));
  drive.boxes().queue(rt::Bytes(host("checked.ods")));
  measurement::opcionesTrevo_Click(3);
  platform::Worksheet sheet = shared_office()->ActiveWorkbook().Worksheets().Item(1);
  EXPECT_EQ(sheet.Cells(8, 20).InteriorColorIndex(), 4);
  EXPECT_EQ(sheet.Cells(10, 20).InteriorColorIndex(), 4);
  put(3, 5, "0.2");
  drive.boxes().queue(rt::Bytes(listing));
  drive.boxes().queue(rt::Bytes(host("checked2.ods")));
  measurement::opcionesTrevo_Click(3);
  sheet = shared_office()->ActiveWorkbook().Worksheets().Item(1);
  EXPECT_EQ(sheet.Cells(10, 20).InteriorColorIndex(), 3);
}

TEST_F(Workbooks, TheComparisonListsEachDifferenceOnceInOneBox) {
  ASSERT_TRUE(started);
  std::vector<Sheet> a(20), b(20);
  a[15][{8, 1}] = "5";
  b[15][{8, 1}] = " 5 ";  // equal once trimmed
  a[16][{17, 19}] = "abc";
  b[16][{17, 19}] = "ABC";
  a[19][{56, 29}] = "1";
  a[19][{57, 29}] = "2";  // outside the blocks
  a[17][{18, 5}] = "3";   // rows 18.. of pass 1's columns are not compared
  const std::string fa = host("a.fods"), fb = host("b.fods");
  write_fods(fa, a);
  write_fods(fb, b);
  drive.boxes().queue(rt::Bytes(fa));
  drive.boxes().queue(rt::Bytes(fb));
  const size_t before = drive.boxes().count();
  measurement::compara_excels();
  std::vector<std::string> boxes;
  for (size_t i = before; i < drive.boxes().count(); ++i)
    if (drive.boxes().asked(i).kind == platform::ScriptedDialogs::Record::kMessage)
      boxes.push_back(drive.boxes().asked(i).text());
  // 20 sheets: sheets 21 to 47 are missing and named, and the differences
  // of the sheets there are listed. With 47 sheets the two differences are
  // listed.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].find("17, columna 19"), std::string::npos) << boxes[1];
  EXPECT_NE(boxes[1].find("56, columna 29"), std::string::npos) << boxes[1];
  EXPECT_NE(boxes[1].find(rt::to_utf8(frame::text(8205)) + "21, 22, "), std::string::npos) << boxes[1];
  EXPECT_NE(boxes[1].find(", 46, 47"), std::string::npos) << boxes[1];
  a.resize(47);
  b.resize(47);
  write_fods(fa, a);
  write_fods(fb, b);
  auto& xl = *shared_office();
  while (xl.Workbooks().Count() > 0) xl.Workbooks()(1).Close(false);
  drive.boxes().queue(rt::Bytes(fa));
  drive.boxes().queue(rt::Bytes(fb));
  const size_t again = drive.boxes().count();
  measurement::compara_excels();
  boxes.clear();
  for (size_t i = again; i < drive.boxes().count(); ++i)
    if (drive.boxes().asked(i).kind == platform::ScriptedDialogs::Record::kMessage)
      boxes.push_back(drive.boxes().asked(i).text());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], measurement::kOpeningNote);
  const std::string& list = boxes[1];
  EXPECT_NE(list.find("17, columna 19"), std::string::npos) << list;
  EXPECT_NE(list.find("56, columna 29"), std::string::npos) << list;
  EXPECT_EQ(list.find("columna 1 "), std::string::npos) << list;
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2) << list;
  // Past 20 differences the box counts the rest and names the file of all.
  for (int c = 1; c <= 19; ++c) a[30][{9, c}] = "x";
  write_fods(fa, a);
  while (xl.Workbooks().Count() > 0) xl.Workbooks()(1).Close(false);
  drive.boxes().queue(rt::Bytes(fa));
  drive.boxes().queue(rt::Bytes(fb));
  const size_t third = drive.boxes().count();
  measurement::compara_excels();
  const std::string many = drive.boxes().asked(drive.boxes().count() - 1).text();
  ASSERT_GT(drive.boxes().count(), third);
  EXPECT_NE(many.find("... 1"), std::string::npos) << many;
  const std::string path = rt::to_utf8(frame::temp_path(measurement::kDifferencesFile));
  EXPECT_NE(many.find(rt::to_utf8(frame::text(8204)) + path), std::string::npos) << many;
  const std::vector<std::string> all = lines(path);
  EXPECT_EQ(all.size(), 21u);
  EXPECT_NE(all.back().find("56, columna 29"), std::string::npos);
}

// Esc pressed while the comparison reads the sheets ends it: the difference
// on the last sheet compared is never listed, only the opening note shown.
TEST_F(Workbooks, EscEndsTheComparisonWithNothingListed) {
  ASSERT_TRUE(started);
  std::vector<Sheet> a(47), b(47);
  a[46][{56, 29}] = "1";  // compared last
  const std::string fa = host("a.fods"), fb = host("b.fods");
  write_fods(fa, a);
  write_fods(fb, b);
  drive.boxes().queue(rt::Bytes(fa));
  drive.boxes().queue(rt::Bytes(fb));
  QCoreApplication::postEvent(&forms::Vorlan(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  const size_t before = drive.boxes().count();
  measurement::compara_excels();
  for (size_t i = before; i < drive.boxes().count(); ++i) {
    if (drive.boxes().asked(i).kind == platform::ScriptedDialogs::Record::kMessage) {
      EXPECT_EQ(drive.boxes().asked(i).text(), measurement::kOpeningNote);
    }
  }
}

}  // namespace
