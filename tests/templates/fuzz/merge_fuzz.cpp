// libFuzzer target: any bytes, cut in three, as result files merged both
// ways. Kind 1 keeps every data line; kind 2 never writes more than kind 1,
// and both end every line with CR LF.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "templates/merge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t a = size / 3, b = 2 * size / 3;
  const std::vector<std::string_view> inputs = {text.substr(0, a), text.substr(a, b - a), text.substr(b)};
  const auto one = templates::merge_result_texts(inputs, 1, false);
  const auto two = templates::merge_result_texts(inputs, 2, size % 2 == 1);
  if (two.size() > one.size()) std::abort();
  for (const auto& out : {one, two})
    if (!out.empty() && (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0)) std::abort();
  for (size_t i = 0; i < 64 && i < size; ++i) templates::merge_key(text.substr(i));
  return 0;
}
