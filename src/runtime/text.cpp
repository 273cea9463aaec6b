#include "runtime/text.h"

#include <QList>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "runtime/errors.h"

namespace rt {

namespace {
// Code points of bytes 0x80..0x9F in code page 1252; 0 where the page has none.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t decode_byte(unsigned char b) {
  if (b >= 0x80 && b < 0xA0) {
    char16_t c = kHigh[b - 0x80];
    return c ? c : char16_t(b);
  }
  return char16_t(b);
}

char encode_unit(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
  // The five bytes the page leaves undefined decode to the control character
  // of the same number and must come back as that byte.
  if (c < 0xA0 && !kHigh[c - 0x80]) return char(c);
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] && kHigh[i] == c) return char(0x80 + i);
  }
  return '?';
}
}  // namespace

QString to_qstring(std::string_view s) {
  QString out;
  out.reserve(qsizetype(s.size()));
  for (unsigned char b : s) out.append(QChar(decode_byte(b)));
  return out;
}

Bytes from_qstring(const QString& s) {
  Bytes out;
  out.reserve(size_t(s.size()));
  for (char32_t c : s.toUcs4()) out.push_back(encode_unit(c));
  return out;
}

Bytes from_utf8(std::string_view utf8) {
  return from_qstring(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

std::string to_utf8(std::string_view cp1252) { return to_qstring(cp1252).toUtf8().toStdString(); }

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool digit_char(char c) { return c >= '0' && c <= '9'; }

// The common number in one pass, without copying: an optional sign, digits
// with an optional point, an optional exponent, blanks only before and after
// it. A number of at most 15 significant digits whose power of ten lies
// within 10^22 either way is one exact product or quotient of two exact
// doubles, correctly rounded as from_chars rounds. False (v untouched) for
// anything else, which the general reader takes.
bool plain_number(std::string_view text, double& v) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && blank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t mantissa = 0;
  int significant = 0, fraction = 0;
  bool digits = false, point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (digit_char(c)) {
      if (mantissa != 0 || c != '0') ++significant;
      if (significant > 15) return false;
      mantissa = mantissa * 10 + uint64_t(c - '0');
      fraction += point;
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  int exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    size_t j = i + 1;
    bool exp_negative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) exp_negative = text[j++] == '-';
    if (!(j < n && digit_char(text[j]))) return false;
    for (; j < n && digit_char(text[j]); ++j) {
      exponent = exponent * 10 + (text[j] - '0');
      if (exponent > 1000) return false;
    }
    if (exp_negative) exponent = -exponent;
    i = j;
  }
  // What follows the number must not continue it past blanks.
  size_t k = i;
  while (k < n && blank(text[k])) ++k;
  if (k > i && k < n) {
    const char c = text[k];
    if (digit_char(c) || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E' || c == 'd' || c == 'D')
      return false;
  }
  if (i < n && text[i] == '.') return false;  // a second point
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const int power = exponent - fraction;
  double r = 0;
  if (mantissa == 0) {
    r = 0;
  } else if (power >= 0 && power <= 22) {
    r = double(mantissa) * kPowers[power];
  } else if (power < 0 && power >= -22) {
    r = double(mantissa) / kPowers[-power];
  } else {
    return false;
  }
  v = negative ? -r : r;
  return true;
}

}  // namespace

double read_number(std::string_view text) {
  if (double v = 0; plain_number(text, v)) return v;
  // Blanks, tabs and line feeds are skipped anywhere in the number. The
  // number is gathered on the stack: readers call this once per field of
  // files of 10^5 lines.
  char small[64];
  std::string large;
  char* num = small;
  if (text.size() + 2 > sizeof small) {
    large.resize(text.size() + 2);
    num = large.data();
  }
  size_t n = 0;
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  };
  auto digit = [&] {
    skip();
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
  };
  skip();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) num[n++] = text[i++];
  bool digits = false;
  while (digit()) {
    num[n++] = text[i++];
    digits = true;
  }
  skip();
  if (i < text.size() && text[i] == '.') {
    num[n++] = text[i++];
    while (digit()) {
      num[n++] = text[i++];
      digits = true;
    }
  }
  if (!digits) return 0.0;
  skip();
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    size_t j = i + 1;
    const size_t mantissa = n;
    num[n++] = 'e';
    auto skip_j = [&] {
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\n' || text[j] == '\r')) ++j;
    };
    skip_j();
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) num[n++] = text[j++];
    bool exp_digits = false;
    for (skip_j(); j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])); skip_j()) {
      num[n++] = text[j++];
      exp_digits = true;
    }
    if (!exp_digits) n = mantissa;
  }
  num[n] = '\0';
  // from_chars rounds as strtod does; an out-of-range result goes through
  // strtod in the "C" locale, which unlike from_chars tells an overflow (an
  // infinite result) from an underflow, which reads as 0 or a subnormal.
  double v = 0;
  const char* first = num[0] == '+' ? num + 1 : num;
  const auto r = std::from_chars(first, num + n, v);
  if (r.ec == std::errc() && r.ptr == num + n) return v;
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  errno = 0;
  v = strtod_l(num, nullptr, c_locale);
  if (errno == ERANGE && std::isinf(v)) raise(kOverflow, "number out of range");
  return v;
}

int32_t round_half_even_checked(double value) {
  finite(value);
  double r = std::nearbyint(value);  // the default rounding mode is to nearest, ties to even
  if (r < double(std::numeric_limits<int32_t>::min()) || r > double(std::numeric_limits<int32_t>::max()))
    raise(kOverflow);
  return int32_t(r);
}

int16_t round_half_even16(double value) {
  int32_t r = round_half_even(value);
  if (r < -32768 || r > 32767) raise(kOverflow);
  return int16_t(r);
}

namespace {
// Decimal digits of |value| rounded half away from zero to `decimals` places,
// starting from the shortest digits that give the double back, so that 2.5
// and 250.75 round the way they read.
std::pair<std::string, std::string> rounded_digits(double value, int decimals) {
  // Room for the longest fixed form of a double (309 whole digits, or 324
  // decimals of the smallest subnormal).
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
  std::string s = ec == std::errc() ? std::string(buf, end) : std::string("0");
  std::string ip = s, fp;
  if (auto dot = s.find('.'); dot != std::string::npos) {
    ip = s.substr(0, dot);
    fp = s.substr(dot + 1);
  }
  bool up = int(fp.size()) > decimals && fp[size_t(decimals)] >= '5';
  fp.resize(size_t(decimals), '0');
  if (up) {
    std::string all = ip + fp;
    int k = int(all.size()) - 1;
    while (k >= 0) {
      if (all[size_t(k)] == '9') {
        all[size_t(k)] = '0';
        --k;
      } else {
        ++all[size_t(k)];
        break;
      }
    }
    if (k < 0) all.insert(all.begin(), '1');
    ip = all.substr(0, all.size() - size_t(decimals));
    fp = all.substr(all.size() - size_t(decimals));
  }
  size_t nz = ip.find_first_not_of('0');
  ip = nz == std::string::npos ? "" : ip.substr(nz);
  return {ip, fp};
}
}  // namespace

Bytes format_mask(double value, std::string_view mask) {
  finite(value);
  auto is_ph = [](char c) { return c == '#' || c == '0' || c == '.'; };
  size_t first = 0;
  while (first < mask.size() && !is_ph(mask[first])) ++first;
  if (first == mask.size()) return Bytes(mask);
  size_t last = mask.size();
  while (last > first && !is_ph(mask[last - 1])) --last;
  std::string_view prefix = mask.substr(0, first), body = mask.substr(first, last - first),
                   suffix = mask.substr(last);
  size_t dot = body.find('.');
  std::string_view int_part = body.substr(0, dot);
  std::string_view frac_part = dot == std::string_view::npos ? std::string_view{} : body.substr(dot + 1);
  int min_int = 0;
  for (char c : int_part) min_int += c == '0';
  int decimals = 0, min_frac = 0;
  for (char c : frac_part) {
    if (c == '#' || c == '0') ++decimals;
  }
  // "0" places after the point always give a digit: they are the leading ones.
  for (char c : frac_part) {
    if (c == '0') ++min_frac;
    else if (c == '#') break;
  }
  auto [ip, fp] = rounded_digits(value, decimals);
  while (int(ip.size()) < min_int) ip.insert(ip.begin(), '0');
  while (int(fp.size()) > min_frac && fp.back() == '0') fp.pop_back();
  bool zero = ip.find_first_not_of('0') == std::string::npos && fp.find_first_not_of('0') == std::string::npos;
  Bytes out(prefix);
  if (value < 0 && !zero) out.push_back('-');
  out += ip;
  if (dot != std::string_view::npos && (!fp.empty() || frac_part.empty())) {
    if (!fp.empty()) out += "." + fp;
  } else if (dot != std::string_view::npos && fp.empty() && min_frac == 0 && decimals > 0) {
    // "#.##" on a whole number keeps the point, as the run time's Format does.
    out += ".";
  }
  out += suffix;
  return out;
}

void append_number_digits(Bytes& out, double value) {
  finite(value);
  // to_chars, unlike printf, ignores the C locale that QApplication sets from
  // the environment, so a decimal-comma desktop still writes a point.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  const std::string_view digits(buf, size_t((ec == std::errc() ? end : buf) - buf));
  out += digits == "-0" ? std::string_view("0") : digits;
}

Bytes print_number(double value) {
  Bytes digits;
  append_number_digits(digits, value);
  Bytes out;
  if (digits[0] != '-') out.push_back(' ');
  out += digits;
  out.push_back(' ');
  return out;
}

Bytes round_trip_number(double value) {
  finite(value);
  char buf[64];
  std::string digits;
  // 15 digits give the shortest form of every value that has one of 15 or
  // fewer; 17 always read back.
  for (int precision = 15; precision <= 17; ++precision) {
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    digits.assign(buf, ec == std::errc() ? end : buf);
    double back = 0.0;
    auto [stop, err] = std::from_chars(digits.data(), digits.data() + digits.size(), back);
    if (err == std::errc() && stop == digits.data() + digits.size() && back == value) break;
  }
  if (digits == "-0") digits = "0";
  return digits;
}

namespace {
unsigned char upper_byte(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 16;
  if (c == 0xFF) return 0x9F;
  return c;
}
unsigned char lower_byte(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;
  if (c == 0x9F) return 0xFF;
  return c;
}
}  // namespace

Bytes upper(std::string_view s) {
  Bytes out(s);
  for (auto& c : out) c = char(upper_byte(static_cast<unsigned char>(c)));
  return out;
}

Bytes lower(std::string_view s) {
  Bytes out(s);
  for (auto& c : out) c = char(lower_byte(static_cast<unsigned char>(c)));
  return out;
}

Bytes ltrim(std::string_view s) {
  size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? Bytes() : Bytes(s.substr(i));
}

Bytes rtrim(std::string_view s) {
  size_t i = s.find_last_not_of(' ');
  return i == std::string_view::npos ? Bytes() : Bytes(s.substr(0, i + 1));
}

Bytes trim(std::string_view s) { return ltrim(rtrim(s)); }

Bytes decimal_points(Bytes text) {
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}

}  // namespace rt
