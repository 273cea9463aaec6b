#pragma once
// The fuzzed .xlsx files of the comment writer: an input that starts with
// "PK" is the file itself; any other input is a list of parts, each opened
// by a line "== NAME", packed into a stored container so that mutations
// reach the parts' markup. Shared by the fuzz target and the replay test.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

inline void put16(std::string& s, uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
inline void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

inline std::string stored_container(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string out, directory;
  for (const auto& [name, text] : parts) {
    const uint32_t offset = uint32_t(out.size());
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
    put32(out, 0x04034b50);
    for (uint32_t v : {20u, 0u, 0u, 0u, 0u}) put16(out, v);
    put32(out, crc);
    put32(out, uint32_t(text.size()));
    put32(out, uint32_t(text.size()));
    put16(out, uint32_t(name.size()));
    put16(out, 0);
    out += name + text;
    put32(directory, 0x02014b50);
    for (uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u}) put16(directory, v);
    put32(directory, crc);
    put32(directory, uint32_t(text.size()));
    put32(directory, uint32_t(text.size()));
    put16(directory, uint32_t(name.size()));
    for (uint32_t v : {0u, 0u, 0u, 0u}) put16(directory, v);
    put32(directory, 0);
    put32(directory, offset);
    directory += name;
  }
  const uint32_t at = uint32_t(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, uint32_t(parts.size()));
  put16(out, uint32_t(parts.size()));
  put32(out, uint32_t(directory.size()));
  put32(out, at);
  put16(out, 0);
  return out;
}

inline std::vector<std::pair<std::string, std::string>> parts_of(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> parts;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.rfind("== ", 0) == 0) parts.emplace_back(line.substr(3), std::string());
    else if (!parts.empty()) parts.back().second += line + "\n";
    at = end + 1;
  }
  return parts;
}

inline std::string xlsx_file(const std::string& input) {
  return input.rfind("PK", 0) == 0 ? input : stored_container(parts_of(input));
}

}  // namespace fuzz
