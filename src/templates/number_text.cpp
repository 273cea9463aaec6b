#include "templates/number_text.h"

#include <charconv>

namespace templates {

std::optional<double> number_of_text(std::string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && text[a] == ' ') ++a;
  while (b > a && text[b - 1] == ' ') --b;
  std::string_view t = text.substr(a, b - a);
  if (t.empty()) return std::nullopt;
  size_t i = 0;
  if (t[i] == '+' || t[i] == '-') ++i;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    const size_t first = j;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
    if (j == first) return std::nullopt;
    i = j;
  }
  if (i != t.size()) return std::nullopt;
  // from_chars takes no leading "+" and is free of the locale.
  std::string_view body = t[0] == '+' ? t.substr(1) : t;
  double v = 0;
  const auto r = std::from_chars(body.data(), body.data() + body.size(), v);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return std::nullopt;
  return v;
}

rt::Bytes signed_text(std::string_view text, int sign_mode) {
  rt::Bytes s(text);
  if (sign_mode == 1) {
    if (!s.empty() && s[0] == '-') s[0] = ' ';
  } else if (sign_mode == 2 && number_of_text(s)) {
    if (!s.empty() && s[0] == '-') s[0] = ' ';
    else s.insert(0, 1, '-');
  }
  return s;
}

}  // namespace templates
