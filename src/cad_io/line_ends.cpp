/*
 * Tests a text file for bare LF line ends and copies it line by line with CR LF.
 */
#include "cad_io/line_ends.h"

#include <cstdio>

#include "cad_io/lines.h"

namespace cad_io {

bool lf_line_ends(const std::filesystem::path& file) {
  std::FILE* f = std::fopen(file.string().c_str(), "rb");
  if (!f) return false;
  int prev = 0, c;
  bool lf = false;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n') {
      // The first LF settles it; prev starts at 0, so a file that opens with LF counts as LF.
      lf = prev != '\r';
      break;
    }
    prev = c;
  }
  std::fclose(f);
  return lf;
}

bool copy_with_crlf(const std::filesystem::path& from, const std::filesystem::path& to) {
  LineReader in(from);
  if (!in.ok()) return false;
  std::FILE* out = std::fopen(to.string().c_str(), "wb");
  if (!out) return false;
  std::string buffer;
  std::string_view line;
  while (in.next(line)) {
    // LineReader also ends a line at a lone CR, so that too comes out as CR LF.
    buffer.append(line);
    buffer += "\r\n";
    if (buffer.size() > (size_t(1) << 20)) {
      std::fwrite(buffer.data(), 1, buffer.size(), out);
      buffer.clear();
    }
  }
  const bool ok = std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
  return std::fclose(out) == 0 && ok;
}

}  // namespace cad_io
