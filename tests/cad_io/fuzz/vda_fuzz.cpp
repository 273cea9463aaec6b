// libFuzzer target: any bytes through the VDA-FS tokenizer and converter.
// Every record written must be finite and every new element must lie inside
// the records of the read.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cad_io/vda_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cad_io::LineReader in = cad_io::LineReader::from_text(std::string(reinterpret_cast<const char*>(data), size));
  std::string error;
  int64_t line = 0;
  const auto statements = cad_io::read_vda_statements(in, error, line);
  const auto index = cad_io::index_vda(statements, {});
  cad_io::VdaOptions options;
  options.start_record = 1000;
  const auto r = cad_io::convert_vda(statements, index, options);
  for (double v : r.records)
    if (!std::isfinite(v)) std::abort();
  for (int64_t b : r.row_bases)
    if (b < 1000 || b - 1000 >= int64_t(r.records.size())) std::abort();
  return 0;
}
