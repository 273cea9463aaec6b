// libFuzzer target: the edge search and the sampling over VDA-FS faces. The
// input is VDA-FS text; its first bytes, taken in pairs, also overwrite
// records of the converted store (a record index and a small whole
// number), so that counts, references and orders go out of range. Every
// search either ends with finite results or raises a run-time error.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cad_io/vda_convert.h"
#include "cad_io/vda_tokens.h"
#include "measurement/patch_search.h"
#include "runtime/errors.h"

namespace {

bool finite(const geometry::Vec3& v) { return std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cad_io::LineReader in = cad_io::LineReader::from_text(std::string(reinterpret_cast<const char*>(data), size));
  std::string error;
  int64_t line = 0;
  const auto statements = cad_io::read_vda_statements(in, error, line);
  const auto index = cad_io::index_vda(statements, {});
  cad_io::VdaOptions options;
  options.start_record = 1;
  const auto r = cad_io::convert_vda(statements, index, options);
  std::vector<double> records(r.records.size() + 1, 0.0);
  for (size_t i = 0; i < r.records.size(); ++i) records[i + 1] = r.records[i];
  if (records.size() > 1)
    for (size_t i = 0; i + 1 < std::min<size_t>(size, 16); i += 2)
      records[1 + data[i] % (records.size() - 1)] = double(int8_t(data[i + 1]));
  const measurement::StoreRecords s(records);
  const geometry::Vec3 p{0, 10, 20, 5};
  for (int64_t base : r.row_bases) {
    if (base < 1 || base > s.last()) std::abort();
    const measurement::Element e{base, base + 2 <= s.last() && records[size_t(base + 2)] > 0 ? 1 : 2};
    try {
      double d = 0;
      geometry::Vec3 n{}, edge{};
      measurement::dista_a_cons(s, e, p, d, n, edge);
      if (!std::isfinite(d) || !finite(n) || !finite(edge)) std::abort();
    } catch (const rt::Error&) {
    }
    try {
      geometry::Vec3 f{}, n{};
      measurement::mesure_pto(s, e, p, f, n);
      if (!finite(f) || !finite(n)) std::abort();
    } catch (const rt::Error&) {
    }
    try {
      const int64_t g = measurement::last_block_record(s, base);
      if (g != 0) {
        measurement::BlockCoefficients b;
        measurement::read_block(s, g, b);
        if (!finite(measurement::ptosbe(0.5, 0.5, b).point)) std::abort();
      }
    } catch (const rt::Error&) {
    }
  }
  return 0;
}
