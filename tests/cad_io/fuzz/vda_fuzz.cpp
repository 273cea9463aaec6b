// libFuzzer target: any bytes through the VDA-FS tokenizer and converter.
// Every record written must be finite and every new element must lie inside
// the records of the read. A parameter list read in one pass holds the
// very numbers the field-by-field reading gives, read in place or from a
// copy.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cad_io/vda_convert.h"
#include "cad_io/vda_tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cad_io::LineReader in = cad_io::LineReader::from_text(std::string(reinterpret_cast<const char*>(data), size));
  std::string error;
  int64_t line = 0;
  const auto statements = cad_io::read_vda_statements(in, error, line);
  std::vector<double> plain;
  // One room for every statement, as a read keeps it.
  cad_io::VdaNumbers in_place;
  std::vector<std::string_view> fields;
  for (const auto& st : statements) {
    // Read where the statement list keeps them, the numbers are a copy's.
    const bool read_in_place = cad_io::parse_plain_numbers(st, in_place);
    if (!cad_io::parse_plain_numbers(st.params, plain)) {
      if (read_in_place) std::abort();
      continue;
    }
    if (!read_in_place || in_place.size() != plain.size() ||
        (!plain.empty() && std::memcmp(in_place.begin(), plain.data(), plain.size() * sizeof(double)) != 0))
      std::abort();
    cad_io::split_fields(st.params, fields);
    if (fields.size() != plain.size()) std::abort();
    for (size_t i = 0; i < fields.size(); ++i) {
      double v = 0;
      if (!cad_io::parse_number(fields[i], v) || std::memcmp(&v, &plain[i], sizeof v) != 0) std::abort();
    }
  }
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
