// libFuzzer target: the command panel's activation profile menuacti.tad as
// the panel and the bar read it. No entry is read past the file or past the
// 18 pages, and only a file of exactly 18 pages of 18 entries is whole.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "forms/bar_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const forms::PanelProfile p = forms::read_panel_profile(in);
  if (p.entries.size() > size_t(forms::kPanelProfileRecords)) abort();
  if (p.damaged == (size == 0 || size == size_t(forms::kPanelProfileRecords) * 2)) abort();
  for (int r = -1; r <= forms::kPanelProfileRecords + 2; ++r) {
    int16_t want = 0;
    if (r >= 1 && r <= forms::kPanelProfileRecords && size_t(r) * 2 <= size) std::memcpy(&want, data + 2 * (r - 1), 2);
    if (p.entry(r) != want) abort();
  }
  return 0;
}
