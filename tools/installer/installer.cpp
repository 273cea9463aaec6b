// The data-driven part of the installation: data/manifest.txt names every
// file of K_T_R\data that is made from a readable source, and how.

#include "installer/installer.h"

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "installer/pictures.h"
#include "platform/drive.h"
#include "platform/settings_store.h"
#include "runtime/record.h"

namespace installer {
namespace fs = std::filesystem;

namespace {

// Turns the readable sources into the exact bytes of the installed files and writes them.
// read_manifest checks each line of the manifest and yields one entry for it; make_installation
// passes each entry to the builder for its kind, which returns the complete file as a byte string.
// The computed matrices and pictures join the same list, and write_file runs only once that list
// is complete. Every fault ends in a std::runtime_error, and those found in a source carry its
// name and line number.
constexpr const char* kManifest = "manifest.txt";

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// The lines of a text file without their line ends (LF or CRLF).
std::vector<std::string> read_lines(const fs::path& path) {
  // Binary mode keeps a CR in the data on every platform, so the test below handles both line ends
  // alike.
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The moved-from string may be used again because getline empties it before reading the next
    // line.
    lines.push_back(std::move(line));
  }
  return lines;
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close, so this one check covers a failed open, a short write and an error while
  // flushing the last buffer.
  if (!out) fail("cannot write " + path.string());
}

// Blanks before the "#" are allowed. Text files don't pass through this test, so their blank lines
// and "#" lines reach the output.
bool is_comment_or_blank(const std::string& line) {
  const auto first = line.find_first_not_of(" \t");
  return first == std::string::npos || line[first] == '#';
}

int parse_number(const std::string& text, const std::string& where, const std::string& what) {
  // Digits only, so signs and blanks are refused. Nine digits at most keep the value at or below
  // 999,999,999, which fits an int, so stoi cannot throw.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
    fail(where + ": " + what + " \"" + text + "\" is not a whole number");
  return std::stoi(text);
}

struct TextLine {
  int number;
  std::string text;  // UTF-8
  // Line in the source file, kept because the length and character checks run after reading and
  // must still name the place.
  int line;
};

// Lines "number<TAB>text"; blank lines and lines starting with "#" are notes.
// The text is everything after the first tab, blanks included.
std::vector<TextLine> read_text_lines(const fs::path& tsv, const std::string& shown_name) {
  std::vector<TextLine> result;
  std::set<int> seen;
  const auto lines = read_lines(tsv);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (is_comment_or_blank(line)) continue;
    const std::string where = shown_name + ":" + std::to_string(i + 1);
    const auto tab = line.find('\t');
    if (tab == std::string::npos) fail(where + ": expected a number, a tab and the text");
    const int number = parse_number(line.substr(0, tab), where, "text number");
    if (number < 1) fail(where + ": text numbers start at 1");
    // Numbers may come in any order and leave gaps, but a repeat is refused: two texts would claim
    // the same record.
    if (!seen.insert(number).second) fail(where + ": text " + std::to_string(number) + " appears twice");
    result.push_back({number, line.substr(tab + 1), static_cast<int>(i + 1)});
  }
  return result;
}

// Record n of the table starts at byte (n - 1) * length; records that the
// source does not name hold only the terminator (if any) and blanks.
std::string record_table_bytes(const ManifestEntry& e, const fs::path& data_dir) {
  const std::string src_name = e.source.generic_string();
  const auto lines = read_text_lines(data_dir / e.source, src_name);
  int records = 0;
  // The highest number, not the count of texts, sets the file's size: texts 1 and 5 alone give
  // five records. A source without texts gives an empty file.
  for (const auto& l : lines) records = std::max(records, l.number);
  // The end mark takes one byte of the field, so width 10 leaves room for 9 characters with a mark
  // and 10 without.
  const int room = e.width - (e.terminator ? 1 : 0);
  std::string blank(static_cast<size_t>(e.record_length), ' ');
  // An unnamed record carries the mark at the field's first byte, so it reads as an empty text.
  if (e.terminator) blank[static_cast<size_t>(e.position - 1)] = e.terminator;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(records) * e.record_length);
  for (int n = 0; n < records; ++n) bytes += blank;
  for (const auto& l : lines) {
    const std::string where = src_name + ":" + std::to_string(l.line);
    const std::string text = to_cp1252(l.text, where);
    // Measured after conversion, when each character is one byte; an accented letter that takes
    // two bytes in UTF-8 counts once.
    if (static_cast<int>(text.size()) > room)
      fail(where + ": text " + std::to_string(l.number) + " has " + std::to_string(text.size()) +
           " characters; a record of " + e.output + " holds " + std::to_string(room));
    if (e.terminator && text.find(e.terminator) != std::string::npos)
      fail(where + ": text " + std::to_string(l.number) + " contains \"" + std::string(1, e.terminator) +
           "\", which ends a text of " + e.output);
    // Both the text number and the position count from 1. With length 80 and position 5, text 3
    // starts at 2 * 80 + 5 - 1 = byte 164.
    const size_t at = static_cast<size_t>(l.number - 1) * e.record_length + e.position - 1;
    // Replaces as many bytes as it inserts, so the later records keep their offsets and the blanks
    // after the text stay.
    bytes.replace(at, text.size(), text);
    // The text has overwritten the mark set in the blank record, unless it is empty, so the mark
    // is written again behind it. The room check keeps this byte inside the field.
    if (e.terminator) bytes[at + text.size()] = e.terminator;
  }
  return bytes;
}

// UTF-8 lines ended by LF become Windows-1252 lines ended by CR LF.
std::string text_file_bytes(const ManifestEntry& e, const fs::path& data_dir) {
  const std::string src_name = e.source.generic_string();
  const auto lines = read_lines(data_dir / e.source);
  std::string bytes;
  for (size_t i = 0; i < lines.size(); ++i)
    bytes += to_cp1252(lines[i], src_name + ":" + std::to_string(i + 1)) + "\r\n";
  return bytes;
}

// Whole numbers, one a line (notes and blank lines skipped), become
// consecutive 2-byte little-endian records.
std::string int16_file_bytes(const ManifestEntry& e, const fs::path& data_dir) {
  const std::string src_name = e.source.generic_string();
  const auto lines = read_lines(data_dir / e.source);
  std::string bytes;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (is_comment_or_blank(lines[i])) continue;
    const std::string where = src_name + ":" + std::to_string(i + 1);
    size_t used = 0;
    long v = 0;
    try {
      v = std::stol(lines[i], &used);
    } catch (const std::exception&) {
      fail(where + ": not a whole number");
    }
    // stol stops at the first character it cannot use, and only blanks may follow: "12 x" gives
    // used = 2, then the x is found and refused. A note behind a number is refused too.
    if (lines[i].find_first_not_of(" \t", used) != std::string::npos) fail(where + ": not a whole number");
    if (v < -32768 || v > 32767) fail(where + ": outside the 2-byte range");
    bytes += rt::pack(static_cast<std::int16_t>(v));
  }
  return bytes;
}

std::string matrices_bytes() {
  const std::vector<float> values = fitting_matrix_records();
  std::string bytes;
  // Four bytes a value: 52,200 values make 208,800 bytes.
  bytes.reserve(values.size() * 4);
  for (float v : values) bytes += rt::pack(v);
  return bytes;
}

// One option of a manifest line: name=value.
void apply_option(ManifestEntry& e, const std::string& option, const std::string& where) {
  // Splits at the first "=", so "end==" makes the equals sign itself the end mark. An option given
  // twice keeps its last value.
  const auto eq = option.find('=');
  if (eq == std::string::npos) fail(where + ": expected name=value, found \"" + option + "\"");
  const std::string name = option.substr(0, eq), value = option.substr(eq + 1);
  if (name == "length") {
    e.record_length = parse_number(value, where, "record length");
  } else if (name == "at") {
    e.position = parse_number(value, where, "position");
  } else if (name == "width") {
    e.width = parse_number(value, where, "width");
  } else if (name == "end") {
    // One byte is meant: a character outside ASCII takes several in UTF-8 and is refused. A blank
    // cannot be given, as options are split at white space.
    if (value.size() != 1) fail(where + ": the end mark must be one character");
    e.terminator = value[0];
  } else {
    fail(where + ": unknown option \"" + name + "\"");
  }
}

}  // namespace

std::vector<ManifestEntry> read_manifest(const fs::path& data_dir) {
  std::vector<ManifestEntry> entries;
  const auto lines = read_lines(data_dir / kManifest);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (is_comment_or_blank(lines[i])) continue;
    const std::string where = std::string(kManifest) + ":" + std::to_string(i + 1);
    std::istringstream words(lines[i]);
    std::string kind, option;
    ManifestEntry e;
    e.line = static_cast<int>(i + 1);
    std::string source;
    // Fields are separated by white space, so neither the output name nor the source path can
    // contain a blank.
    if (!(words >> e.output >> kind >> source)) fail(where + ": expected output name, kind and source");
    e.source = source;
    if (kind == "records") {
      e.kind = ManifestEntry::Kind::Records;
    } else if (kind == "text") {
      e.kind = ManifestEntry::Kind::Text;
    } else if (kind == "int16") {
      e.kind = ManifestEntry::Kind::Int16;
    } else {
      fail(where + ": unknown kind \"" + kind + "\" (records, text or int16)");
    }
    while (words >> option) apply_option(e, option, where);
    // Only record tables use the layout numbers. record_table_bytes relies on these checks for its
    // offsets and does not repeat them.
    if (e.kind == ManifestEntry::Kind::Records) {
      if (e.record_length < 1) fail(where + ": a record table needs length=N");
      if (e.position < 1 || e.position > e.record_length) fail(where + ": position outside the record");
      // Length 80 and position 11 give width 70, the bytes 11 to 80.
      if (e.width == 0) e.width = e.record_length - e.position + 1;
      if (e.position - 1 + e.width > e.record_length) fail(where + ": the text field passes the record's end");
      if (e.terminator && e.width < 1) fail(where + ": no room for the end mark");
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::map<int, std::string> read_text_table(const fs::path& tsv) {
  std::map<int, std::string> table;
  // Moving the texts out is fine because the list is a temporary that lives until the loop ends.
  // Duplicates were refused while reading, so emplace drops nothing.
  for (auto& l : read_text_lines(tsv, tsv.filename().string())) table.emplace(l.number, std::move(l.text));
  return table;
}

void make_installation(const fs::path& drive_c, const fs::path& data_dir) {
  const fs::path root = drive_c / "K_T_R";
  const fs::path data = root / "data";
  std::error_code ec;
  for (const fs::path& dir : {data, root / "temp"}) {
    // Creates missing parents and accepts a folder that already exists. The error code form lets a
    // failure be reported through fail like the others.
    fs::create_directories(dir, ec);
    if (ec) fail("cannot create " + dir.string() + ": " + ec.message());
  }
  // Every file is built in memory first, so a fault in any source leaves no
  // half-written table behind.
  std::vector<std::pair<std::string, std::string>> files;
  for (const ManifestEntry& e : read_manifest(data_dir)) {
    switch (e.kind) {
      case ManifestEntry::Kind::Records: files.emplace_back(e.output, record_table_bytes(e, data_dir)); break;
      case ManifestEntry::Kind::Text: files.emplace_back(e.output, text_file_bytes(e, data_dir)); break;
      case ManifestEntry::Kind::Int16: files.emplace_back(e.output, int16_file_bytes(e, data_dir)); break;
    }
  }
  // The computed files follow the manifest's, so on an equal name the computed one is written last
  // and stays.
  files.emplace_back("matrices.dat", matrices_bytes());
  for (auto& [name, bytes] : picture_files()) files.emplace_back(name, bytes);
  for (const auto& [name, bytes] : files) write_file(data / name, bytes);
}

fs::path lay_out_fresh_drive(const fs::path& folder) {
  const fs::path root = folder / "drive_c";
  // Built before drive c: is redirected, so a fault in the sources throws while the current
  // mapping and settings folder are still in force.
  make_installation(root);
  platform::set_drive_c_root(root);
  platform::install_path_mapping();
  platform::set_settings_folder(folder / "settings");
  return root;
}

}  // namespace installer
