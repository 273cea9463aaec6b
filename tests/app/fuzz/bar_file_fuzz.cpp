// libFuzzer target: the second-level bar's file menudos.dat as the start-up
// reads it. Every button gets a code and a caption no longer than its field;
// a file of the right length whose codes read back is not damaged and writes
// back to what it reads.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "forms/bar_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const forms::BarFile f = forms::read_bar_file(in);
  std::string out;
  for (int i = 1; i <= forms::kBarButtonCount; ++i) {
    const forms::BarButton& b = f.buttons[size_t(i)];
    if (b.caption.size() > 90 || b.code < -999 || b.code > 9999) abort();
    if (b.code == 2998 && !b.caption.empty()) abort();
    forms::BarButtonRecord r;
    r.code.set(std::to_string(b.code));
    r.caption.set(b.caption);
    out += forms::bar_button_layout.encode(r);
  }
  if (size == out.size() && !f.damaged) {
    const forms::BarFile again = forms::read_bar_file(out);
    if (again.damaged) abort();
    for (int i = 1; i <= forms::kBarButtonCount; ++i)
      if (again.buttons[size_t(i)].code != f.buttons[size_t(i)].code ||
          again.buttons[size_t(i)].caption != f.buttons[size_t(i)].caption)
        abort();
  }
  return 0;
}
