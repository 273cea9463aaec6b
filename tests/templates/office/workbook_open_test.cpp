// Workbooks into the sheet grid through a real headless office: the sheets
// listed, the used range placed from its first cell, a cell holding a TAB or
// a line break kept in its one cell, the growth cells, and only the grid's previous
// workbook closed when another is chosen.

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <fstream>

#include "app/app_fixture.h"
#include "frame/texts.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "templates/grid_state.h"
#include "templates/menu_actions.h"
#include "templates/workbook_open.h"
#include "support/write_fault.h"

namespace {

class WorkbookOpen : public AppTest {
 protected:
  WorkbookOpen() {
    templates::grid_state() = {};
    templates::sheet_workbook_path().clear();
    app::set_spreadsheet_factory(nullptr);
    EXPECT_EQ(start(14), std::nullopt);
  }
  ~WorkbookOpen() override { frame::state().excel_app.reset(); }

  std::string make_workbook(const std::string& name) {
    const std::string path = "c:\\K_T_R\\temp\\" + name;
    QProcess::execute("python3", {KTR_SOURCE_DIR "/tests/templates/make_workbook.py",
                                  QString::fromStdString((drive.host("c:\\K_T_R\\temp") / name).string())});
    return path;
  }
  static forms::FlexGrid& sheet() { return *forms::Vorlan().Flex2; }
};

TEST_F(WorkbookOpen, ThreeSheetsUsedRangeFromB3AndOnlyThePreviousWorkbookClosed) {
  QGuiApplication::clipboard()->setText("the user's own");
  const std::string first = make_workbook("tres.xlsx");
  drive.boxes().queue(rt::Bytes(first));
  templates::openoutput_Click();
  auto& v = forms::Vorlan();
  ASSERT_EQ(v.Hojas2->count(), 3);
  EXPECT_EQ(v.Hojas2->itemText(1).toStdString(), rt::to_utf8(frame::text(4602)) + "2: Segunda");
  EXPECT_EQ(v.Hojas2->currentIndex(), 0);
  EXPECT_EQ(sheet().rows(), 21);
  EXPECT_EQ(sheet().cols(), 21);
  EXPECT_EQ(sheet().text(2, 1), "B3");
  EXPECT_EQ(sheet().text(0, 0), "");
  EXPECT_EQ(sheet().text(3, 1), rt::from_utf8("Señal ñ"));
  // A cell holding a TAB or a line break stays one cell in its place.
  EXPECT_EQ(sheet().text(3, 4), "");
  EXPECT_EQ(sheet().text(5, 2), "");
  EXPECT_EQ(sheet().text(0, 20), frame::text(4603));
  EXPECT_EQ(sheet().text(20, 0), frame::text(4604));
  EXPECT_EQ(templates::grid_state().output_workbook_loaded, 1);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "the user's own");

  // A workbook of the user's own, opened beside, stays open; the grid's
  // previous one is closed when another is chosen.
  auto& xl = *frame::state().excel_app;
  xl.Workbooks().Add().SaveAs("c:\\K_T_R\\temp\\own.ods");
  templates::anade_file_a_la_lista("c:\\K_T_R\\temp\\own.ods");
  const std::string second = make_workbook("otro.xlsx");
  drive.boxes().queue(rt::Bytes(second));
  templates::openoutput_Click();
  std::vector<std::string> open;
  for (int i = 1; i <= xl.Workbooks().Count(); ++i) open.push_back(rt::upper(xl.Workbooks().Item(i).FullName()));
  EXPECT_EQ(std::count(open.begin(), open.end(), rt::upper(first)), 0);
  EXPECT_EQ(std::count(open.begin(), open.end(), rt::upper("c:\\K_T_R\\temp\\own.ods")), 1);
  EXPECT_EQ(std::count(open.begin(), open.end(), rt::upper(second)), 1);

  // The second sheet shown again without a dialog.
  templates::grid_state().output_sheet_index = 2;
  templates::grid_state().redisplay_without_dialog = 1;
  templates::openoutput_mClick();
  EXPECT_EQ(sheet().text(0, 0), "A1 two");
  EXPECT_EQ(v.Hojas2->count(), 3);
}

// A workbook written by openpyxl shows, sheet by sheet, every cell as
// openpyxl reads it back: accented and euro letters, TABs and line breaks
// kept inside their cells.
// A damaged workbook is refused in one message that names it, an empty
// file in one that says it has no sheet; the grid and a later redisplay keep
// the workbook shown before.
TEST_F(WorkbookOpen, ADamagedOrEmptyWorkbookIsNamedOnceAndTheShownOneStays) {
  const std::string good = make_workbook("bueno.xlsx");
  drive.boxes().queue(rt::Bytes(good));
  templates::openoutput_Click();
  ASSERT_EQ(sheet().text(2, 1), "B3");
  const struct {
    std::string path, bytes;
    int text;
  } cases[] = {{"c:\\K_T_R\\temp\\roto.xlsx", "PK\x03\x04 not a workbook at all", 4598},
               {"c:\\K_T_R\\temp\\vacio.xlsx", "", 8359}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::ofstream(drive.host(c.path), std::ios::binary) << c.bytes;
    const size_t before = drive.boxes().records().size();
    drive.boxes().queue(rt::Bytes(c.path));
    templates::openoutput_Click();
    std::vector<std::string> said;
    for (size_t i = before; i < drive.boxes().records().size(); ++i)
      if (drive.boxes().records()[i].kind == platform::ScriptedDialogs::Record::kMessage)
        said.push_back(drive.boxes().records()[i].message.text);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], frame::text(c.text) + "\r" + c.path);
    EXPECT_EQ(sheet().text(2, 1), "B3");
    EXPECT_EQ(templates::sheet_workbook_path(), good);
    templates::grid_state().redisplay_without_dialog = 1;
    templates::openoutput_mClick();
    templates::grid_state().redisplay_without_dialog = 0;
    EXPECT_EQ(sheet().text(2, 1), "B3");
  }
}

// A cell holding more text than a cell holds reaches the grid cut, said
// once with the cell and the workbook; the cells around it are whole.
TEST_F(WorkbookOpen, AnOverlongCellIsShownCutWithOneMessage) {
  drive.boxes().queue(rt::Bytes(make_workbook("bueno.xlsx")));
  templates::openoutput_Click();
  const std::string path = "c:\\K_T_R\\temp\\larga.ods";  // a .xlsx the office writes keeps a shorter cell
  {
    platform::Workbook book = frame::state().excel_app->Workbooks().Add();
    book.Worksheets().Item(1).SetValues(
        2, 2, {{platform::CellValue("before"), platform::CellValue(std::string(100000, 'L')), platform::CellValue("after")}});
    book.SaveAs(path);
    book.Close(false);
  }
  const size_t before = drive.boxes().records().size();
  drive.boxes().queue(rt::Bytes(path));
  templates::openoutput_Click();
  const auto said = testing_support::messages_from(drive.boxes(), before);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], frame::text(8830) + " 2, " + frame::text(8831) + " 3\r" + path);
  EXPECT_EQ(sheet().text(1, 1), "before");
  EXPECT_TRUE(sheet().text(1, 2) == std::string(size_t(platform::kLongestCellText), 'L')) << sheet().text(1, 2).size();
  EXPECT_EQ(sheet().text(1, 3), "after");
}

TEST_F(WorkbookOpen, AnOpenpyxlWorkbookShowsAsOpenpyxlReadsIt) {
  const std::string path = "c:\\K_T_R\\temp\\peer.xlsx";
  const QString host = QString::fromStdString(drive.host(path).string());
  const QString script = KTR_SOURCE_DIR "/tests/templates/peer_workbook.py";
  ASSERT_EQ(QProcess::execute("/usr/bin/python3", {script, "sheets", host}), 0);
  QProcess peer;
  peer.start("/usr/bin/python3", {script, "read", host});
  ASSERT_TRUE(peer.waitForFinished(60000));
  const QJsonObject book = QJsonDocument::fromJson(peer.readAllStandardOutput()).object();
  const QStringList names{"Medidas", "Segunda", "Tercera"};
  ASSERT_EQ(book.keys().size(), 3);

  drive.boxes().queue(rt::Bytes(path));
  templates::openoutput_Click();
  ASSERT_EQ(forms::Vorlan().Hojas2->count(), 3);
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(names[k - 1].toStdString());
    if (k > 1) {
      templates::grid_state().output_sheet_index = k;
      templates::grid_state().redisplay_without_dialog = 1;
      templates::openoutput_mClick();
    }
    const QJsonObject cells = book.value(names[k - 1]).toObject();
    ASSERT_FALSE(cells.isEmpty());
    size_t shown = 0;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
      // "C4": column letters, then the row.
      const std::string ref = it.key().toStdString();
      const int col = ref[0] - 'A' + 1, row = std::stoi(ref.substr(1));
      // The office keeps a CR LF inside a text as one LF when it opens the file.
      QString want = it.value().toObject().value("value").toString();
      want.replace("\r\n", "\n");
      EXPECT_EQ(sheet().text(row - 1, col - 1), rt::from_utf8(want.toStdString())) << ref;
      ++shown;
    }
    // Nothing else in the worksheet's part of the grid.
    size_t filled = 0;
    for (int r = 0; r < sheet().rows() - 1; ++r)
      for (int c = 0; c < sheet().cols() - 1; ++c) filled += !sheet().text(r, c).empty();
    EXPECT_EQ(filled, shown);
  }
}

// The formulas of a workbook written without their results (openpyxl
// stores none) show computed, not as 0.
TEST_F(WorkbookOpen, FormulasWrittenWithoutTheirResultsShowComputed) {
  const std::string path = "c:\\K_T_R\\temp\\formulas.xlsx";
  ASSERT_EQ(QProcess::execute("/usr/bin/python3", {KTR_SOURCE_DIR "/tests/templates/peer_workbook.py", "make",
                                                   QString::fromStdString(drive.host(path).string())}),
            0);
  drive.boxes().queue(rt::Bytes(path));
  templates::openoutput_Click();
  templates::Hojas2_Click(1);
  EXPECT_EQ(sheet().text(1, 1), "2");    // B2 =1+1
  EXPECT_EQ(sheet().text(8, 3), "7.5");  // D9, a plain number
}

TEST(MarkedSheetText, SignModes) {
  struct Case {
    const char* result;
    int mode;
    const char* shown;
  };
  for (const Case& c : {Case{"-1.25", 1, " 1.25 ss"}, Case{"1.25", 1, "1.25 ss"}, Case{"2.5", 2, "-2.5 si"},
                        Case{"-2.5", 2, " 2.5 si"}, Case{"ABC", 2, "ABC"}, Case{"-1.25", 0, "-1.25"}})
    EXPECT_EQ(templates::marked_sheet_text(c.result, c.mode), c.shown) << c.result << " " << c.mode;
}

}  // namespace
