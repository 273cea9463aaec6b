/*
 * Exercises the text helpers of runtime/text.h: code page 1252 conversion, number reading,
 * rounding, mask formatting, number printing, letter case and trimming. Most tests walk a table of
 * inputs with expected results, and the reader and the round-trip writer are also run over seeded
 * random values, so a failure can be repeated. The mask table is run twice, once under the default
 * locale and once under a decimal comma, to prove that the output does not follow the locale. That
 * second run changes process-wide settings, which its fixture puts back in TearDown().
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <cctype>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "runtime/errors.h"
#include "runtime/text.h"

namespace {

TEST(Cp1252, EveryByteSurvivesTheTripThroughQString) {
  // Includes the zero byte and the five values to which code page 1252 assigns no character (81,
  // 8D, 8F, 90 and 9D in hex). Those too must map to something that converts back, or unknown
  // bytes in old texts would change when passed through Qt.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  EXPECT_EQ(rt::from_qstring(rt::to_qstring(all)), all);
}

// The bytes 0x80 to 0x9F are where this code page differs from Latin-1, so a plain byte-to-QChar
// copy would fail for 0x80, which must become U+20AC.
TEST(Cp1252, MapsTheAccentedLettersAndTheHighRangeToUnicode) {
  struct Case {
    unsigned char byte;
    char16_t unicode;
  } cases[] = {{0xE9, u'é'}, {0xF1, u'ñ'}, {0xD1, u'Ñ'}, {0x80, u'€'}, {0x85, u'…'},
               {0x8A, u'Š'}, {0x96, u'–'}, {0x9F, u'Ÿ'}, {0xA0, 0xA0}, {0xFF, u'ÿ'}};
  for (const auto& c : cases) {
    const std::string byte(1, char(c.byte));
    EXPECT_EQ(rt::to_qstring(byte), QString(QChar(c.unicode))) << int(c.byte);
    EXPECT_EQ(rt::from_qstring(QString(QChar(c.unicode))), byte) << int(c.byte);
  }
  // The UTF-8 route must agree with the QString route: the euro sign takes three bytes in UTF-8
  // and one here.
  EXPECT_EQ(rt::from_utf8("Máquina ñ €"), "M\xE1quina \xF1 \x80");
  EXPECT_EQ(rt::to_utf8("M\xE1quina \xF1 \x80"), "Máquina ñ €");
  // What the code page cannot hold becomes "?".
  EXPECT_EQ(rt::from_utf8("Ω→x"), "??x");
}

// Blanks are skipped even between digits, so "1 2 3" is 123. Reading stops at the first character
// that does not fit: "3,5" gives 3 and "0.1.2" gives 0.1. An exponent mark without digits is
// dropped, and D works like E. Text without a number gives 0 and is no error.
TEST(ReadNumber, TakesTheLeadingNumberWithAPointOnly) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"12.5abc", 12.5},   {"  -3.25", -3.25},  {"1 2 3", 123},      {"1 . 5", 1.5},     {"- 5", -5},
      {"3,5", 3},          {"1e3", 1000},       {"2.5E-2", 0.025},   {"1D2", 100},       {"1e", 1},
      {"1e+", 1},          {"abc", 0},          {"", 0},             {"+7", 7},          {".5", 0.5},
      {"-.5", -0.5},       {"5.", 5},           {"--5", 0},          {"\t4\t", 4},       {"12 ' comment", 12},
      {"0.1.2", 0.1},      {"1e-400", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(rt::read_number(c.text), c.value) << '"' << c.text << '"';
  // Too large a number is the overflow error, whereas too small a one ("1e-400" in the table)
  // quietly becomes 0.
  EXPECT_EQ(error_of([] { rt::read_number("1e400"); }), rt::kOverflow);
}

// Written numbers of every length and scale read to the same double as the
// library's correctly rounded reader gives, bit for bit (the sign of a zero
// too): short ones are summed digit by digit, long ones are not.
TEST(ReadNumber, RoundsAsTheLibraryReaderDoes) {
  auto library = [](std::string text) {
    double v = 0;
    // std::from_chars does not accept a leading plus sign, so it is stepped over.
    const char* first = text[0] == '+' ? text.data() + 1 : text.data();
    std::from_chars(first, text.data() + text.size(), v);
    return v;
  };
  // Hand-picked for rounding: 9007199254740993 is 2^53 + 1, halfway between two doubles, and 1e22
  // is the last power of ten that a double holds exactly, so 1e23 needs care.
  std::vector<std::string> texts = {"0.1",  "-0",    "-0.000", "0e500", "9007199254740993", "123456789012345",
                                    "1234567890123456", "1e22", "1e23", "4.35", "-2.675e-3", "0.30000000000000004",
                                    "1.7976931348623157e308", "5e-324", "000000000000000000012.5", "1e-22", "1e-23"};
  std::mt19937_64 gen(5);
  for (int k = 0; k < 20000; ++k) {
    std::string t = gen() % 2 ? "-" : "";
    const int ndigits = 1 + int(gen() % 18);
    // May equal ndigits, in which case the loop never meets it and the text has no point at all; 0
    // gives a text such as ".52".
    const int point = int(gen() % (ndigits + 1));
    for (int d = 0; d < ndigits; ++d) {
      if (d == point) t += '.';
      t += char('0' + gen() % 10);
    }
    // About half of the texts get an exponent from -30 to 30, far too small to overflow with at
    // most 18 digits.
    if (gen() % 2) t += "e" + std::to_string(int(gen() % 61) - 30);
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    const double got = rt::read_number(t), want = library(t);
    // Bytes are compared because == would accept -0 for 0.
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << t << ": " << got << " against " << want;
  }
}

// Ties go to the even side: 2.5 gives 2 and -3.5 gives -4. The tie is judged on the exact double,
// so 0.49999999999999994 must give 0; adding 0.5 and cutting would yield 1.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double value;
    int expected;
  } cases[] = {{0.5, 0},   {1.5, 2},  {2.5, 2},   {-2.5, -2},   {-0.5, 0},     {-3.5, -4},
               {3.4999, 3}, {2.51, 3}, {-7.2, -7}, {2147483647.0, 2147483647}, {-2147483648.5, -2147483648},
               // Near the ends of the range and of the fraction bits.
               {2147483646.5, 2147483646}, {2147483645.5, 2147483646}, {-2147483646.5, -2147483646},
               {-2147483647.5, -2147483648}, {2147483646.9999998, 2147483647}, {0.49999999999999994, 0},
               {-0.0, 0}, {1e-300, 0}, {4503599627370.5 - 4503599627370.0, 0}, {1048576.5, 1048576},
               {1048577.5, 1048578}};
  for (const auto& c : cases) {
    EXPECT_EQ(rt::round_half_even(c.value), c.expected) << c.value;
    // The 16-bit version is held to the same results where they fit; larger ones would be
    // overflows there.
    if (std::abs(c.expected) < 32768) {
      EXPECT_EQ(rt::round_half_even16(c.value), c.expected) << c.value;
    }
  }
  EXPECT_EQ(rt::round_half_even16(32767.4), 32767);
  // The tie goes to the even -32768, which still fits, so the range applies to the rounded result
  // and not to the argument.
  EXPECT_EQ(rt::round_half_even16(-32768.5), -32768);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 2147483647.5 is a tie whose even neighbour is 2147483648, one past the largest int, hence the
  // overflow.
  for (double v : {2147483647.5, -2147483649.0, 1e10, nan, inf, -inf, 6755399441055744.0})
    EXPECT_EQ(error_of([v] { rt::round_half_even(v); }), rt::kOverflow) << v;
  for (double v : {32767.5, -32769.0, 1e10})
    EXPECT_EQ(error_of([v] { rt::round_half_even16(v); }), rt::kOverflow) << v;
}

// A 4-byte real takes every size up to the largest float, whatever the
// rounding then gives; beyond it, infinite or no number is the overflow.
TEST(Single, TakesTheRangeOfAFloatAndNothingBeyond) {
  const double top = std::numeric_limits<float>::max();
  // error_of() gives 0 when nothing is thrown. 1e-300 is far below the smallest float and still
  // must not fail.
  for (double v : {0.0, -0.0, 1e-300, -1.5, 3.4e38, top, -top})
    EXPECT_EQ(error_of([v] { rt::single(v); }), 0) << v;
  EXPECT_EQ(rt::single(top), std::numeric_limits<float>::max());
  EXPECT_EQ(rt::single(-2.5), -2.5f);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The double just above the largest float would round back to that float, yet it is refused: the
  // limit applies to the value before conversion.
  for (double v : {std::nextafter(top, 1e300), -std::nextafter(top, 1e300), 1e39, nan, -nan, inf, -inf})
    EXPECT_EQ(error_of([v] { rt::single(v); }), rt::kOverflow) << v;
}

struct MaskCase {
  const char* mask;
  double value;
  std::string expected;
};

const MaskCase kMaskCases[] = {
    {"#####0.0##", 2, "2.0"},
    {"#####0.0##", 2.5, "2.5"},
    {"#####0.0##", 3.14159, "3.142"},
    {"#####0.0##", 0, "0.0"},
    {"#####0.0##", 9.99996, "10.0"},  // the carry runs into the whole part
    {"####0.0##", -0.25, "-0.25"},
    {"####0.0##", 3.5, "3.5"},
    {"0.0", 250.75, "250.8"},
    {"0.0", 0.25, "0.3"},
    {"0.0", -0.25, "-0.3"},
    {"0.0", -0.04, "0.0"},  // no sign on a number that rounds to zero
    {"#####0", 7, "7"},
    {"#####0", 2.5, "3"},
    {"#####0", -2.5, "-3"},
    {"#####0", 12345678, "12345678"},
    {"000000", 7, "000007"},
    {"000000", -7, "-000007"},
    {"000000", 1234567, "1234567"},
    {" ######0.0## ", 1.25, " 1.25 "},
    {" ######0.0## ", -1.25, " -1.25 "},
    {"####0.0###", 0.00005, "0.0001"},
    {"####0.0###", 0.00004, "0.0"},
    {"######0.00", 1.5, "1.50"},
    {"######0.00000", -12.3456789, "-12.34568"},
    {"#######0", 1e15, "1000000000000000"},
};

// Kept apart from the tests so that the same table can run again under a comma locale.
void expect_mask_cases() {
  for (const auto& c : kMaskCases)
    EXPECT_EQ(rt::format_mask(c.value, c.mask), c.expected) << '"' << c.mask << "\" " << c.value;
}

TEST(FormatMask, FollowsTheMaskRules) {
  expect_mask_cases();
  // Far beyond the placeholders, every whole digit is still written.
  const std::string huge = rt::format_mask(1e70, "0.0");
  // 71 whole digits, the point and one decimal make 73 characters.
  EXPECT_EQ(huge.size(), 73u);
  // The later digits are left unchecked, since 1e70 has no exact double.
  EXPECT_EQ(huge.substr(0, 16), "1000000000000000");
  EXPECT_EQ(huge.substr(71), ".0");
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(error_of([inf] { rt::format_mask(inf, "0.0"); }), rt::kOverflow);
}

// A locale whose decimal symbol is a comma, for the C library and for Qt. The
// machine may have none generated; then one is made from the installed
// sources into a temporary folder.
class CommaLocale : public ::testing::Test {
 protected:
  // Both settings belong to the whole process; left in place, they would reach the tests that run
  // afterwards.
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
  }

  // Returns true once a Spanish or German locale is active for the C library. Installed names are
  // tried first, then one is built with localedef; any failing step gives false, which lets the
  // test skip and not fail.
  bool set_c_locale() {
    for (const char* name : {"de_DE.UTF-8", "es_ES.UTF-8", "de_DE.utf8", "es_ES.utf8", "de_DE", "es_ES"}) {
      if (std::setlocale(LC_ALL, name)) return true;
    }
    if (!generated_.isValid()) return false;
    const QString target = generated_.filePath("es_ES.UTF-8");
    // The tool's messages are discarded, as its exit status is what decides.
    const std::string cmd = "localedef -i es_ES -f UTF-8 '" + target.toStdString() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    // glibc looks for locales in the folder named by LOCPATH. The variable is set just around the
    // setlocale() call so that later lookups go to the system's own folders again.
    qputenv("LOCPATH", generated_.path().toUtf8());
    const bool ok = std::setlocale(LC_ALL, "es_ES.UTF-8") != nullptr;
    qunsetenv("LOCPATH");
    return ok;
  }

  // Holds the generated locale. It is a member so that the folder outlives the test body and is
  // removed with the fixture, after TearDown() has left the locale.
  QTemporaryDir generated_;
};

TEST_F(CommaLocale, MasksStillWriteAPoint) {
  if (!set_c_locale()) GTEST_SKIP() << "no locale with a decimal comma can be set on this machine";
  // Makes sure the comma is really in force; otherwise the checks below would pass without proving
  // anything.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  // Qt keeps its own default locale, which setlocale() does not change.
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
  expect_mask_cases();
  EXPECT_DOUBLE_EQ(rt::read_number("3,5"), 3);
  EXPECT_DOUBLE_EQ(rt::read_number("3.5"), 3.5);
  EXPECT_EQ(rt::print_number(150.5), " 150.5 ");
}

// Prints at most 15 significant digits, which hides binary noise: 0.1 + 0.2 comes out as 0.3,
// where round_trip_number() gives 0.30000000000000004. Negative zero prints like zero.
TEST(PrintNumber, BlankForTheSignAndOneAfter) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{150.5, " 150.5 "}, {-2, "-2 "},   {0, " 0 "},   {-0.0, " 0 "},
               {0.1 + 0.2, " 0.3 "},  {1.0 / 3, " 0.333333333333333 "}, {123456789, " 123456789 "}};
  for (const auto& c : cases) EXPECT_EQ(rt::print_number(c.value), c.text) << c.value;
}

TEST(RoundTripNumber, FewestDigitsThatReadBackTheSameDouble) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{1.0 / 3, "0.3333333333333333"}, {0.1 + 0.2, "0.30000000000000004"}, {2.0 / 3, "0.6666666666666666"},
               {150.5, "150.5"},  {-2, "-2"},  {-0.0, "0"},  {123456789, "123456789"},  {1e-5, "1e-05"},
               {0.1, "0.1"},  {1e15, "1e+15"},  {12345678901234567.0, "12345678901234568"},  {-1e300 / 3, "-3.3333333333333335e+299"}};
  for (const auto& c : cases) EXPECT_EQ(rt::round_trip_number(c.value), c.text) << c.value;
  // Any double, through the program's own number reader.
  std::mt19937_64 gen(17);
  std::uniform_real_distribution<double> any(-1e4, 1e4);
  for (int i = 0; i < 20000; ++i) {
    // Odd rounds stay within ten thousand; even ones are scaled by 10^-20 to 10^19 so that texts
    // with exponents occur too.
    const double v = i % 2 ? any(gen) : any(gen) * std::pow(10.0, double(int(gen() % 40) - 20));
    const std::string text = rt::round_trip_number(v);
    ASSERT_EQ(rt::read_number(text), v) << text;
    // Collects the significant digits: the exponent is cut off, leading zeros are skipped, and
    // trailing zeros are dropped when there is a point. For "0.00120" that would leave "12".
    std::string mantissa;
    for (char ch : text.substr(0, text.find('e')))
      if (std::isdigit(static_cast<unsigned char>(ch)) && (ch != '0' || !mantissa.empty())) mantissa += ch;
    while (!mantissa.empty() && mantissa.back() == '0' && text.find('.') != std::string::npos) mantissa.pop_back();
    // 17 significant digits are enough to identify any double.
    ASSERT_LE(mantissa.size(), 17u) << text;
  }
}

TEST(Case, AccentedLettersOfTheCodePage) {
  // The pairs do not share one distance: \xE0 and \xC0 differ by 0x20, \x9A and \x8A by 0x10, \xFF
  // and \x9F by 0x60. Code that just flips one bit would fail on the last four.
  const std::string lower_letters = "abcz\xE0\xE1\xE9\xED\xF1\xF3\xFA\xFC\xE7\x9A\x9C\x9E\xFF";
  const std::string upper_letters = "ABCZ\xC0\xC1\xC9\xCD\xD1\xD3\xDA\xDC\xC7\x8A\x8C\x8E\x9F";
  EXPECT_EQ(rt::upper(lower_letters), upper_letters);
  EXPECT_EQ(rt::lower(upper_letters), lower_letters);
  // Neither sharp s, the multiplication and division signs nor digits change.
  const std::string fixed = "\xDF\xD7\xF7\xB5" "09 .-";
  EXPECT_EQ(rt::upper(fixed), fixed);
  EXPECT_EQ(rt::lower(fixed), fixed);
}

TEST(Trim, BlanksOnly) {
  // The tab stops the trimming at the right, so the blank before it survives as well.
  EXPECT_EQ(rt::trim("  a b \t "), "a b \t");
  EXPECT_EQ(rt::ltrim("  a "), "a ");
  EXPECT_EQ(rt::rtrim("  a "), "  a");
  EXPECT_EQ(rt::trim("   "), "");
}

}  // namespace
