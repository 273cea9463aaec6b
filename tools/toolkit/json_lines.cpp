/*
 * Builds JSON by joining strings, without a document tree. The free functions each return one
 * finished value; Line appends such values to a single growing string through its private key(),
 * which writes the comma, the escaped name and the colon. Each adder returns the Line itself, so
 * calls chain until print().
 */
#include "toolkit/json_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "runtime/text.h"

namespace toolkit {

std::string json_number(double v) {
  if (!std::isfinite(v)) return "null";
  // The digits of printf's %.17g, without the formatted-output machinery:
  // a tool prints tens of thousands of them.
  char b[32];
  // -0.0 compares equal to 0, so the choice drops its sign. Seventeen digits let a double be read
  // back unchanged, which is why 0.1 comes out as 0.10000000000000001.
  const auto end = std::to_chars(b, b + sizeof b, v == 0 ? 0.0 : v, std::chars_format::general, 17).ptr;
  return std::string(b, end);
}

std::string json_text(std::string_view bytes) {
  std::string o = "\"";
  // Plain ASCII, every key and most values, is its own UTF-8.
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80; });
  // Held in a named string because the loop below walks a view into it.
  const std::string converted = ascii ? std::string() : rt::to_utf8(bytes);
  // Unsigned, so that bytes from 0x80 up do not come out negative and pass for control characters.
  for (unsigned char c : ascii ? bytes : std::string_view(converted)) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += char(c);
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      o += b;
    } else {
      o += char(c);
    }
  }
  return o + "\"";
}

std::string json_point(const std::array<double, 3>& p) {
  return "[" + json_number(p[0]) + "," + json_number(p[1]) + "," + json_number(p[2]) + "]";
}

std::string json_array(const std::vector<std::string>& values) {
  std::string o = "[";
  for (size_t i = 0; i < values.size(); ++i) o += (i ? "," : "") + values[i];
  return o + "]";
}

std::string json_object(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string o = "{";
  for (size_t i = 0; i < fields.size(); ++i) o += (i ? "," : "") + json_text(fields[i].first) + ":" + fields[i].second;
  return o + "}";
}

// The object stays open here: str() closes it on a copy, so fields can still be added after a
// print.
Line::Line(std::string_view kind) : out_("{\"kind\":" + json_text(kind)) {}

Line& Line::key(std::string_view k) {
  out_ += ",";
  out_ += json_text(k);
  out_ += ":";
  return *this;
}

Line& Line::text(std::string_view k, std::string_view bytes) {
  key(k).out_ += json_text(bytes);
  return *this;
}
Line& Line::number(std::string_view k, double v) {
  key(k).out_ += json_number(v);
  return *this;
}
Line& Line::integer(std::string_view k, long long v) {
  key(k).out_ += std::to_string(v);
  return *this;
}
Line& Line::boolean(std::string_view k, bool v) {
  key(k).out_ += v ? "true" : "false";
  return *this;
}
Line& Line::point(std::string_view k, const std::array<double, 3>& p) {
  key(k).out_ += json_point(p);
  return *this;
}
Line& Line::raw(std::string_view k, std::string_view json) {
  key(k).out_ += json;
  return *this;
}

void Line::print() const { std::puts(str().c_str()); }

void print_text_lines(std::string_view kind, std::string_view key, std::string_view content) {
  size_t start = 0;
  // "a\n\nb\n" gives three lines, the second with empty text; the final end starts no fourth.
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Line(kind).text(key, line).print();
    start = end + 1;
  }
}

}  // namespace toolkit
