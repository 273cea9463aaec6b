// Integration tests against a real headless office. The tests that only read
// and write workbooks share one office for the whole test program (ctest runs
// it as one test); the tests of an office's own life (start, quit, a killed or
// hung office, one office per application) start their own.

#include "platform/spreadsheet/spreadsheet.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/spreadsheet/cp1252.h"
#include "platform/spreadsheet/xlsx_notes.h"
#include "spreadsheet/fuzz/xlsx_input.h"
#include "runtime/errors.h"
#include "support/error_of.h"
#include "support/write_fault.h"

namespace fs = std::filesystem;
using platform::CellGrid;
using platform::CellValue;
using platform::SpreadsheetApp;

namespace {

// A fresh folder per test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    path_ = fs::temp_directory_path() /
            ("ktr-sheet-test-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// The shared office, started by the first test that asks for it with short
// bounds on its start and its calls, and ended after the last test.
class SharedOfficeEnvironment : public ::testing::Environment {
 public:
  static SpreadsheetApp& office() {
    if (!app_) {
      SpreadsheetApp::Options o;
      o.start_timeout = std::chrono::seconds(30);
      o.call_timeout = std::chrono::seconds(20);
      app_ = std::make_unique<SpreadsheetApp>(o);
    }
    return *app_;
  }
  void TearDown() override { app_.reset(); }

 private:
  static inline std::unique_ptr<SpreadsheetApp> app_;
};
[[maybe_unused]] ::testing::Environment* const shared_office_environment =
    ::testing::AddGlobalTestEnvironment(new SharedOfficeEnvironment);

// A test on the shared office; it leaves the office with no workbook open.
class SharedOffice : public ::testing::Test {
 protected:
  static SpreadsheetApp& office() { return SharedOfficeEnvironment::office(); }
  void TearDown() override {
    while (office().Workbooks().Count() > 0) office().Workbooks()(1).Close(false);
  }
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool process_exists(int pid) { return pid > 0 && ::kill(pid, 0) == 0; }

// The parent of a process, 0 when it is gone.
int parent_of(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (pid <= 0 || !std::getline(stat, line)) return 0;
  // The name in parentheses may hold blanks: the fields follow its last ')'.
  std::istringstream rest(line.substr(line.rfind(')') + 1));
  std::string state;
  int ppid = 0;
  rest >> state >> ppid;
  return ppid;
}

// Signals an office this test process started, and nothing else: the id of
// an office that does not run is -1, and kill(-1, ...) reaches every process
// the user may signal.
::testing::AssertionResult signal_own_office(int pid, int sig) {
  if (pid <= 0) return ::testing::AssertionFailure() << "no office runs (process id " << pid << ")";
  if (parent_of(pid) != ::getpid())
    return ::testing::AssertionFailure() << "process " << pid << " was not started by this test";
  if (::kill(pid, sig) != 0) return ::testing::AssertionFailure() << "process " << pid << " cannot be signalled";
  return ::testing::AssertionSuccess();
}

// Waits until a process has died and its threads are gone: SIGKILL is
// delivered asynchronously, and a dying office is not a finished one.
void wait_dead(int pid) {
  for (int i = 0; i < 500; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_field, name, state;
    if (!(stat >> pid_field >> name >> state)) return;
    if (state == "Z" && fs::exists("/proc/" + std::to_string(pid) + "/task") &&
        std::distance(fs::directory_iterator("/proc/" + std::to_string(pid) + "/task"), fs::directory_iterator{}) <= 1)
      return;
    usleep(10000);
  }
}

bool process_dead(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, name, state;
  return !(stat >> pid_field >> name >> state) || state == "Z";
}

// Runs one disabled test of this program in a child process with the given
// environment (null-ended); its wait status, or -1 when it could not start.
int run_child_test(const std::string& name, char* const envp[]) {
  std::string filter = "--gtest_filter=Spreadsheet." + name;
  std::string disabled = "--gtest_also_run_disabled_tests";
  std::string self = fs::read_symlink("/proc/self/exe").string();
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
  pid_t child = -1;
  if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp) != 0) return -1;
  int status = 0;
  return waitpid(child, &status, 0) == child ? status : -1;
}

}  // namespace

// Run only as a child of the test below: starts an office, tells its process
// id, and ends without any clean-up of its own.
TEST(Spreadsheet, DISABLED_ChildEndsWithoutCleanUp) {
  const char* pid_file = std::getenv("KTR_SHEET_PID_FILE");
  const char* how = std::getenv("KTR_SHEET_END");
  ASSERT_TRUE(pid_file && how);
  auto* app = new SpreadsheetApp();  // never deleted
  std::ofstream(pid_file) << app->OfficeProcessId() << std::endl;
  if (std::string(how) == "kill") ::raise(SIGKILL);
  std::exit(0);
}

TEST(Spreadsheet, NoOfficeOutlivesTheProgram) {
  TempFolder dir;
  for (const char* how : {"kill", "exit"}) {
    SCOPED_TRACE(how);
    std::string pid_file = dir.file(std::string("pid-") + how);
    std::string env_pid = "KTR_SHEET_PID_FILE=" + pid_file;
    std::string env_end = std::string("KTR_SHEET_END=") + how;
    char* envp[] = {env_pid.data(), env_end.data(), nullptr};
    ASSERT_NE(run_child_test("DISABLED_ChildEndsWithoutCleanUp", envp), -1);
    int office = -1;
    std::ifstream(pid_file) >> office;
    ASSERT_GT(office, 0);
    bool dead = false;
    for (int i = 0; i < 500 && !dead; ++i) {
      dead = process_dead(office);
      if (!dead) usleep(10000);
    }
    EXPECT_TRUE(dead) << "office " << office << " still runs";
  }
}

// Run only as a child of the test below, so that its office is the first of
// its process. The program starts that office on a thread while its other
// threads read the environment, so the start must leave the environment's
// array where it is (setenv may free it) and its entries as they are.
TEST(Spreadsheet, DISABLED_ChildStartsTheFirstOfficeOfItsProcess) {
  char** const array = ::environ;
  auto entries = [] {
    std::vector<std::string> all;
    for (char** e = ::environ; *e; ++e) all.emplace_back(*e);
    return all;
  };
  const std::vector<std::string> before = entries();
  ASSERT_NE(std::getenv("URE_BOOTSTRAP"), nullptr);
  {
    SpreadsheetApp app;
    ASSERT_GT(app.OfficeProcessId(), 0);
  }
  EXPECT_EQ(::environ, array);
  EXPECT_EQ(entries(), before);
}

TEST(Spreadsheet, TheFirstOfficeLeavesTheEnvironmentAsItFoundIt) {
  // Without the office's bootstrap variable, as a user's session has it.
  std::vector<std::string> env_text;
  for (char** e = ::environ; *e; ++e)
    if (std::strncmp(*e, "URE_BOOTSTRAP=", 14) != 0) env_text.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int status = run_child_test("DISABLED_ChildStartsTheFirstOfficeOfItsProcess", envp.data());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

TEST(Spreadsheet, TextCrossesTheOfficeBoundaryAsCodePage1252) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(platform::cp1252::from_utf16(platform::cp1252::to_utf16(all)), all);
  EXPECT_EQ(platform::cp1252::to_utf16("\x80\xD8"), u"\u20AC\u00D8");
  EXPECT_EQ(platform::cp1252::from_utf16(u"\u03A9x"), "?x");  // not in the code page
  EXPECT_EQ(platform::cp1252::to_utf8("medici\xF3n"), "medici\xC3\xB3n");

  struct Case {
    CellValue value;
    std::string text;
  } cases[] = {{CellValue(), ""},       {CellValue(10.0), "10"},        {CellValue(0.012), "0.012"},
               {CellValue(-2.5), "-2.5"}, {CellValue(1e20), "1E+20"},     {CellValue(1.0 / 3), "0.333333333333333"},
               {CellValue("abc"), "abc"}};
  for (const auto& c : cases) EXPECT_EQ(c.value.as_text(), c.text);

  platform::UsedRangeTexts r;
  r.texts = {{"a", "", "b"}, {"", "", ""}};
  EXPECT_EQ(r.tab_text(), "a\t\tb\r\n\t\t\r\n");
}

TEST(Spreadsheet, OfficeThatCannotStartGives429) {
  for (const char* program : {"/nonexistent/soffice.bin", "/bin/false"}) {
    SpreadsheetApp::Options o;
    o.office_program = program;
    o.start_timeout = std::chrono::seconds(10);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(error_of([&] { SpreadsheetApp app(o); }), rt::kCannotCreateObject) << program;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << program;
  }
}

// One office for the whole round trip: create, write, save in the three
// formats, reopen, read back, list and close by full name, quit.
TEST(Spreadsheet, WorkbookRoundTripInXlsXlsxAndOds) {
  TempFolder dir;
  SpreadsheetApp app;
  app.SetInteractive(false);
  app.SetDisplayAlerts(false);
  EXPECT_EQ(error_of([&] { app.ActiveWorkbook(); }), rt::kObjectNotSet);

  platform::Workbook book = app.Workbooks().Add();
  EXPECT_EQ(app.Workbooks().Count(), 1);
  EXPECT_TRUE(app.ActiveWorkbook() == book);
  platform::Worksheet sheet = book.Worksheets()(1);
  EXPECT_EQ(book.Worksheets().Count(), 1);
  EXPECT_EQ(book.Worksheets()("SHEET1").Name(), sheet.Name());

  // A block written in one call, starting at B3, then single cells.
  sheet.SetValues(3, 2, CellGrid{{"Feature", "Nominal", "Actual"},
                                 {"Circle 1 \xD8", 10.0, 10.012},
                                 {"Circle 2 \x80", 40.0},
                                 {CellValue(), CellValue(), 7}});
  sheet.Cells(4, 5).SetFormula("=D4-C4");
  sheet.Cells(5, 4).SetValue(CellValue("40.2"));   // typed: becomes a number
  sheet.Cells(6, 3).SetValue(CellValue("=2*3"));   // typed: becomes a formula
  sheet.Cells(6, 2).SetValue(CellValue("12 mm"));  // stays text
  sheet.Cells(6, 5).SetValue(CellValue("\"a\" b"));  // the copied texts are not unquoted
  sheet.Cells(4, 3).AddComment("Out of tolerance: re-measure \xD8");
  EXPECT_EQ(error_of([&] { sheet.Cells(4, 3).AddComment("twice"); }), platform::kSpreadsheetError);
  sheet.Cells(5, 3).AddComment("removed again");
  sheet.Cells(5, 3).ClearComments();
  sheet.Cells(4, 4).SetInteriorColorIndex(4);
  sheet.Cells(5, 4).SetInteriorColorIndex(3);

  EXPECT_EQ(sheet.Cells(5, 4).Value(), CellValue(40.2));
  EXPECT_EQ(sheet.Cells(6, 3).Value(), CellValue(6.0));
  EXPECT_EQ(sheet.Cells(6, 3).Formula(), "=2*3");
  EXPECT_EQ(sheet.Cells(6, 2).Value(), CellValue("12 mm"));
  EXPECT_TRUE(sheet.Cells(1, 1).Value().empty());
  EXPECT_FALSE(sheet.Cells(5, 3).Comment().has_value());

  // Manual calculation leaves the formula stale until the save recalculates.
  app.SetCalculation(platform::kCalculationManual);
  app.SetCalculateBeforeSave(true);
  sheet.Cells(4, 3).SetValue(10.5);

  const std::string paths[] = {dir.file("out.xls"), dir.file("medici\xF3n.xlsx"), dir.file("out.ods")};
  for (const auto& p : paths) {
    sheet.SaveAs(p);
    EXPECT_EQ(book.FullName(), p);
  }
  EXPECT_EQ(book.Name(), "out.ods");
  book.Close();
  EXPECT_EQ(app.Workbooks().Count(), 0);
  EXPECT_EQ(error_of([&] { book.FullName(); }), rt::kAutomationError);  // closed

  for (const auto& p : paths) {
    SCOPED_TRACE(p);
    ASSERT_TRUE(fs::exists(platform::cp1252::to_utf8(p)));
    platform::Workbook b = app.Workbooks().Open(p);
    EXPECT_EQ(app.ActiveWorkbook().FullName(), p);
    platform::Worksheet s = b.Worksheets()(1);
    EXPECT_EQ(s.Cells(3, 2).Value(), CellValue("Feature"));
    EXPECT_EQ(s.Cells(4, 2).Text(), "Circle 1 \xD8");
    EXPECT_EQ(s.Cells(5, 2).Value(), CellValue("Circle 2 \x80"));
    EXPECT_EQ(s.Cells(4, 4).Value(), CellValue(10.012));
    EXPECT_EQ(s.Cells(5, 4).Text(), "40.2");
    EXPECT_EQ(s.Cells(4, 5).Formula(), "=D4-C4");
    EXPECT_NEAR(s.Cells(4, 5).Value().number, 10.012 - 10.5, 1e-12);  // recalculated before saving
    ASSERT_TRUE(s.Cells(4, 3).Comment().has_value());
    EXPECT_EQ(s.Cells(4, 3).Comment()->Text(), "Out of tolerance: re-measure \xD8");
    EXPECT_FALSE(s.Cells(5, 3).Comment().has_value());
    EXPECT_EQ(s.Cells(4, 4).InteriorColorIndex(), 4);
    EXPECT_EQ(s.Cells(5, 4).InteriorColorIndex(), 3);
    EXPECT_EQ(s.Cells(3, 2).InteriorColorIndex(), platform::kColorIndexNone);

    platform::UsedRangeTexts used = s.UsedRange();
    EXPECT_EQ(used.row, 3);
    EXPECT_EQ(used.column, 2);
    EXPECT_EQ(used.rows, 4);
    EXPECT_EQ(used.columns, 4);
    std::vector<std::vector<std::string>> expected = {{"Feature", "Nominal", "Actual", ""},
                                                      {"Circle 1 \xD8", "10.5", "10.012", "-0.488"},
                                                      {"Circle 2 \x80", "40", "40.2", ""},
                                                      {"12 mm", "6", "7", "\"a\" b"}};
    EXPECT_EQ(used.texts, expected);

    CellGrid block = s.Values(4, 3, 2, 2);
    EXPECT_EQ(block, (CellGrid{{10.5, 10.012}, {40.0, 40.2}}));
  }

  // Opening a file that is already open gives the same workbook.
  EXPECT_EQ(app.Workbooks().Count(), 3);
  EXPECT_TRUE(app.Workbooks().Open(paths[0]) == app.Workbooks()(1));
  EXPECT_EQ(app.Workbooks().Count(), 3);

  // Close by full name, as the program's own list of workbooks does.
  for (const auto& p : {paths[2], paths[0]}) {
    for (int i = 1; i <= app.Workbooks().Count(); ++i) {
      if (app.Workbooks()(i).FullName() == p) {
        app.Workbooks()(i).Close(false);
        break;
      }
    }
  }
  ASSERT_EQ(app.Workbooks().Count(), 1);
  EXPECT_EQ(app.Workbooks()(1).FullName(), paths[1]);
  EXPECT_EQ(app.ActiveWorkbook().FullName(), paths[1]);

  // Close with saving writes to the workbook's own file.
  app.Workbooks()(1).Worksheets()(1).Cells(1, 1).SetValue(CellValue("saved on close"));
  app.Workbooks()(1).Close(true);
  EXPECT_EQ(app.Workbooks().Open(paths[1]).Worksheets()(1).Cells(1, 1).Text(), "saved on close");

  int pid = app.OfficeProcessId();
  ASSERT_TRUE(process_exists(pid));
  // The office keeps its temporary files in a folder of its own, which goes
  // with it.
  std::string temp;
  {
    std::ifstream env("/proc/" + std::to_string(pid) + "/environ");
    for (std::string entry; std::getline(env, entry, '\0');)
      if (entry.rfind("TMPDIR=", 0) == 0) temp = entry.substr(7);
  }
  ASSERT_FALSE(temp.empty());
  EXPECT_TRUE(fs::is_directory(temp));
  app.Quit();
  EXPECT_FALSE(process_exists(pid));
  EXPECT_EQ(app.OfficeProcessId(), -1);
  EXPECT_FALSE(fs::exists(temp));
}

// Sheet names are compared in the program's code page, accented letters too.
TEST_F(SharedOffice, SheetNamesAreFoundWithoutRegardToCaseOfAccentedLetters) {
  TempFolder dir;
  // A flat OpenDocument file is plain text: the sheets get their names
  // without the office's help.
  const std::string path = dir.file("names.fods");
  const char* names[] = {"Medici\xC3\xB3n", "\xC5\x92uvre \xC5\xBE", "Gr\xC3\xB6\xC3\x9F" "e \xC3\xBF"};
  {
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
           "<office:body><office:spreadsheet>";
    for (const char* n : names)
      out << "<table:table table:name=\"" << n << "\"><table:table-row><table:table-cell/></table:table-row></table:table>";
    out << "</office:spreadsheet></office:body></office:document>\n";
  }
  SpreadsheetApp& app = office();
  platform::Workbook book = app.Workbooks().Open(path);
  ASSERT_EQ(book.Worksheets().Count(), 3);

  struct Case {
    const char* asked;
    int sheet;
  } cases[] = {{"Medici\xF3n", 1},  {"MEDICI\xD3N", 1},      {"medici\xF3n", 1}, {"\x8C" "UVRE \x8E", 2},
               {"\x9C" "uvre \x9E", 2}, {"GR\xD6\xDF" "E \x9F", 3}, {"gr\xF6\xDF" "e \xFF", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(book.Worksheets()(c.asked).Name(), book.Worksheets()(c.sheet).Name());
  }
  // Only the case is ignored, not the accent.
  EXPECT_EQ(error_of([&] { book.Worksheets()("MEDICION"); }), rt::kSubscriptOutOfRange);
}

// Comments put in one sweep replace the listed cells' own, leave the others
// alone and survive a save; a long list goes out in several calls.
TEST_F(SharedOffice, CommentsInOneSweep) {
  TempFolder dir;
  SpreadsheetApp& app = office();
  platform::Workbook book = app.Workbooks().Add();
  platform::Worksheet sheet = book.Worksheets()(1);
  sheet.SetValues(2, 2, CellGrid{{"a", "b"}, {"c", "d"}});
  sheet.Cells(2, 2).AddComment("old");
  sheet.Cells(3, 3).AddComment("goes");
  sheet.Cells(9, 9).AddComment("kept");
  sheet.SetComments({{2, 2, "new"}, {3, 3, ""}, {4, 4, "four \xD8"}});
  auto text = [&](int r, int c) {
    const auto note = sheet.Cells(r, c).Comment();
    return note ? note->Text() : std::string("(none)");
  };
  EXPECT_EQ(text(2, 2), "new");
  EXPECT_EQ(text(3, 3), "(none)");
  EXPECT_EQ(text(4, 4), "four \xD8");
  EXPECT_EQ(text(9, 9), "kept");
  EXPECT_EQ(sheet.Cells(2, 2).Value(), CellValue("a"));

  std::vector<platform::Worksheet::CellComment> many;
  for (int i = 0; i < 2500; ++i) many.push_back({20 + i / 50, 1 + i % 50, "n" + std::to_string(i)});
  sheet.SetComments(many);
  EXPECT_EQ(sheet.Comments().size(), 2500u + 3u);
  EXPECT_EQ(text(69, 50), "n2499");
  const std::string path = dir.file("notes.xlsx");
  sheet.SaveAs(path);
  book.Close();
  platform::Worksheet back = app.Workbooks().Open(path).Worksheets()(1);
  EXPECT_EQ(back.Comments().size(), 2503u);
  EXPECT_EQ(back.Cells(20, 1).Comment()->Text(), "n0");
  app.ActiveWorkbook().Close();
}

// A sweep long enough to wait for the save lands in the saved .xlsx, beside
// the template's own comments (second sheet) or replacing all of them
// (first sheet), as a second reader and the office read it back, and
// reaches an .ods through the office; cells written after the sweep lose
// theirs, as with comments the office holds.
TEST_F(SharedOffice, LongCommentSweepLandsInTheSavedFiles) {
  TempFolder dir;
  const std::string tpl = dir.file("plantilla.xlsx"), listing = dir.file("notes.txt");
  ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import sys, openpyxl\n"
                         "from openpyxl.comments import Comment\n"
                         "wb = openpyxl.Workbook(); a = wb.active; a.title = 'Uno'; a['A1'].comment = Comment('first', 'q')\n"
                         "b = wb.create_sheet('Dos'); b['D4'] = 7\n"
                         "b['B2'].comment = Comment('kept', 'q'); b['C3'].comment = Comment('replaced', 'q')\n"
                         "wb.save(sys.argv[1])\" '" + tpl + "'").c_str()),
            0);
  SpreadsheetApp& app = office();
  platform::Workbook book = app.Workbooks().Open(tpl);
  platform::Worksheet sheet = book.Worksheets()(2);
  std::vector<platform::Worksheet::CellComment> sweep{{3, 3, "new & <C3>"}};
  for (int i = 0; i < 300; ++i) sweep.push_back({10 + i / 10, 1 + i % 10, "n" + std::to_string(i) + " \xD8"});
  sheet.SetComments(sweep);
  sheet.SetValues(10, 1, CellGrid{{1.5, "x"}});
  std::vector<platform::Worksheet::CellComment> first{{1, 1, "only"}};
  for (int i = 1; i <= 250; ++i) first.push_back({1 + i, 2, "f" + std::to_string(i)});
  book.Worksheets()(1).SetComments(first);
  EXPECT_EQ(error_of([&] { sheet.Cells(11, 1).AddComment("twice"); }), platform::kSpreadsheetError);
  EXPECT_EQ(sheet.Cells(3, 3).Comment()->Text(), "new & <C3>");

  std::vector<std::string> expected{"Dos!B2=kept", "Dos!C3=new & <C3>", "Uno!A1=only"};
  for (int i = 1; i <= 250; ++i) expected.push_back("Uno!B" + std::to_string(1 + i) + "=f" + std::to_string(i));
  for (int i = 2; i < 300; ++i) {
    const std::string cell = std::string(1, char('A' + i % 10)) + std::to_string(10 + i / 10);
    expected.push_back("Dos!" + cell + "=n" + std::to_string(i) + " \xC3\x98");
  }
  std::sort(expected.begin(), expected.end());
  auto office_notes = [&](const std::string& path) {
    platform::Workbook back = app.Workbooks().Open(path);
    std::vector<std::string> out;
    for (int k = 1; k <= 2; ++k)
      for (const auto& c : back.Worksheets()(k).Comments())
        out.push_back(back.Worksheets()(k).Name() + "!" + std::string(1, char('A' + c.column - 1)) +
                      std::to_string(c.row) + "=" + platform::cp1252::to_utf8(c.text));
    EXPECT_EQ(back.Worksheets()(2).Cells(4, 4).Value(), CellValue(7.0));
    back.Close();
    std::sort(out.begin(), out.end());
    return out;
  };

  const std::string xlsx = dir.file("salida.xlsx"), ods = dir.file("salida.ods");
  sheet.SaveAs(xlsx);
  sheet.SaveAs(ods);
  book.Close();
  ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import sys, openpyxl\n"
                         "wb = openpyxl.load_workbook(sys.argv[1])\n"
                         "out = open(sys.argv[2], 'w', encoding='utf-8')\n"
                         "for ws in wb:\n"
                         "  for row in ws.iter_rows():\n"
                         "    for c in row:\n"
                         "      if c.comment: out.write(ws.title + '!' + c.coordinate + '=' + c.comment.text + '\\\\n')\n"
                         "\" '" + xlsx + "' '" + listing + "'").c_str()),
            0);
  std::ifstream in(listing);
  std::vector<std::string> peer;
  for (std::string line; std::getline(in, line);) peer.push_back(line);
  std::sort(peer.begin(), peer.end());
  EXPECT_EQ(peer, expected);
  EXPECT_EQ(office_notes(xlsx), expected);
  EXPECT_EQ(office_notes(ods), expected);
}

TEST_F(SharedOffice, BadFilesGiveNumberedErrorsAndTheOfficeStaysUsable) {
  TempFolder dir;
  SpreadsheetApp& app = office();
  std::string missing = dir.file("missing.xls");
  std::string corrupt_xlsx = dir.file("corrupt.xlsx");
  std::string corrupt_xls = dir.file("corrupt.xls");
  std::string empty = dir.file("empty.xlsx");
  std::ofstream(empty, std::ios::binary).close();
  for (const auto& p : {corrupt_xlsx, corrupt_xls}) {
    std::ofstream out(p, std::ios::binary);
    out << "PK\x03\x04 this is no workbook \x01\x02\x03";
    for (int i = 0; i < 200; ++i) out << static_cast<char>(i * 37);
  }
  for (const auto& p : {missing, corrupt_xlsx, corrupt_xls, empty}) {
    SCOPED_TRACE(p);
    try {
      app.Workbooks().Open(p);
      ADD_FAILURE() << "opened";
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.number(), platform::kSpreadsheetError);
      EXPECT_NE(e.detail().find(p), std::string::npos) << e.detail();
    }
    EXPECT_EQ(app.Workbooks().Count(), 0);
  }

  platform::Workbook book = app.Workbooks().Add();
  book.Worksheets()(1).Cells(1, 1).SetValue(1.0);
  EXPECT_EQ(error_of([&] { book.SaveAs(dir.file("no/such/folder/x.xlsx")); }), platform::kSpreadsheetError);
  EXPECT_EQ(error_of([&] { book.Close(true); }), platform::kSpreadsheetError);  // never saved: no name
  EXPECT_EQ(error_of([&] { book.Worksheets()(2); }), rt::kSubscriptOutOfRange);
  EXPECT_EQ(error_of([&] { book.Worksheets()("nope"); }), rt::kSubscriptOutOfRange);
  EXPECT_EQ(error_of([&] { app.Workbooks()(2); }), rt::kSubscriptOutOfRange);
  EXPECT_EQ(error_of([&] { book.Worksheets()(1).Cells(0, 1); }), platform::kSpreadsheetError);
  EXPECT_EQ(error_of([&] { app.SetCalculation(7); }), platform::kSpreadsheetError);

  // Still usable after all of that.
  book.SaveAs(dir.file("fine.xlsx"));
  EXPECT_EQ(book.Worksheets()(1).Cells(1, 1).Value(), CellValue(1.0));
  EXPECT_EQ(app.Workbooks().Count(), 1);
}

// A save over a workbook on a filesystem that is full, then read-only,
// fails and leaves the old workbook byte for byte. The filesystem is a
// small memory one mounted for the test, which needs root.
TEST_F(SharedOffice, ASaveThatCannotBeWrittenKeepsTheOldWorkbook) {
  TempFolder dir;
  testing_support::SmallFilesystem small(dir.file(""), "size=256k");
  if (!small.why_not().empty()) GTEST_SKIP() << small.why_not();
  const std::string path = dir.file("kept.xlsx");
  platform::Workbook book = office().Workbooks().Add();
  book.Worksheets()(1).Cells(1, 1).SetValue(1.0);
  book.SaveAs(path);
  const std::string old = read_file(path);
  ASSERT_FALSE(old.empty());
  // Much more than the room left, which is then filled.
  CellGrid many(3000, std::vector<CellValue>(8));
  for (int r = 0; r < 3000; ++r)
    for (int c = 0; c < 8; ++c) many[size_t(r)][size_t(c)] = CellValue(r * 8.0 + c + 0.123456789);
  book.Worksheets()(1).SetValues(1, 1, many);
  small.fill();
  // Saved under a new name, it leaves nothing there: not even the office's
  // lock file, which would say the workbook is open.
  EXPECT_EQ(error_of([&] { book.SaveAs(dir.file("new.xlsx")); }), platform::kSpreadsheetError);
  EXPECT_FALSE(fs::exists(dir.file("new.xlsx")));
  EXPECT_FALSE(fs::exists(dir.file(".~lock.new.xlsx#")));
  EXPECT_EQ(error_of([&] { book.SaveAs(path); }), platform::kSpreadsheetError);
  EXPECT_EQ(read_file(path), old);
  // Closed first: the office holds the files of an open workbook.
  book.Close(false);
  ASSERT_TRUE(small.make_read_only()) << std::strerror(errno);
  platform::Workbook other = office().Workbooks().Add();
  other.Worksheets()(1).Cells(1, 1).SetValue(2.0);
  EXPECT_EQ(error_of([&] { other.SaveAs(path); }), platform::kSpreadsheetError);
  EXPECT_EQ(read_file(path), old);
}

TEST(Spreadsheet, DeadOrHungOfficeIsReplacedOnTheNextCall) {
  TempFolder dir;
  SpreadsheetApp::Options o;
  o.call_timeout = std::chrono::seconds(8);  // room for a loaded machine; a frozen office still ends
  SpreadsheetApp app(o);

  // Killed between calls.
  platform::Workbook book = app.Workbooks().Add();
  int first = app.OfficeProcessId();
  ASSERT_TRUE(signal_own_office(first, SIGKILL));
  wait_dead(first);
  EXPECT_EQ(error_of([&] { book.Worksheets(); }), rt::kAutomationError);  // its office is gone
  int second = app.OfficeProcessId();
  EXPECT_NE(second, first);
  EXPECT_TRUE(process_exists(second));
  EXPECT_EQ(app.Workbooks().Count(), 0);

  // Hung in the middle of a call: the time bound ends it.
  platform::Worksheet sheet = app.Workbooks().Add().Worksheets()(1);
  ASSERT_TRUE(signal_own_office(second, SIGSTOP));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of([&] { sheet.Cells(1, 1).SetValue(1.0); }), rt::kAutomationError);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  EXPECT_FALSE(process_exists(second));

  platform::Workbook again = app.Workbooks().Add();
  again.Worksheets()(1).Cells(2, 2).SetValue(5.0);
  again.SaveAs(dir.file("after-restart.xlsx"));
  EXPECT_EQ(again.Worksheets()(1).Cells(2, 2).Text(), "5");
  EXPECT_NE(app.OfficeProcessId(), second);
}

// Signal 0 only asks whether a process could be signalled, so this test is
// harmless even where the guard would let a pid through.
TEST(Spreadsheet, OnlyAnOfficeThisTestStartedIsSignalled) {
  SpreadsheetApp app;
  app.Workbooks().Add();
  const int pid = app.OfficeProcessId();
  EXPECT_TRUE(signal_own_office(pid, 0));
  app.Quit();
  EXPECT_EQ(app.OfficeProcessId(), -1);
  EXPECT_FALSE(signal_own_office(app.OfficeProcessId(), 0));  // -1: every process
  EXPECT_FALSE(signal_own_office(0, 0));                         // our own process group
  EXPECT_FALSE(signal_own_office(1, 0));                         // not ours
  EXPECT_FALSE(signal_own_office(::getppid(), 0));
}

TEST(Spreadsheet, EachApplicationHasItsOwnOfficeAndEndsIt) {
  int pid_a = -1;
  {
    SpreadsheetApp a;
    SpreadsheetApp b;
    pid_a = a.OfficeProcessId();
    int pid_b = b.OfficeProcessId();
    EXPECT_NE(pid_a, pid_b);
    a.Workbooks().Add();
    EXPECT_EQ(a.Workbooks().Count(), 1);
    EXPECT_EQ(b.Workbooks().Count(), 0);
    b.Quit();
    EXPECT_FALSE(process_exists(pid_b));
    EXPECT_EQ(a.Workbooks()(1).Worksheets().Count(), 1);  // a is unaffected
    // A call after Quit starts a new office.
    EXPECT_EQ(b.Workbooks().Count(), 0);
    EXPECT_TRUE(process_exists(b.OfficeProcessId()));
  }
  EXPECT_FALSE(process_exists(pid_a));  // the destructor ended it
}

// The comment writer over the kept inputs of its fuzzing: a file it cannot
// read is refused with the program's error, one it rewrote takes a second
// round of comments, and nothing else escapes it.
TEST(XlsxNotes, KeptFuzzInputsAreRefusedOrRewritten) {
  const fs::path dir = fs::temp_directory_path() / ("xlsx_notes_replay." + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "book.xlsx").string();
  int rewritten = 0, files = 0;
  for (const auto& kept : fs::directory_iterator(XLSX_FUZZ_INPUTS)) {
    SCOPED_TRACE(kept.path().filename().string());
    std::ifstream in(kept.path(), std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(path, std::ios::binary | std::ios::trunc) << fuzz::xlsx_file(input);
    ++files;
    bool first = false;
    for (int round = 0; round < 2; ++round) {
      const std::vector<platform::xlsx::SheetNotes> notes = {{0, {{2 + 10 * round, 3, "a <b> & c"}}},
                                                             {1, {{40 + 10 * round, 700, "second"}}}};
      try {
        platform::xlsx::add_notes(path, notes);
        if (round == 0) first = true;
        else ++rewritten;
      } catch (const rt::Error& e) {
        EXPECT_FALSE(first) << "a rewritten file refused: " << e.what();
        break;
      }
    }
  }
  fs::remove_all(dir);
  EXPECT_GT(files, 0);
  // The seeds written by openpyxl and by the office are real workbooks.
  EXPECT_GE(rewritten, 3);
}

// Opening only reads: a workbook on a filesystem with no room left opens
// (the office would refuse it for want of room for its lock file), leaves
// nothing beside it, and the next workbook opened elsewhere is locked again
// as usual.
TEST_F(SharedOffice, AWorkbookOnAFullDiskOpens) {
  TempFolder dir;
  const std::string full = dir.file("full");
  fs::create_directory(full);
  testing_support::SmallFilesystem small(full, "size=256k");
  if (!small.why_not().empty()) GTEST_SKIP() << small.why_not();
  const std::string path = full + "/kept.xlsx", other = dir.file("other.xlsx");
  for (const std::string& p : {path, other}) {
    platform::Workbook book = office().Workbooks().Add();
    book.Worksheets()(1).Cells(1, 1).SetValue(7.0);
    book.SaveAs(p);
    book.Close(false);
  }
  small.fill();
  platform::Workbook book = office().Workbooks().Open(path);
  EXPECT_EQ(book.Worksheets()(1).Cells(1, 1).Value(), CellValue(7.0));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(full)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "kept.xlsx"}));
  book.Close(false);
  platform::Workbook locked = office().Workbooks().Open(other);
  EXPECT_TRUE(fs::exists(dir.file(".~lock.other.xlsx#")));
  locked.Close(false);
}

// A cell holding more than a cell's text may crosses cut to the longest
// text, counted, line breaks and all, and its neighbours on all sides
// cross whole; a cell of exactly the longest text is not cut.
TEST_F(SharedOffice, AnOverlongCellCrossesCut) {
  platform::Workbook book = office().Workbooks().Add();
  platform::Worksheet sheet = book.Worksheets()(1);
  const std::string longest(size_t(platform::kLongestCellText), 'w');
  const std::string overlong = "head" + std::string(size_t(platform::kLongestCellText) * 3, 'x');
  sheet.SetValues(1, 1, {{CellValue("above"), CellValue("top")},
                         {CellValue("left"), CellValue(overlong), CellValue("right")},
                         {CellValue("below"), CellValue(longest), CellValue("a\nb" + overlong)}});
  const platform::UsedRangeTexts r = sheet.UsedRange();
  ASSERT_EQ(r.texts.size(), 3u);
  EXPECT_EQ(r.texts[0], (std::vector<std::string>{"above", "top", ""}));
  EXPECT_EQ(r.texts[1][0], "left");
  EXPECT_TRUE(r.texts[1][1] == overlong.substr(0, size_t(platform::kLongestCellText))) << r.texts[1][1].size();
  EXPECT_EQ(r.texts[1][2], "right");
  EXPECT_EQ(r.texts[2][0], "below");
  EXPECT_TRUE(r.texts[2][1] == longest) << r.texts[2][1].size();
  // The office itself breaks a paragraph of a text with line breaks at
  // 16K characters: only its beginning and length are the test's.
  EXPECT_EQ(r.texts[2][2].substr(0, 8), "a\nbheadx");
  EXPECT_EQ(r.texts[2][2].size(), size_t(platform::kLongestCellText));
  EXPECT_EQ(r.cut_cells, 2);
  EXPECT_EQ(std::pair(r.first_cut_row, r.first_cut_column), std::pair(2, 2));
  sheet.Cells(2, 2).SetValue(CellValue("short"));
  sheet.Cells(3, 3).SetValue(CellValue("short"));
  EXPECT_EQ(sheet.UsedRange().cut_cells, 0);
  book.Close(false);
}

