#include "frame/formatting.h"
#include "frame/texts.h"
#include "frame/state.h"
#include "platform/dialogs.h"
#include "runtime/trap.h"
#include "app_fixture.h"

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
  }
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
  }
  EXPECT_TRUE(error_reports().empty());
}
