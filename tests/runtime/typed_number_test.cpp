#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/typed_number.h"

namespace {

using rt::Holds;
using rt::TypedValue;

struct Case {
  std::string text;
  Holds holds;
  TypedValue::Kind kind;
  double value;
};

template <class Read, size_t N>
void expect_read(Read read, const Case (&cases)[N]) {
  for (const auto& c : cases) {
    const TypedValue v = read(c.text, c.holds);
    EXPECT_EQ(v.kind, c.kind) << c.text.substr(0, 20);
    EXPECT_EQ(v.value, c.value) << c.text.substr(0, 20);
  }
}

// What a user may type into any number box, read for each kind of storage:
// nothing here may raise, and only what the storage can hold is a number.
TEST(TypedNumber, HostileTextsAreRefusedForTheFieldsStorageWithoutRaising) {
  const std::string digits(5000, '9');
  const Case cases[] = {
      {"1e400", Holds::kReal8, TypedValue::kOutOfRange, 0},
      {"-1e400", Holds::kReal8, TypedValue::kOutOfRange, 0},
      {digits, Holds::kReal8, TypedValue::kOutOfRange, 0},
      {"1e39", Holds::kReal8, TypedValue::kNumber, 1e39},
      {"1e39", Holds::kReal4, TypedValue::kOutOfRange, 0},
      {"-3e38", Holds::kReal4, TypedValue::kNumber, -3e38},
      {"99999999999", Holds::kReal8, TypedValue::kNumber, 99999999999.0},
      {"99999999999", Holds::kWhole4, TypedValue::kOutOfRange, 0},
      {"2147483647.4", Holds::kWhole4, TypedValue::kNumber, 2147483647.4},
      {"32767.4", Holds::kWhole2, TypedValue::kNumber, 32767.4},
      {"32767.6", Holds::kWhole2, TypedValue::kOutOfRange, 0},
      {"-32768", Holds::kWhole2, TypedValue::kNumber, -32768},
      {"1,5", Holds::kReal8, TypedValue::kNumber, 1.5},
      {" 2.5e-3 ", Holds::kReal4, TypedValue::kNumber, 2.5e-3},
      {"nan", Holds::kReal8, TypedValue::kNotNumber, 0},
      {"inf", Holds::kReal8, TypedValue::kNotNumber, 0},
      {"", Holds::kReal8, TypedValue::kNotNumber, 0},
      {"abc", Holds::kReal8, TypedValue::kNotNumber, 0},
      {"12abc", Holds::kReal8, TypedValue::kNotNumber, 0},
      {"1e", Holds::kReal8, TypedValue::kNotNumber, 0},
  };
  expect_read(rt::typed_value, cases);
  EXPECT_EQ(rt::typed_number("1e400"), std::nullopt);
  EXPECT_EQ(rt::typed_number("1,5"), 1.5);
}

// The boxes read with the leading number keep doing so; only a value past
// the storage is told apart.
TEST(TypedNumber, TheLeadingNumberOfABoxIsOutOfRangeInsteadOfAnOverflow) {
  const Case cases[] = {
      {"12abc", Holds::kReal8, TypedValue::kNumber, 12},
      {"abc", Holds::kReal8, TypedValue::kNumber, 0},
      {"1e400", Holds::kReal8, TypedValue::kOutOfRange, 0},
      {"1e999 mm", Holds::kReal8, TypedValue::kOutOfRange, 0},
      {"1e39", Holds::kReal4, TypedValue::kOutOfRange, 0},
      {"3e9", Holds::kWhole4, TypedValue::kOutOfRange, 0},
      {"1e-400", Holds::kReal4, TypedValue::kNumber, 0},
  };
  expect_read(rt::leading_value, cases);
}

}  // namespace

// A text that must be exactly one number (a cell, a copied coordinate):
// the D exponent only where asked for, "." whatever the locale, and
// nothing non-finite.
TEST(OneNumber, TakesOneFiniteNumberAndNothingElse) {
  const std::string digits(400, '9');
  const struct {
    std::string text;
    bool d_exponent;
    std::optional<double> value;
  } cases[] = {
      {" +12.5 ", false, 12.5}, {"-.5", false, -0.5}, {"7.", false, 7.0}, {"1.5E-3", false, 1.5e-3},
      {"1.5D-3", true, 1.5e-3}, {"1.5D-3", false, std::nullopt}, {"1,5", false, std::nullopt},
      {"", false, std::nullopt}, {" ", false, std::nullopt}, {".", false, std::nullopt},
      {"1e", false, std::nullopt}, {"0.012-", false, std::nullopt}, {"N/A", false, std::nullopt},
      {"nan", false, std::nullopt}, {"inf", false, std::nullopt}, {"1e400", false, std::nullopt},
      {"-1D999", true, std::nullopt}, {digits, false, std::nullopt}, {"1e12", false, 1e12},
  };
  for (const auto& c : cases) EXPECT_EQ(rt::one_number(c.text, c.d_exponent), c.value) << c.text.substr(0, 20);
}
