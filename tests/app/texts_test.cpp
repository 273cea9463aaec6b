#include "frame/errors.h"
#include "frame/formatting.h"
#include "frame/texts.h"
#include "frame/state.h"
#include "platform/dialogs.h"
#include "runtime/trap.h"
#include "app_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include "cad_io/file_menu.h"
#include "commands/axis_points.h"
#include "commands/creation_options.h"
#include "commands/execution.h"
#include "commands/options.h"
#include "commands/panel_parts.h"
#include "commands/panel_process.h"
#include "commands/process_catalogue.h"
#include "commands/state.h"
#include "correction/correction_menus.h"
#include "forms/form_registry.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/command_codes.h"
#include "frame/numbered_settings.h"
#include "machining/nc_output_fixture.h"
#include "machining/postprocessor.h"
#include "machining/state.h"
#include "machining/trajectory_check.h"
#include "measurement/customer_menu.h"
#include "measurement/misco_panel.h"
#include "templates/grid_state.h"
#include "templates/sheet_assign.h"

#include <cctype>
#include <filesystem>
#include <set>
#include <stdexcept>
#include "support/file_bytes.h"
#include "startup/application.h"

namespace {
const char* kTable = "c:\\K_T_R\\data\\text_gen.dat";

std::string record(const std::string& content) {
  std::string r = content;
  r.resize(90, ' ');
  return r;
}
}  // namespace

class TextLookup : public AppTest {
 protected:
  TextLookup() {
    rt::files().open_random(frame::kMessageTableFile, kTable, 90, true);
    put(6001, "Puntos#basura");
    put(6002, " Curva #");
    put(6003, "primera parte, #");
    put(6004, "segunda parte#");
    put(6005, "#nada");
    put(6006, "sin marca");
  }
  void put(int n, const std::string& content) { rt::files().put(frame::kMessageTableFile, n, record(content)); }
};

TEST_F(TextLookup, TextsAreCutAtTheirMarkAndJoinedAcrossRecords) {
  struct Case {
    int first, last;
    std::string text;
  };
  const Case cases[] = {{6001, 6001, "Puntos"},
                        {6002, 6002, " Curva "},  // blanks before the mark belong to the text
                        {6003, 6004, "primera parte, segunda parte"},
                        {6001, 0, "Puntos"},      // a last record before the first: the first alone
                        {6002, 6001, " Curva "},
                        {6005, 6005, ""}};
  for (const auto& c : cases) {
    app::Bytes out = "previous";
    frame::coge_cadtext(c.first, c.last, out);
    EXPECT_EQ(out, c.text) << c.first << ".." << c.last;
  }
  EXPECT_EQ(drive.boxes().count(), 0u);
  EXPECT_EQ(frame::text(3), "Error");
}

TEST_F(TextLookup, ARecordWithoutItsMarkIsReportedAndIgnoreKeepsThePreviousText) {
  app::Bytes out = "previous";
  frame::coge_cadtext(6006, 6006, out);  // the scripted box answers Ignore
  EXPECT_EQ(out, "previous");
  const auto reports = error_reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], rt::error_text(5, 0) + " en coge_cadtext ");
  // A later record without its mark loses only its own piece.
  out = "x";
  frame::coge_cadtext(6005, 6006, out);
  EXPECT_EQ(out, "");
}

TEST_F(TextLookup, RetryReadsTheRecordAgain) {
  drive.boxes().queue(int(platform::kRetry));
  app::Bytes out;
  rt::files().close(frame::kMessageTableFile);  // the table is not open: 52
  int retries = 0;
  // Reopen the table while the box is up, as a user fixing the cause would.
  rt::set_reporter([&](int& number, std::string& name) {
    ++retries;
    EXPECT_EQ(number, 52);
    EXPECT_EQ(name, "coge_cadtext");
    rt::files().open_random(frame::kMessageTableFile, kTable, 90, true);
    return int(platform::kRetry);
  });
  frame::coge_cadtext(6001, 6001, out);
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(out, "Puntos");
}

TEST_F(TextLookup, HelpAndHoverRecordsShowTheirOwnPositions) {
  std::string help(202, ' ');
  help.replace(0, 10, "not shown!");
  help.replace(50, 20, "Selecciona la curva.");
  EXPECT_EQ(frame::help_text(help), "Selecciona la curva.");
  std::string hover(77, '.');
  hover.replace(0, 5, "Zoom ");
  EXPECT_EQ(frame::hover_text(hover).size(), 69u);
  EXPECT_EQ(frame::hover_text(hover).substr(0, 5), "Zoom ");
  // A button without a hover line reads a record of zero bytes.
  EXPECT_EQ(frame::hover_text(std::string(77, '\0')), "");
}

TEST_F(AppTest, TheErrorReporterNamesTheProcedureInTheLanguageOfTheRun) {
  rt::files().open_random(frame::kMessageTableFile, "c:\\K_T_R\\data\\text_gen_i.dat", 90, true);
  for (int language : {1, 2, 7}) {
    frame::state().language = language;
    int number = 53, answer = 0;
    std::string name = "tomadatos ";
    frame::gestion_errores(number, name, answer);
    EXPECT_EQ(answer, platform::kIgnore);
    const auto& box = drive.boxes().records().back().message;
    const std::string word = language == 2 ? " in " : " en ";
    EXPECT_EQ(box.text, rt::error_text(53, language) + word + "tomadatos  ");
    EXPECT_EQ(frame::state().message_text, box.text);
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.buttons, platform::kAbortRetryIgnore);
    EXPECT_EQ(box.icon, platform::kCritical);
    // Enter, which dismisses a box, goes on rather than ending the program.
    EXPECT_EQ(box.default_button, 3);
  }
}

TEST_F(AppTest, AbortAsksOnceMoreWhileCurvesOfTheRunWouldBeLost) {
  ASSERT_FALSE(start(2));
  geometry::model().curve_count = 1;
  // No to the question: the error box comes back, and Ignore goes on.
  drive.boxes().queue(int(platform::kAbort));
  drive.boxes().queue(int(platform::kNo));
  drive.boxes().queue(int(platform::kIgnore));
  rt::Trap t("painting ");
  EXPECT_FALSE(t([] { rt::raise(rt::kDivisionByZero); }));
  const auto& boxes = drive.boxes().records();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].message.buttons, platform::kYesNo);
  EXPECT_EQ(boxes[1].message.default_button, 2);
  EXPECT_NE(boxes[1].message.text.find("?"), std::string::npos);
  EXPECT_EQ(boxes[2].message.buttons, platform::kAbortRetryIgnore);
  EXPECT_EQ(frame::state().closing_flag, 0);
  // Yes ends it.
  drive.boxes().queue(int(platform::kAbort));
  drive.boxes().queue(int(platform::kYes));
  EXPECT_THROW(t([] { rt::raise(rt::kDivisionByZero); }), rt::ProgramEnd);
  EXPECT_EQ(frame::state().closing_flag, 1);
}

TEST_F(AppTest, AFailureEscapingAHandlerIsReportedAndTheLoopGoesOn) {
  ASSERT_FALSE(start(2));
  QLineEdit box;
  box.setObjectName("Text1");
  QKeyEvent key(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, "0");
  struct Case {
    std::function<void()> failure;
    int number;
  };
  const Case cases[] = {
      {[] { rt::raise(rt::kOverflow); }, rt::kOverflow},
      {[] { throw std::bad_alloc(); }, rt::kOutOfMemory},
      {[] { throw 1; }, rt::kInvalidCall},
  };
  for (const auto& c : cases) {
    const size_t before = drive.boxes().count();
    EXPECT_TRUE(startup::last_net(&box, &key, [&] {
      c.failure();
      return false;
    }));
    ASSERT_EQ(drive.boxes().count(), before + 1);
    EXPECT_EQ(drive.boxes().records().back().message.text,
              rt::error_text(c.number, frame::state().language) + " en Text1_KeyPress  ");
  }
  // Retry delivers the event again; the second delivery's answer stands.
  int deliveries = 0;
  drive.boxes().queue(int(platform::kRetry));
  EXPECT_FALSE(startup::last_net(&box, &key, [&] {
    if (++deliveries == 1) rt::raise(rt::kDivisionByZero);
    return false;
  }));
  EXPECT_EQ(deliveries, 2);
  // The program's own end still unwinds to the loop.
  EXPECT_THROW(startup::last_net(&box, &key, []() -> bool { throw rt::ProgramEnd{3}; }), rt::ProgramEnd);
}

TEST_F(AppTest, AbortClosesWithoutAskingAndDeletesTheWorkingFiles) {
  ASSERT_FALSE(start(2));
  ASSERT_TRUE(drive.exists("c:\\K_T_R\\temp\\aborrar.dat"));
  drive.write_text("c:\\K_T_R\\temp\\selec.cur", "1\n");
  drive.boxes().queue(int(platform::kAbort));
  rt::Trap t("painting ");
  EXPECT_THROW(t([] { rt::raise(rt::kDivisionByZero); }), rt::ProgramEnd);
  EXPECT_EQ(frame::state().closing_flag, 1);
  EXPECT_FALSE(forms::Vorlan().isVisible());
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\selec.cur"));
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\aborrar.dat"));
}

TEST(Formato, MasksWithoutAZeroPlaceWriteNothingForZero) {
  struct Case {
    double value;
    const char* mask;
    const char* expected;
  };
  const Case cases[] = {{0, "######", ""}, {0, "#####0", "0"}, {7, "######", "7"}, {-0.0, "######", ""}};
  for (const auto& c : cases) EXPECT_EQ(frame::formato(c.value, c.mask), c.expected) << c.value << " " << c.mask;
}

// A tool path element's radius and allowances are singles: the message of a
// picked element writes the decimals typed, not those of the wider double.
TEST(Formato, SinglesAreWrittenAsTheDecimalTheyHold) {
  const struct {
    float value;
    const char* mask;
    const char* expected;
  } cases[] = {{0.1f, "", "0.1"}, {5.2f, "", "5.2"}, {-0.35f, "", "-0.35"}, {1e-7f, "", "1e-07"},
               {10.2f, "##0.00", "10.20"}, {0, "", "0"}};
  for (const auto& c : cases) EXPECT_EQ(frame::formato_single(c.value, c.mask), c.expected) << c.value;
}

TEST_F(AppTest, FormatoWritesAPointAndFormatomorphFollowsTheDecimals) {
  EXPECT_EQ(frame::formato(3.5, "####0.0##"), "3.5");
  EXPECT_EQ(frame::formato(std::string("250.75"), "0.0"), "250.8");
  const char* expected[] = {"-1.3", "-1.3", "-1.25", "-1.250", "-1.2500", "-1.25000", ""};
  for (int d = 0; d <= 6; ++d) {
    view::state().morph_decimals = d;
    EXPECT_EQ(frame::formatomorph(-1.25), expected[d]) << d;
  }
}

// The boxes' buttons take their words from the running language's table.
TEST_F(AppTest, BoxButtonsTakeTheWordsOfTheLanguage) {
  ASSERT_FALSE(start(2));
  rt::Trap t("test");
  for (int language : {1, 2}) {
    frame::reopen_text_tables(t, language);
    const bool spanish = language == 1;
    EXPECT_EQ(platform::QtDialogs::button_word(platform::kYes), spanish ? "S\xED" : "Yes");
    EXPECT_EQ(platform::QtDialogs::button_word(platform::kIgnore), spanish ? "Omitir" : "Ignore");
    EXPECT_EQ(platform::QtDialogs::button_word(platform::kCancel), spanish ? "Cancelar" : "Cancel");
    // The file dialog's own labels too, whatever the desktop speaks.
    frame::state().language = language;
    // Asked again in the same language, it says the same.
    for (int ask = 0; ask < 2; ++ask) EXPECT_TRUE(platform::QtDialogs::speak_program_language()) << language;
    const QString look_in = QCoreApplication::translate("QFileDialog", "Look in:");
    EXPECT_EQ(look_in == QStringLiteral("Look in:"), !spanish) << look_in.toStdString();
  }
  EXPECT_TRUE(error_reports().empty());
}

// A procedure that fails the same way over and over (a damaged file, record
// after record) offers, past the limit, to stop the operation in one box: No
// goes on and counts afresh, Yes unwinds the operation to the event loop,
// which drops the event without another box.
TEST_F(AppTest, TheSameErrorOverAndOverOffersToStopTheOperation) {
  ASSERT_FALSE(start(2));
  frame::begin_operation();
  rt::Trap t("nuevacurva ");
  auto fail = [&] { return t([] { rt::raise(rt::kBadRecordNumber); }); };
  const auto& boxes = drive.boxes().records();
  auto last_buttons = [&] { return boxes.back().message.buttons; };
  // Another procedure's failure in between starts the count again.
  for (int k = 0; k < frame::kRepeatedErrorLimit - 1; ++k) fail();
  rt::Trap other("painting ");
  other([] { rt::raise(rt::kBadRecordNumber); });
  for (int k = 0; k < frame::kRepeatedErrorLimit; ++k) {
    EXPECT_FALSE(fail());
    EXPECT_EQ(last_buttons(), platform::kAbortRetryIgnore) << k;
  }
  // The next one is the offer; No, the safe answer, goes on as Ignore.
  const size_t before = boxes.size();
  EXPECT_FALSE(fail());
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_EQ(last_buttons(), platform::kYesNo);
  EXPECT_EQ(boxes.back().message.text.rfind(rt::error_text(rt::kBadRecordNumber, frame::state().language), 0), 0u);
  EXPECT_NE(boxes.back().message.text.find("nuevacurva"), std::string::npos);
  EXPECT_NE(boxes.back().message.text.find(frame::text(8004)), std::string::npos);
  for (int k = 0; k < frame::kRepeatedErrorLimit; ++k) fail();
  EXPECT_EQ(last_buttons(), platform::kAbortRetryIgnore);
  drive.boxes().queue(int(platform::kYes));
  EXPECT_THROW(fail(), rt::OperationStopped);

  // Through the loop's last net: Yes ends the endless operation and the
  // event is dropped.
  frame::begin_operation();
  QLineEdit box;
  box.setObjectName("Command1");
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  for (int k = 0; k < frame::kRepeatedErrorLimit; ++k) drive.boxes().queue(int(platform::kIgnore));
  drive.boxes().queue(int(platform::kYes));
  const size_t at_start = boxes.size();
  int rounds = 0;
  EXPECT_TRUE(startup::last_net(&box, &key, [&] {
    for (;;) {
      ++rounds;
      fail();
    }
    return false;
  }));
  EXPECT_EQ(rounds, frame::kRepeatedErrorLimit + 1);
  EXPECT_EQ(boxes.size(), at_start + size_t(frame::kRepeatedErrorLimit) + 1);
  EXPECT_EQ(frame::state().closing_flag, 0);
}

namespace {

namespace cmd = frame::cmd;

// Answers the first input box of an entry with the text being tried and
// every later one with Cancel (a box that asks again after a refusal stops
// there); every other box goes to the scripted boxes, which record them all.
class HostileAnswers : public platform::Dialogs {
 public:
  HostileAnswers() { inner_ = platform::set_dialogs(std::unique_ptr<platform::Dialogs>(this)); }
  ~HostileAnswers() override = default;
  // Puts the scripted boxes back; this object goes with the call.
  static void restore(HostileAnswers* h) { platform::set_dialogs(std::move(h->inner_)); }
  // The boxes before the one tried take `lead`, in order.
  void answer_with(const rt::Bytes& text, std::vector<rt::Bytes> lead = {}) {
    typed_ = text;
    lead_ = std::move(lead);
    asked_ = 0;
  }
  // How many boxes asked, the one tried included.
  int asked() const { return asked_ - int(lead_.size()); }

  int message(const platform::MessageBox& box) override { return inner_->message(box); }
  rt::Bytes input(const platform::InputBox& box) override {
    inner_->input(box);
    // A box that asks again after Cancel would ask for ever.
    if (asked_ > int(lead_.size()) + 50) throw std::runtime_error("the input box is asked again after Cancel");
    const size_t k = size_t(asked_++);
    return k < lead_.size() ? lead_[k] : k == lead_.size() ? typed_ : rt::Bytes();
  }
  rt::Bytes file(const platform::FileDialog& box) override { return inner_->file(box); }
  bool printer(const platform::PrinterDialog& box) override { return inner_->printer(box); }

 private:
  std::unique_ptr<platform::Dialogs> inner_;
  rt::Bytes typed_;
  std::vector<rt::Bytes> lead_;
  int asked_ = 0;
};

void run_command(int code) {
  commands::state().current_command = code;
  commands::tratamiento();
}

void approximation_entry(int& use, int index) {
  use = 1;
  forms::aproximacion().Label1_Click(index);
  use = 0;
}

void creation_option(int stage, int16_t index) {
  commands::creation_options().state = stage;
  int go_on = 0;
  commands::opciones_crear_curvas(index, go_on);
}

// The input boxes a user reaches in an application, each through its menu
// item, command or panel entry.
struct InputRoad {
  int mode;
  std::string name;
  std::function<void()> go;
  std::vector<rt::Bytes> lead = {};  // the answers of the boxes before it
  // An error the road meets past the box only because the test starts no
  // office (a count taken redraws the workbook through it).
  std::string without_office = {};
  // What the road needs before its box, whose own boxes are not the entry's.
  std::function<void()> ready = [] {};
};

// An NC program read through its File menu item.
void read_program(testing_support::TestDrive& drive, const char* name, const char* text, int item) {
  const std::string path = std::string("c:\\K_T_R\\temp\\") + name;
  drive.write_text(path, text);
  drive.boxes().queue(rt::Bytes(path));
  forms::Vorlan().leevda.at(item)->trigger();
}

// The trajectory check of a read program's element, which follows no
// contour and has no radius: both are asked.
void check_read_element(testing_support::TestDrive& drive) {
  frame::state().int_settings[frame::kAskToolRadius] = 0;
  read_program(drive, "p.iso", "G0 X0 Y0\r\nG1 X10\r\n", 3);
  machining::veritray(frame::state().int_settings[frame::kToolPathElementCount]);
}

// An edit action of the process list on its blank line.
void process_action(int action) {
  machining::State& m = machining::state();
  m.chosen_process_index = 0;
  m.current_process_item = m.process_item_max = 0;
  commands::state().current_command = cmd::kEditProcess;
  forms::VorlanForm& v = forms::Vorlan();
  while (v.procesoptions->count() < 5) v.procesoptions->addItem(QString::number(v.procesoptions->count()));
  v.proceso->clear();
  v.proceso->addItem(QString(73, QLatin1Char(' ')));
  v.procesoptions->setCurrentRow(action);
  commands::procesoptions_Click();
}

forms::FlexGrid* v_sheet() { return forms::Vorlan().Flex2; }

void ask_radius_and_read(testing_support::TestDrive& drive, const char* name, const char* text, int item) {
  frame::state().int_settings[frame::kAskToolRadius] = 1;
  read_program(drive, name, text, item);
}

// The NC program output of one element, in a folder of its own: the typed
// program names are files of the working folder.
void write_program(int naming, int command) {
  static QTemporaryDir folder;
  const QString kept = QDir::currentPath();
  QDir::setCurrent(folder.path());
  nc_test::PathFiles p;
  p.point(0, 0, 0, 50);
  p.point(1, 10, 0, 0);
  p.element(5, 0, 0, 1);
  p.write();
  frame::State& s = frame::state();
  const int kept_naming = s.auto_file_name, kept_command = commands::state().current_command;
  s.auto_file_name = naming;
  s.element_order_mode = 2;
  commands::state().current_command = command;
  machining::pospro();
  s.auto_file_name = kept_naming;
  commands::state().current_command = kept_command;
  QDir::setCurrent(kept);
}

// A fillet that a tool of diameter 10 leaves re-pass zones in, read through
// the File menu and machined once; every entry's re-pass then asks for the
// smaller tool (a good one is asked to be confirmed, and Cancel keeps the zones).
void zones_of_a_machined_fillet(testing_support::TestDrive& drive) {
  machining::State& m = machining::state();
  if (m.job_record_written == 1 && m.repass_count > 0) return;
  const std::string path = "c:\\K_T_R\\temp\\fillet.vda";
  drive.write_text(path,
                   "PEER    = HEADER / 1\n"
                   "C1      = CURVE/3.0,0.0,1.0,2.0,3.0,2.0,0,30,0,0,0.0,0.0,4.0,30.0,\n"
                   " 9.941125497,-1.8822509939,-2.058874503,0.0,0.0,8.058874503,\n"
                   " -2.058874503,0.0,0.0,0.0,0.0,2.0,36,0,6,34,0.0,0.0\n"
                   "PEER    = END\n");
  drive.boxes().queue(rt::Bytes(path));
  cad_io::gesvdb_new();
  frame::State& s = frame::state();
  // The fillet is the last curve read.
  s.int_settings[frame::kCurrentCurve] = s.int_settings[frame::kContourCurve] = geometry::model().curve_count;
  s.int_settings[frame::kContourPointsCurrent] = 0;
  m.machining_tool_radius = geometry::model().current_radius = 5;
  m.machining_allowance_a = m.machining_allowance_b = 0;
  drive.boxes().queue(int(platform::kYes));
  run_command(cmd::kMachine);
  ASSERT_EQ(m.job_record_written, 1);
  ASSERT_GT(m.repass_count, 0);
}

// The re-pass of those zones, which asks for the smaller tool's diameter
// (titled 929) first: no tool radius is asked before it.
void repass_diameter_asked(testing_support::TestDrive& drive) {
  frame::state().int_settings[frame::kAskToolRadius] = 0;
  const size_t before = drive.boxes().count();
  run_command(cmd::kMachineNewContour);
  ASSERT_GT(drive.boxes().count(), before);
  const auto& first = drive.boxes().asked(before);
  EXPECT_EQ(first.kind, platform::ScriptedDialogs::Record::kInput);
  EXPECT_EQ(first.input.title, frame::text(929));
}

// The rename of the first process of a one-process catalogue.
void rename_process() {
  rt::FileTable& f = rt::files();
  const int ch = f.free_number();
  f.open_random(ch, commands::kProcessCataloguePath, commands::kProcessSlot);
  commands::ProcessHeaderRecord head, end;
  head.name.set("P1");
  end.count = commands::kCatalogueEnd;
  f.put(ch, 1, commands::process_header_layout.encode(head));
  f.put(ch, 2, commands::process_header_layout.encode(end));
  f.close(ch);
  forms::VorlanForm& v = forms::Vorlan();
  v.procesos->clear();
  v.procesos->addItem("P1");
  v.procesos->setCurrentRow(0);
  const commands::State kept = commands::state();
  commands::state().current_command = cmd::kRenameProcess;
  int16_t index = 16;
  commands::process_second_step(index);
  commands::state() = kept;
}

// A report text whose first table has no element name: the name is asked.
void convert_report_text(testing_support::TestDrive& drive) {
  static int run = 0;
  const std::string in = "c:\\K_T_R\\temp\\report.txt";
  drive.write_text(in, "Header line\r\n" + frame::text(705) + "\r\nX 1 2 3\r\nDN 0.5\r\n");
  drive.boxes().queue(rt::Bytes(in));
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\table" + std::to_string(++run) + ".csv"));
  measurement::opcionesTrevo_Click(1);
}

// The files under `root` that hold a value that is no number: "inf" or "nan"
// as a word of a text, or the bytes of an infinite or undefined single or
// double of a record.
std::vector<std::string> files_with_non_finite_values(const std::filesystem::path& root) {
  using namespace std::string_literals;
  static const std::string kBytes[] = {"\0\0\x80\x7f"s, "\0\0\x80\xff"s, "\0\0\xc0\x7f"s, "\0\0\xc0\xff"s,
                                       "\0\0\0\0\0\0\xf0\x7f"s, "\0\0\0\0\0\0\xf0\xff"s,
                                       "\0\0\0\0\0\0\xf8\x7f"s, "\0\0\0\0\0\0\xf8\xff"s};
  auto letter = [](const std::string& s, size_t k) { return k < s.size() && std::isalpha((unsigned char)s[k]); };
  auto has_word = [&](const std::string& lower, const char* word) {
    for (size_t k = lower.find(word); k != std::string::npos; k = lower.find(word, k + 1))
      if ((k == 0 || !letter(lower, k - 1)) && !letter(lower, k + 3)) return true;
    return false;
  };
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string bytes = file_bytes(e.path());
    std::string lower = bytes;
    for (char& c : lower) c = char(std::tolower((unsigned char)c));
    bool hit = has_word(lower, "inf") || has_word(lower, "nan");
    for (const std::string& b : kBytes) hit = hit || bytes.find(b) != std::string::npos;
    if (hit) found.push_back(e.path().lexically_relative(root).string());
  }
  return found;
}

std::vector<InputRoad> input_roads(testing_support::TestDrive& drive) {
  forms::VorlanForm& v = forms::Vorlan();
  std::vector<InputRoad> roads = {
      {2, "ep_metrolog", [&v] { v.ep_metrolog->trigger(); }},
      {2, "ep_pcdmis", [&v] { v.ep_pcdmis->trigger(); }},
      {2, "factormet", [&v] { v.factormet->trigger(); }},
      {2, "factorpcdem", [&v] { v.factorpcdem->trigger(); }},
      {2, "fit degree", [] { approximation_entry(commands::state().poles_on_approximation_panel, 1); }},
      {2, "allowance 1", [] { approximation_entry(commands::options().contour_panel_mode, 4); }},
      {2, "allowance 2", [] { approximation_entry(commands::options().contour_panel_mode, 5); }},
      {2, "fixed points", [] { approximation_entry(correction::menu_state().correction_approx_mode, 7); }},
      {2, "curve portion", [] { run_command(cmd::kValues); }},
      {2, "start tangent scale", [] { creation_option(3, 13); }},
      {2, "end tangent scale", [] { creation_option(3, 14); }},
      {2, "creation tolerance", [] { creation_option(4, 14); }},
      {2, "linea_cero 1", [&v] { v.linea_cero.at(1)->trigger(); }},
      {2, "process diameter", [] { process_action(0); }},
      {2, "process allowance", [] { process_action(1); }, {"12,5"}},
      {2, "segment option",
       [] {
         // Button 16 of page 10; the command it arms is left again after, so
         // that the later roads are not refused as busy.
         const commands::State kept = commands::state();
         commands::state().menu_page = 10;
         int16_t index = 16;
         commands::sacar(index);
         commands::state() = kept;
       }},
      {2, "trajectory check curve", [&drive] { check_read_element(drive); }},
      {2, "trajectory check radius", [&drive] { check_read_element(drive); }, {"1"}},
      {2, "ISO tool radius", [&drive] { ask_radius_and_read(drive, "p.iso", "G0 X0 Y0\r\nG1 X10\r\n", 3); }},
      {2, "TNC tool radius",
       [&drive] { ask_radius_and_read(drive, "p.h", "1 L X+0 Y+0 F500\r\n2 L X+10\r\n", 4); }},
      {2, "NC program base", [] { write_program(1, cmd::kProgram1); }},
      {2, "NC program name", [] { write_program(2, cmd::kProgram2); }},
      {2, "TNC program number", [] { write_program(2, cmd::kProgram6); }},
      {2, "TNC program number again", [] { write_program(2, cmd::kProgram6); }, {"12A"}},
      {2, "process rename", [] { rename_process(); }},
      {2, "report element name", [&drive] { convert_report_text(drive); }},
  };
  roads.push_back({2, "re-pass diameter", [&drive] { repass_diameter_asked(drive); }, {}, {},
                   [&drive] { zones_of_a_machined_fillet(drive); }});
  roads.push_back({17, "misco factor", [] {
                     forms::FlexGrid& grid = *forms::misco().flex1;
                     grid.set_rows(std::max(grid.rows(), 2));
                     grid.set_cols(std::max(grid.cols(), 6));
                     grid.set_current(0, 3);
                     measurement::flex1_DblClick();
                   }});
  roads.push_back({20, "coordinate system name", [] {
                     geometry::Model& g = geometry::model();
                     g.axis_points[1] = {0, 0, 0, 0};
                     g.axis_points[2] = {0, 10, 0, 0};
                     g.axis_points[3] = {0, 0, 10, 0};
                     g.axis_point_taken = {0, 1, 1, 1};
                     int16_t button = 16;
                     commands::eje_por_3_ptos(button);
                   }});
  // A press on the sheet's row past its last offers more rows.
  roads.push_back({14, "more sheet rows", [] {
                     forms::FlexGrid& sheet = *v_sheet();
                     templates::grid_state().sheet_grid_rows = 10;
                     sheet.set_rows(11);
                     sheet.set_cols(std::max(sheet.cols(), 5));
                     templates::Flex2_MouseDown(1, 0, sheet.columnViewportPosition(1) + 2, 100000);
                   },
                   {},
                   rt::error_text(rt::kCannotCreateObject, 1)});
  for (int code : {cmd::kToolDiameter, cmd::kAllowance1, cmd::kAllowance2, cmd::kPassLimit1, cmd::kPassLimit2})
    roads.push_back({2, "command " + std::to_string(code), [code] { run_command(code); }});
  const std::pair<std::map<int, QAction*>*, std::vector<int>> items[] = {
      {&v.crea_puntos, {6, 7, 8}}, {&v.anade_puntos, {5, 6, 7}}, {&v.curva_corregida, {3, 4, 5}},
      {&v.iniciar, {3, 4, 5}}};
  for (const auto& [menu, indexes] : items)
    for (int i : indexes) {
      QAction* item = menu->at(i);
      roads.push_back({2, rt::from_qstring(item->objectName()) + " " + std::to_string(i), [item] { item->trigger(); }});
    }
  return roads;
}

}  // namespace

// What a user may mistype, fed into every text box of the forms each
// application loads (then Enter and a move to the next box) and into every
// input box the application's menus, commands and panels ask: no failure
// escapes a handler or reaches the error reporter, each entry shows one box
// at most (the field's refusal), and the session goes on.
TEST_F(AppTest, HostileTextsInEveryTextBoxOfTheLoadedFormsLeaveTheSessionGoing) {
  const QString hostile[] = {"1e400", "-1e400", "1e39", "nan", "inf", "", "99999999999", QString(5000, '9'), "1,5", "abc",
                             "-", "."};
  struct Field {
    std::string name;
    std::function<void(const QString&)> enter;
    std::function<void()> done = [] {};
    std::string without_office = {};
    std::function<void()> ready = [] {};
  };
  const std::set<int> text_box_modes = {3, 17, 18, 19, 20, 21, 22};
  for (int mode : {2, 3, 14, 17, 18, 19, 20, 21, 22}) {
    SCOPED_TRACE(mode);
    forms::unload_all_forms();
    frame::state() = {};
    commands::state() = {};
    ASSERT_FALSE(start(mode));
    std::vector<Field> fields;
    if (text_box_modes.count(mode))
      for (const auto& loaded : forms::detail::loaded())
        for (QLineEdit* box : loaded.form->findChildren<QLineEdit*>())
          fields.push_back({box->objectName().toStdString(), [box](const QString& text) {
                              box->setText(text);
                              QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                              QCoreApplication::sendEvent(box, &enter);
                              QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
                              QCoreApplication::sendEvent(box, &leave);
                            },
                            [box, kept = box->text()] { box->setText(kept); }});
    auto* answers = new HostileAnswers;
    for (const InputRoad& road : input_roads(drive))
      if (road.mode == mode)
        fields.push_back({road.name, [answers, road](const QString& text) {
                            answers->answer_with(rt::from_qstring(text), road.lead);
                            road.go();
                            // The road must reach its box, or the table tries nothing.
                            EXPECT_GE(answers->asked(), 1) << road.name;
                          },
                          [] {}, road.without_office, road.ready});
    ASSERT_FALSE(fields.empty());
    for (const Field& field : fields) {
      for (const QString& text : hostile) {
        const std::string entry = field.name + " " + text.left(8).toStdString();
        field.ready();
        const size_t before = drive.boxes().count(), reports = error_reports().size();
        EXPECT_NO_THROW(field.enter(text)) << entry;
        size_t shown = 0;
        for (size_t k = before; k < drive.boxes().count(); ++k)
          shown += drive.boxes().asked(k).kind == platform::ScriptedDialogs::Record::kMessage;
        EXPECT_LE(shown, 1u) << entry;
        std::vector<std::string> failures;
        for (size_t k = reports; k < error_reports().size(); ++k)
          if (field.without_office.empty() || error_reports()[k].rfind(field.without_office, 0) != 0)
            failures.push_back(error_reports()[k]);
        EXPECT_TRUE(failures.empty()) << entry << ": " << failures.front();
      }
      field.done();
    }
    HostileAnswers::restore(answers);
    EXPECT_EQ(frame::state().closing_flag, 0);
    EXPECT_EQ(files_with_non_finite_values(drive.root()), std::vector<std::string>{});
  }
}
