#include "runtime/shortest_number.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace rt {

namespace {

using u128 = unsigned __int128;

constexpr u128 power_of_ten(int k) {
  u128 p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}

// 10^0 .. 10^21: the scales the short path multiplies by.
constexpr u128 kTens[22] = {
    power_of_ten(0),  power_of_ten(1),  power_of_ten(2),  power_of_ten(3),  power_of_ten(4),  power_of_ten(5),
    power_of_ten(6),  power_of_ten(7),  power_of_ten(8),  power_of_ten(9),  power_of_ten(10), power_of_ten(11),
    power_of_ten(12), power_of_ten(13), power_of_ten(14), power_of_ten(15), power_of_ten(16), power_of_ten(17),
    power_of_ten(18), power_of_ten(19), power_of_ten(20), power_of_ten(21)};

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Eight digits of x < 10^8 at `at`, leading zeros included: x / 10^6 in
// fixed point, each pair of digits then taken from the fraction times 100
// (exact for every x below 10^8).
[[gnu::always_inline]] inline void eight_digits(char* at, uint32_t x) {
  constexpr uint64_t kScale = (uint64_t(1) << 56) / 1'000'000 + 1, kFraction = (uint64_t(1) << 56) - 1;
  uint64_t y = x * kScale;
  std::memcpy(at, kPairs + 2 * (y >> 56), 2);
  y = (y & kFraction) * 100;
  std::memcpy(at + 2, kPairs + 2 * (y >> 56), 2);
  y = (y & kFraction) * 100;
  std::memcpy(at + 4, kPairs + 2 * (y >> 56), 2);
  y = (y & kFraction) * 100;
  std::memcpy(at + 6, kPairs + 2 * (y >> 56), 2);
}

#ifdef __SSE2__
// The eight digits of x < 10^8 as sixteen-bit lanes: x split into two
// halves of four digits, each half's digits found by multiplying by the
// reciprocals of 10^3, 10^2, 10 and 1 and taking away ten times the digits
// before (exact for every x below 10^8, which a test of all of them showed).
[[gnu::always_inline]] inline __m128i eight_lanes(uint32_t x) {
  const __m128i v = _mm_cvtsi32_si128(int(x));
  const __m128i high = _mm_srli_epi64(_mm_mul_epu32(v, _mm_set1_epi32(int(0xd1b71759u))), 45);  // x / 10^4
  const __m128i low = _mm_sub_epi32(v, _mm_mul_epu32(high, _mm_set1_epi32(10000)));
  // Four times each half (room for the reciprocals' rounding), in four lanes each.
  const __m128i both = _mm_slli_epi64(_mm_unpacklo_epi16(high, low), 2);
  const __m128i pairs = _mm_unpacklo_epi16(both, both);
  const __m128i lanes = _mm_unpacklo_epi32(pairs, pairs);
  const __m128i reciprocals = _mm_setr_epi16(8389, 5243, 13108, short(0x8000), 8389, 5243, 13108, short(0x8000));
  const __m128i shifts =
      _mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, short(0x8000), 1 << 7, 1 << 11, 1 << 13, short(0x8000));
  // The leading one, two, three and four digits of each half.
  const __m128i leading = _mm_mulhi_epu16(_mm_mulhi_epu16(lanes, reciprocals), shifts);
  return _mm_sub_epi16(leading, _mm_slli_epi64(_mm_mullo_epi16(leading, _mm_set1_epi16(10)), 16));
}
#endif

#ifdef __SSE2__
// The sixteen digit characters of x < 10^16, leading zeros included, in
// the order they are written.
[[gnu::always_inline]] inline __m128i sixteen_characters(uint64_t x) {
  const uint32_t high = uint32_t(x / 100'000'000), low = uint32_t(x % 100'000'000);
  return _mm_add_epi8(_mm_packus_epi16(eight_lanes(high), eight_lanes(low)), _mm_set1_epi8('0'));
}

// The sixteen characters of `digits` at `at` with a point after the first
// p of them (p < 16): seventeen characters, put together in a register. A
// copy of digits just stored, read back from a place that straddles the
// stores, would wait for them to reach the cache first.
[[gnu::always_inline]] inline void with_point(char* at, __m128i digits, int p) {
  const __m128i place = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i point = _mm_set1_epi8(char(p));
  const __m128i before = _mm_cmpgt_epi8(point, place), at_point = _mm_cmpeq_epi8(point, place);
  // Beyond the point each character comes one place later.
  const __m128i after = _mm_slli_si128(digits, 1);
  __m128i out = _mm_or_si128(_mm_and_si128(before, digits), _mm_andnot_si128(before, after));
  out = _mm_or_si128(_mm_andnot_si128(at_point, out), _mm_and_si128(at_point, _mm_set1_epi8('.')));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), out);
  at[16] = char(_mm_extract_epi16(digits, 7) >> 8);
}
#endif

// Sixteen digits of x < 10^16 at `at`, leading zeros included.
[[gnu::always_inline]] inline void sixteen_digits(char* at, uint64_t x) {
  const uint32_t high = uint32_t(x / 100'000'000), low = uint32_t(x % 100'000'000);
#ifdef __SSE2__
  const __m128i digits = _mm_packus_epi16(eight_lanes(high), eight_lanes(low));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_add_epi8(digits, _mm_set1_epi8('0')));
#else
  eight_digits(at, high);
  eight_digits(at + 8, low);
#endif
}

int digit_count(uint64_t c) {
  const int t = (64 - std::countl_zero(c | 1)) * 1233 >> 12;
  return t + (c >= uint64_t(kTens[t]));
}

// The quick path, from 2^-9 up and away from powers of two: 10^k makes the
// gap between the halfway points to v's neighbours, 10^k 2^(e2 - 52),
// one to ten units of 10^-k, so at most one multiple of ten reads back as
// v. With s = 54 - e2 <= 63, |v| 10^k and the halfway points are whole
// numbers times 2^-64: no shift and no search. `half` is the half gap
// times 2^64, 2 10^k 2^(64 - s).
constexpr int kQuickLeast = -9;
struct QuickScale {
  u128 half;
  int k;
};
constexpr QuickScale quick_scale(int e2) {
  const int k = -(((e2 - 52) * 78913) >> 18);  // -floor((e2 - 52) log10 2)
  return {power_of_ten(k) << (11 + e2), k};
}
constexpr auto kQuickScales = [] {
  std::array<QuickScale, 52 - kQuickLeast + 1> t{};
  for (int e2 = kQuickLeast; e2 <= 52; ++e2) t[size_t(e2 - kQuickLeast)] = quick_scale(e2);
  return t;
}();
// Every gap lies in [1, 10) units (and |v| 10^k, under 2^53 gaps, below
// 2^57).
constexpr bool quick_scales_hold() {
  for (int e2 = kQuickLeast; e2 <= 52; ++e2) {
    const u128 gap = 2 * kQuickScales[size_t(e2 - kQuickLeast)].half;
    if (gap < (u128(1) << 64) || gap >= 10 * (u128(1) << 64)) return false;
    // No halfway point, an odd multiple of the half gap 5^k 2^(k + 11 + e2),
    // is a whole unit: whether m is even (the points themselves reading
    // back) never matters.
    if (kQuickScales[size_t(e2 - kQuickLeast)].k + 11 + e2 >= 64) return false;
  }
  return true;
}
static_assert(quick_scales_hold());

// Writes c 10^exp10 (c below 2 10^18), fixed or scientific as the library
// chooses, and returns the end.
[[gnu::always_inline]] inline char* write_decimal(char* at, uint64_t c, int exp10) {
  constexpr uint64_t kSixteen = 10'000'000'000'000'000;
#ifdef __SSE2__
  // A fraction of seventeen digits or fewer with a whole part, the form of
  // nearly every coordinate: the digits, made to fill sixteen places (the
  // seventeenth ahead of them), with the point put in.
  if (exp10 < 0) {
    const int n = digit_count(c), whole = n + exp10;
    if (whole > 0 && n <= 17) {
      if (n == 17) {
        const uint64_t top = c / kSixteen;
        *at = char('0' + top);
        with_point(at + 1, sixteen_characters(c - top * kSixteen), whole - 1);
      } else {
        with_point(at, sixteen_characters(c * uint64_t(kTens[16 - n])), whole);
      }
      return at + n + 1;
    }
  }
#endif
  // All 19 digits, then room for the fixed-size copies below to read past
  // them (what they copy beyond the number is never part of the result).
  char digits[44];
  if (c >= kSixteen) {
    const uint32_t top = uint32_t(c / kSixteen);
    digits[0] = char('0' + top / 100);
    std::memcpy(digits + 1, kPairs + 2 * (top % 100), 2);
    sixteen_digits(digits + 3, c - uint64_t(top) * kSixteen);
  } else {
    // Sixteen digits or fewer: the three before them are never read.
    sixteen_digits(digits + 3, c);
  }
  const int n = digit_count(c);
  const char* d = digits + 19 - n;
  const int sci_exp = n - 1 + exp10;
  const int abs_sci = sci_exp < 0 ? -sci_exp : sci_exp;
  // Two exponent digits: |sci_exp| <= 16 here.
  const int sci_len = n + (n > 1) + 4;
  const int fixed_len = exp10 >= 0 ? n + exp10 : (n > -exp10 ? n + 1 : 2 - exp10);
  if (fixed_len <= sci_len) {
    if (exp10 >= 0) {
      std::memcpy(at, d, 24);
      std::memset(at + n, '0', size_t(exp10));
      return at + n + exp10;
    }
    const int whole = n + exp10;
    if (whole > 0) {
      std::memcpy(at, d, 24);
      std::memcpy(at + whole + 1, d + whole, 24);
      at[whole] = '.';
      return at + n + 1;
    }
    at[0] = '0';
    at[1] = '.';
    std::memset(at + 2, '0', size_t(-whole));
    std::memcpy(at + 2 - whole, d, size_t(n));
    return at + 2 - exp10;
  }
  *at++ = d[0];
  if (n > 1) {
    *at++ = '.';
    std::memcpy(at, d + 1, 24);
    at += n - 1;
  }
  *at++ = 'e';
  *at++ = sci_exp < 0 ? '-' : '+';
  std::memcpy(at, kPairs + 2 * (abs_sci % 100), 2);
  return at + 2;
}

// Every other value of the exact range (powers of two, where the gap below
// is half the gap above, and values below 2^-9): the readings back scaled
// to at least eight units and the digits dropped one at a time. Kept out
// of line, so the quick path saves no registers for it.
[[gnu::noinline]] char* searched(char* at, uint64_t m, int e2) {
  const uint64_t fraction = m & ((uint64_t(1) << 52) - 1);
  const bool ends_read_back = (m & 1) == 0;  // the halfway points read back too
  const int s = 2 - (e2 - 52);               // |v| = 4m / 2^s, s in [2, 67]
  const int f = (e2 * 78913) >> 18;          // floor(e2 log10 2)
  const int k = 17 - f;                      // |v| 10^k in [10^17, 2 10^18), k <= 21
  const u128 p = kTens[k];
  // |v| and the two halfway points to its neighbours, times 10^k 2^s: whole
  // numbers below 2^125. Below a power of two the neighbour is half as far.
  const u128 mid = u128(4 * m) * p;
  const u128 high = mid + 2 * p;
  const u128 low = mid - p - (fraction == 0 ? 0 : p);
  const u128 below_one = (u128(1) << s) - 1;
  const uint64_t q = uint64_t(mid >> s);
  const u128 q_rest = mid & below_one;
  const uint64_t hq = uint64_t(high >> s), lq = uint64_t(low >> s);
  const bool h_whole = (high & below_one) == 0, l_whole = (low & below_one) == 0;
  // lo..hi: the multiples of 10^-k that read back as v (at least eight).
  uint64_t lo = ends_read_back ? lq + !l_whole : lq + 1;
  uint64_t hi = ends_read_back ? hq : hq - h_whole;
  // Fewest digits: drop one while a multiple of ten is still among them,
  // keeping the last digit dropped from |v| and whether all below it were 0.
  int j = 0;
  uint64_t c = q;
  unsigned dropped = 0;
  bool rest_zero = q_rest == 0;
  for (;;) {
    const uint64_t lo1 = (lo + 9) / 10, hi1 = hi / 10;
    if (lo1 > hi1) break;
    lo = lo1, hi = hi1;
    rest_zero = rest_zero && dropped == 0;
    dropped = unsigned(c % 10);
    c /= 10;
    ++j;
  }
  // Of those, the nearest to |v|, ties to even.
  bool up;
  if (j == 0) {
    const u128 half = u128(1) << (s - 1);
    up = q_rest > half || (q_rest == half && (c & 1));
  } else {
    up = dropped > 5 || (dropped == 5 && (!rest_zero || (c & 1)));
  }
  c += up;
  if (c > hi) c = hi;
  if (c < lo) c = lo;

  return write_decimal(at, c, j - k);
}

}  // namespace

char* shortest_chars(char* at, double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  const int biased = int((bits >> 52) & 0x7ff);
  if (bits >> 63) *at++ = '-';
  if ((bits << 1) == 0) {
    *at = '0';
    return at + 1;
  }
  // 2^-13 <= |v| < 2^53 here; the library takes the rest (tiny, huge, not
  // numbers).
  if (biased < 1023 - 13 || biased > 1023 + 52) return std::to_chars(at, at + 32, std::fabs(v)).ptr;
  const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
  const uint64_t m = fraction | (uint64_t(1) << 52);
  const int e2 = biased - 1023;  // |v| lies in [2^e2, 2^(e2 + 1))
  if (e2 >= kQuickLeast && fraction != 0) {
    const QuickScale& q = kQuickScales[size_t(e2 - kQuickLeast)];
    // |v| 10^k and the halfway points, times 2^64: below 2^125.
    const uint64_t half_low = uint64_t(q.half), half_high = uint64_t(q.half >> 64);
    const u128 mid = u128(2 * m) * half_low + (u128(2 * m * half_high) << 64);
    const u128 high = mid + q.half, low = mid - q.half;
    // The units between the halfway points read back as v.
    const uint64_t lo = uint64_t(low >> 64) + 1, hi = uint64_t(high >> 64);
    // The gap is under ten units: one multiple of ten at most, and with
    // it the fewest digits; else the nearest unit (ties to even), which
    // lies within half a unit and so within the gap.
    const uint64_t tens = (lo + 9) / 10;
    uint64_t c;
    int j = 0;
    if (tens * 10 <= hi) {
      c = tens;
      j = 1;
      while (c % 10 == 0) c /= 10, ++j;
    } else {
      const uint64_t whole = uint64_t(mid >> 64), rest = uint64_t(mid);
      constexpr uint64_t kHalf = uint64_t(1) << 63;
      c = whole + (rest > kHalf || (rest == kHalf && (whole & 1)));
    }
    return write_decimal(at, c, j - q.k);
  }
  return searched(at, m, e2);
}

}  // namespace rt
