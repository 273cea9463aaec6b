/*
 * Parameter and directory records are built side by side in one pass, because each directory entry
 * names its first P line and its P line count. The sections are then joined in the order S, G, D,
 * P, T, with the four section counts in T.
 */
#pragma once
// Builds small IGES files for the tests: entities given as their parameter
// text (without the type), laid out in 80-column records with any line end.

#include <cstdio>
#include <string>
#include <vector>

struct IgesEntitySpec {
  int type;
  std::string params;  // "1,2,3" - the type and the terminator are added
  // Directory sequence number of the 124 entity to apply, 0 for none: the sixth entity is 11.
  int matrix = 0;
  int form = 0;
  int level = 0;
};

inline std::string iges_compose(const std::vector<IgesEntitySpec>& entities, const std::string& eol = "\r\n",
                                const std::string& global = "1H,,1H;,4Htest;") {
  auto seq = [](char c, int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%c%07d", c, n);
    return std::string(b);
  };
  // Right-justified; v must print in at most eight characters, since the blank count is unsigned.
  auto field = [](int v) {
    std::string s = std::to_string(v);
    return std::string(8 - s.size(), ' ') + s;
  };
  auto pad = [](std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
  };
  std::vector<std::string> lines;
  lines.push_back(pad("test file", 72) + seq('S', 1));
  int g = 0;
  for (size_t i = 0; i < global.size(); i += 72) lines.push_back(pad(global.substr(i, 72), 72) + seq('G', ++g));
  std::vector<std::string> dir, par;
  for (size_t k = 0; k < entities.size(); ++k) {
    const IgesEntitySpec& e = entities[k];
    const int de = int(2 * k + 1);
    // The comma and semicolon are fixed here, even when `global` declares other delimiters.
    std::string text = std::to_string(e.type) + "," + e.params + ";";
    const int first = int(par.size()) + 1;
    // Text is cut every 64 columns, even inside a number: 130 characters give three P lines.
    for (size_t i = 0; i < text.size(); i += 64) par.push_back(pad(text.substr(i, 64), 64) + field(de) + seq('P', int(par.size()) + 1));
    const int count = int(par.size()) - first + 1;
    dir.push_back(field(e.type) + field(first) + field(0) + field(0) + field(e.level) + field(0) + field(e.matrix) +
                  field(0) + "00000000" + seq('D', int(dir.size()) + 1));
    dir.push_back(field(e.type) + field(0) + field(0) + field(count) + field(e.form) + field(0) + field(0) +
                  field(0) + field(int(k + 1)) + seq('D', int(dir.size()) + 1));
  }
  for (auto& l : dir) lines.push_back(l);
  for (auto& l : par) lines.push_back(l);
  lines.push_back(pad(seq('S', 1) + seq('G', g) + seq('D', int(dir.size())) + seq('P', int(par.size())), 72) + seq('T', 1));
  std::string out;
  for (auto& l : lines) out += l + eol;
  return out;
}
