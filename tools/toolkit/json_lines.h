#pragma once
// The test tools' output: one JSON object per line on stdout. Numbers keep
// every digit (%.17g, -0 as 0, non-finite as null); texts are the program's
// Windows-1252 bytes written as UTF-8 with JSON escapes.
//
//   toolkit::Line("point").text("name", "P1").point("xyz", {1, 2, 3}).print();
//   // {"kind":"point","name":"P1","xyz":[1,2,3]}

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace toolkit {

std::string json_number(double v);
// `bytes` in the program's encoding (Windows-1252).
std::string json_text(std::string_view bytes);
std::string json_point(const std::array<double, 3>& p);
// A JSON array of already written values.
std::string json_array(const std::vector<std::string>& values);
// A JSON object of keys and already written values, in their order.
std::string json_object(const std::vector<std::pair<std::string, std::string>>& fields);

// One object, its fields in the order they are added, "kind" first.
class Line {
 public:
  explicit Line(std::string_view kind);
  Line& text(std::string_view key, std::string_view bytes);
  Line& number(std::string_view key, double v);
  Line& integer(std::string_view key, long long v);
  Line& boolean(std::string_view key, bool v);
  Line& point(std::string_view key, const std::array<double, 3>& p);
  // A value already written as JSON (an array, an object).
  Line& raw(std::string_view key, std::string_view json);
  std::string str() const { return out_ + "}"; }
  // Writes the line and its end to stdout.
  void print() const;

 private:
  Line& key(std::string_view k);
  std::string out_;
};

// One line of `kind` per line of `content` (its text under `key`), for lines
// ended by CR LF or LF; a last line without an end counts.
void print_text_lines(std::string_view kind, std::string_view key, std::string_view content);

}  // namespace toolkit
