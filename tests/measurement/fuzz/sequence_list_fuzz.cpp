// libFuzzer target: sequence-list files. A file read without a refusal
// writes back to a text that reads to the same rows and groups.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "measurement/list_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const measurement::SequenceWords words{"Video sequence list", "Start, end, film and name", "Lista"};
  const measurement::SequenceFile f = measurement::read_sequence_file(in, words);
  if (f.error_text != 0) {
    if (!f.rows.empty() || f.error_line < 1) abort();
    return 0;
  }
  if (f.groups.size() > size_t(measurement::kMaxCombinedGroups)) abort();
  // Members go back behind their rows in the order they were read.
  std::vector<std::vector<measurement::SequenceCells>> members(f.rows.size());
  size_t g = 0;
  for (size_t i = 0; i < f.rows.size(); ++i)
    if (f.rows[i][0].find(words.marker) != rt::Bytes::npos) members[i] = f.groups[g++];
  if (g != f.groups.size()) abort();
  const measurement::SequenceFile again =
      measurement::read_sequence_file(measurement::write_sequence_file(f.rows, members, words), words);
  if (again.error_text != 0 || again.rows != f.rows || again.groups != f.groups) abort();
  return 0;
}
