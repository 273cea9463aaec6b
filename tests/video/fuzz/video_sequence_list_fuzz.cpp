// libFuzzer target: any bytes as a sequence-list file of the video
// application, read with both languages' headers. A refused file names a
// line and keeps no rows; a file read writes back to a text that reads to the
// same rows.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "video/sequence_list.h"

namespace {
bool same(const video::SequenceItem& a, const video::SequenceItem& b) {
  return a.start == b.start && a.end == b.end && a.film == b.film && a.name == b.name;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  const std::vector<video::SequenceListWords> words = {{"Lista de secuencias", "Inicio, fin, pelicula y nombre", "Lista"},
                                                       {"Sequence list", "Start, end, film and name", "List"}};
  const video::SequenceListRead r = video::read_sequence_list(in, words);
  if (r.error_text != 0) {
    if (!r.rows.empty() || r.error_line < 1) std::abort();
    return 0;
  }
  const video::SequenceListRead again = video::read_sequence_list(video::write_sequence_list(r.rows, words[1]), words);
  if (again.error_text != 0 || again.rows.size() != r.rows.size()) std::abort();
  for (size_t i = 0; i < r.rows.size(); ++i) {
    if (!same(again.rows[i].item, r.rows[i].item) || again.rows[i].list.size() != r.rows[i].list.size()) std::abort();
    for (size_t k = 0; k < r.rows[i].list.size(); ++k)
      if (!same(again.rows[i].list[k], r.rows[i].list[k])) std::abort();
  }
  return 0;
}
