// libFuzzer target: comments put into a saved .xlsx file whose container and
// parts are any bytes (the input's forms: fuzz/xlsx_input.h). The writer may
// refuse the file (the program's error); nothing else may escape it, and a
// file it rewrote must still take a second round of comments.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/spreadsheet/xlsx_notes.h"
#include "fuzz/xlsx_input.h"
#include "runtime/errors.h"

namespace {

// Two rounds of comments on cells apart, the second over the file the first saved.
bool add(const std::string& path, int round) {
  const std::vector<platform::xlsx::SheetNotes> notes = {
      {0, {{2 + 10 * round, 3, "PT1 X - X - MED / 10.012 - <&>\"'"}, {1 + 10 * round, 1, "a\tb\x01"}}},
      {1, {{40 + 10 * round, 700, "second"}}}};
  try {
    platform::xlsx::add_notes(path, notes);
    return true;
  } catch (const rt::Error&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  static const std::string path = "/tmp/xlsx_notes_fuzz." + std::to_string(getpid()) + ".xlsx";
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << (input.rfind("PK", 0) == 0 ? input : fuzz::xlsx_file(input));
  }
  // What the writer saved, it reads again.
  if (add(path, 0) && !add(path, 1)) std::abort();
  return 0;
}
