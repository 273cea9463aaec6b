#pragma once
// Line-end repair: a text file whose lines end in LF alone is copied with
// CR LF ends, every character kept (leading blanks, a last line without a
// line end, lines of any length). The input file is never changed.

#include <filesystem>
#include <string>

namespace cad_io {

// True when the first line end of the file is an LF not preceded by CR.
bool lf_line_ends(const std::filesystem::path& file);
// Copies `from` to `to` with every line ended by CR LF; false when either
// file cannot be opened.
bool copy_with_crlf(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace cad_io
