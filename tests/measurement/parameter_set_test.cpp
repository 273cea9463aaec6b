// Parameter sets: the fourteen active settings saved and loaded.

#include <gtest/gtest.h>

#include <QLocale>
#include <locale>

#include "measurement/parameter_set.h"
#include "measurement_fixture.h"

namespace {

using namespace measurement;

// Buttons 0 and 2 save to and load from this fixed path with no queued answer; buttons 3 and 1
// take the path from a dialog answer queued beforehand.
constexpr const char* kStandard = "c:\\K_T_R\\data\\standard.prm";

// A locale whose decimal separator is a comma, for the C++ streams and Qt.
struct CommaLocale {
  // std::locale counts references to the facet and deletes it with the last locale using it, so
  // the bare new below needs no delete.
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // global() returns the locale it replaces, which is kept in cpp so the destructor can put it
  // back for later tests.
  CommaLocale() : cpp(std::locale::global(std::locale(std::locale::classic(), new Comma))) {
    QLocale::setDefault(QLocale(QLocale::German));
  }
  // The C++ locale goes back to what it was before; Qt's default is set to the C locale, whatever
  // it was earlier.
  ~CommaLocale() {
    std::locale::global(cpp);
    QLocale::setDefault(QLocale::c());
  }
  std::locale cpp;
};

class ParameterSets : public MeasurementTest {};

TEST_F(ParameterSets, SavingAndLoadingTheStandardSetRestoresAllFourteenUnderACommaLocale) {
  CommaLocale comma;
  // Values of 15 significant digits and 1e-7 make a save that shortens its numbers show up in the
  // final comparison.
  const ParameterSet saved = {0.05, 3, -7.25, 123.456789012345, 4, -5, 0.1, 6, 1e-7, 2.5, 33.3333333333333, 2, 1, -0.001};
  apply_parameter_set(saved);
  configu_raciones_Click(0);
  EXPECT_EQ(messages().back(), frame::text(2343));
  const std::vector<std::string> file = file_lines(kStandard);
  ASSERT_EQ(file.size(), 14u);
  // A positive number has a blank where a negative one has its minus sign, and the point stays a
  // point despite the comma locale.
  EXPECT_EQ(file[0], " 0.05  '");
  EXPECT_EQ(file[2], "-7.25  '");
  // Overwrites the active settings, so the equality below can only come from the file.
  apply_parameter_set({});
  configu_raciones_Click(2);
  EXPECT_EQ(messages().back(), frame::text(2348));
  EXPECT_EQ(current_parameter_set(), saved);
}

// Halves go to the even neighbour: 3.5 gives 4, 2.5 gives 2 and -2.5 gives -2.
TEST_F(ParameterSets, WholeNumbersRoundHalvesToEvenAndCommentsAreIgnored) {
  std::string file;
  const char* values[14] = {"1", "3.5", "1", "1", "2.5", "150 ' a comment", "1", "-2.5", "1", "1", "1", "2", "0", "1"};
  // Each line needs an apostrophe after its value; the entry that has its own comment already
  // contains one.
  for (const char* v : values) file += std::string(v) + (std::string(v).find('\'') == std::string::npos ? " '" : "") + "\r\n";
  const ParameterSetRead r = parse_parameter_set(file);
  ASSERT_EQ(r.bad_line, 0);
  apply_parameter_set(r.values);
  const frame::State& s = frame::state();
  EXPECT_EQ(s.active_param_2, 4);
  EXPECT_EQ(s.active_param_5, 2);
  EXPECT_EQ(s.active_param_6, 150);
  EXPECT_EQ(s.active_param_8, -2);
  EXPECT_EQ(s.language, 2);
}

TEST_F(ParameterSets, AShortOrDamagedFileIsToldWithItsLineAndChangesNothing) {
  struct Case {
    std::string content;
    int line;
  };
  std::string good;
  for (int i = 0; i < 14; ++i) good += " 1  '\r\n";
  // A good line is 7 characters long, so 7 * 9 keeps nine lines and the missing tenth is reported.
  // The others break one line each: no apostrophe, no number, and a whole number too large for 32
  // bits.
  const Case cases[] = {{good.substr(0, 7 * 9), 10},
                        {" 1  '\r\n 1\r\n" + good.substr(14), 2},
                        {good.substr(0, 7 * 3) + " x '\r\n" + good.substr(7 * 4), 4},
                        {good.substr(0, 7) + " 9e12 '\r\n" + good.substr(14), 2}};
  for (const Case& c : cases) {
    frame::state() = {};
    put(kStandard, c.content);
    const ParameterSet before = current_parameter_set();
    configu_raciones_Click(2);
    EXPECT_EQ(current_parameter_set(), before);
    EXPECT_EQ(messages().back(), frame::text(6909) + kStandard + frame::text(6910) + std::to_string(c.line));
  }
}

TEST_F(ParameterSets, SaveDialogRefusesReadOnlyFilesAndAsksBeforeReplacing) {
  const std::string locked = "c:\\K_T_R\\temp\\locked.prm", other = "c:\\K_T_R\\temp\\other.prm";
  put(locked, "x");
  put(other, "x");
  std::filesystem::permissions(drive.host(locked), std::filesystem::perms::owner_read);
  // Answers are used up in the order queued: the locked file, then the other file declined, then
  // the same file accepted.
  drive.boxes().queue(rt::Bytes(locked));  // refused
  drive.boxes().queue(rt::Bytes(other));
  drive.boxes().queue(platform::kNo);      // the dialog again
  drive.boxes().queue(rt::Bytes(other));
  drive.boxes().queue(platform::kYes);
  configu_raciones_Click(3);
  EXPECT_EQ(file_lines(other).size(), 14u);
  EXPECT_EQ(drive.read(locked), "x");
  // Taken before the loads below add their messages, so the first is the refusal and the last the
  // note of the save.
  const std::vector<std::string> shown = messages();
  EXPECT_EQ(shown.front(), frame::text(2351, 2352));
  EXPECT_EQ(shown.back(), frame::text(2355) + other);
  // Loading a missing file: text 2346.
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\missing.prm"));
  configu_raciones_Click(1);
  EXPECT_EQ(messages().back(), frame::text(2346));
  // Loading a chosen file names it.
  drive.boxes().queue(rt::Bytes(other));
  configu_raciones_Click(1);
  EXPECT_EQ(messages().back(), frame::text(2347) + other);
  std::filesystem::permissions(drive.host(locked), std::filesystem::perms::owner_all);
}

}  // namespace
