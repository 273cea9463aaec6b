#pragma once
// Text inside the program: std::string holding Windows-1252 bytes, one byte a
// character, as the files hold them. QString appears only where text meets Qt.

#include <QList>
#include <QString>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

using Bytes = std::string;

// Windows-1252 <-> Unicode. Characters that code page 1252 cannot hold become
// "?" (the program never writes them to its files).
QString to_qstring(std::string_view cp1252);
Bytes from_qstring(const QString& s);
// The same from and to UTF-8 source literals.
Bytes from_utf8(std::string_view utf8);
std::string to_utf8(std::string_view cp1252);

// The leading number of a text: blanks before and inside it skipped, "." the
// only decimal separator, an optional exponent, reading stops at the first
// character that cannot continue the number; 0 when there is none.
double read_number(std::string_view text);
// The text with every "," turned into ".", for number texts written with a
// decimal comma.
Bytes decimal_points(Bytes text);

// Nearest whole number, halves to the even neighbour. Values outside the
// 32-bit range raise overflow (6).
int32_t round_half_even_checked(double value);
inline int32_t round_half_even(double value) {
  // Well inside the range, adding 1.5 * 2^52 leaves no fraction bits, so the
  // sum is rounded to the nearest whole number, halves to even, as the
  // rounding mode always is: the same as the checked way, without a call
  // (records are read as whole numbers millions of times).
  constexpr double kShift = 6755399441055744.0;
  if (std::fabs(value) < 2147483647.0) return int32_t((value + kShift) - kShift);
  return round_half_even_checked(value);
}
// The same into 16 bits, overflow (6) outside -32768..32767.
int16_t round_half_even16(double value);

// A number through a mask of "#", "0", one "." and literal characters, halves
// away from zero, always "." as the decimal separator.
Bytes format_mask(double value, std::string_view mask);

// The platform's plain number form of a real: a blank for a non-negative sign,
// the shortest digits that give the value back, no trailing zeros, and one
// blank after (the form a BASIC "Print" gives a number).
Bytes print_number(double value);
// Appends the digits of print_number(value) without its blanks.
void append_number_digits(Bytes& out, double value);

// A real for the program's own number files (curve text blocks, point
// lists): the fewest significant digits, 15 to 17, that read back as the
// same double, in the style of print_number without its blanks ("." as the
// point, an exponent only for very large or small values).
Bytes round_trip_number(double value);

// Upper case of the ASCII letters and the Windows-1252 accented letters.
Bytes upper(std::string_view s);
Bytes lower(std::string_view s);
Bytes trim(std::string_view s);
Bytes ltrim(std::string_view s);
Bytes rtrim(std::string_view s);

}  // namespace rt
