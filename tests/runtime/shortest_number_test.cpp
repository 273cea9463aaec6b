#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "runtime/shortest_number.h"

namespace {

std::string library(double v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string ours(double v) {
  char buf[rt::kShortestRoom];
  return std::string(buf, rt::shortest_chars(buf, v));
}

// Counts the values whose text differs from the library's, naming the first.
struct Tally {
  long differing = 0;
  std::string first;
  void operator()(double v) {
    const std::string a = library(v), b = ours(v);
    if (a == b) return;
    if (differing++ == 0) first = a + " written as " + b;
  }
};

TEST(ShortestNumber, WritesWhatTheLibraryWritesAtTheEdgesOfEachForm) {
  const double d = std::numeric_limits<double>::denorm_min();
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1591.5494309189535, "1591.5494309189535"},  // a coordinate of the bench circle
      {-0.1, "-0.1"},
      {0.0001220703125, "0.0001220703125"},  // 2^-13, the smallest taken exactly
      {0.00012207031249999999, "0.00012207031249999999"},
      {1e-5, "1e-05"},
      {0.000123, "0.000123"},
      {1.5e-4, "0.00015"},
      {1234567.0, "1234567"},
      {1e15, "1e+15"},
      {123456789012345.0, "123456789012345"},
      {9007199254740991.0, "9007199254740991"},  // 2^53 - 1
      {9007199254740992.0, "9007199254740992"},
      {1e16, "1e+16"},
      {0.3, "0.3"},
      {2.0 / 3, "0.6666666666666666"},
      {5e-324, "5e-324"},
      {d * 3, "1.5e-323"},
      {0.0, "0"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(library(c.value), c.text) << c.text;  // the table itself
    EXPECT_EQ(ours(c.value), c.text);
  }
  EXPECT_EQ(ours(std::nan("")), library(std::nan("")));
}

TEST(ShortestNumber, WritesWhatTheLibraryWritesForEveryKindOfValue) {
  Tally tally;
  // The neighbours of powers of two (where the lower gap halves) and of ten,
  // and of the points where the exact path or the form switches.
  for (int e = -1074; e <= 1023; ++e) {
    const double p = std::ldexp(1.0, e);
    for (double x : {p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p)}) tally(x), tally(-x);
  }
  for (double mark : {1e-5, 1e-4, 0.0001220703125, 1.0, 1e15, 9007199254740992.0, 1e16}) {
    double below = mark, above = mark;
    for (int k = 0; k < 20'000; ++k) {
      tally(below), tally(above);
      below = std::nextafter(below, 0.0), above = std::nextafter(above, 1e300);
    }
  }
  for (int e = -20; e <= 20; ++e) tally(std::pow(10.0, e));
  // Short decimals and whole numbers.
  for (int i = 0; i < 200'000; ++i) tally(i / 1000.0), tally(i * 1e-7), tally(double(i) * 997);
  // Random bit patterns: anywhere, and with the exponents of the exact path.
  std::mt19937_64 random(25);
  for (int i = 0; i < 300'000; ++i) tally(std::bit_cast<double>(random()));
  for (int i = 0; i < 1'000'000; ++i) {
    const uint64_t exponent = 1023 - 14 + random() % 68;
    tally(std::bit_cast<double>((random() & ~(uint64_t(0x7ff) << 52)) | exponent << 52));
  }
  EXPECT_EQ(tally.differing, 0) << tally.first;
}

// Decimals of every length at every binary scale of the exact range and
// either side of it, with their neighbours: short forms, forms one digit
// short of the gap, long forms, whose last digit is a tie or the only
// multiple of ten the gap holds.
TEST(ShortestNumber, WritesWhatTheLibraryWritesForDecimalsOfEveryLengthAtEveryScale) {
  Tally tally;
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(1.0, 2.0);
  for (int e = -16; e <= 54; ++e)
    for (int digits = 1; digits <= 17; ++digits)
      for (int i = 0; i < 100; ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*e", digits - 1, std::ldexp(unit(random), e));
        const double d = std::strtod(text, nullptr);
        tally(d), tally(std::nextafter(d, 0.0)), tally(std::nextafter(d, 1e300));
      }
  EXPECT_EQ(tally.differing, 0) << tally.first;
}

}  // namespace
