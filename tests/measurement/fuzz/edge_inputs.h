// The measured points' readers run on any bytes: a machine point reply, and
// VDA-FS text converted into store records (its first bytes, in pairs,
// damaging records) searched and sampled as the edge measurement does.
// Shared by the libFuzzer targets and the replay of their findings; each
// returns false when a result breaks what the routine promises.

#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cad_io/vda_convert.h"
#include "cad_io/vda_tokens.h"
#include "measurement/machine_point.h"
#include "measurement/patch_search.h"
#include "runtime/errors.h"

namespace edge_inputs {

inline bool finite(const geometry::Vec3& v) { return std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]); }

inline bool point_reply(const std::string& in) {
  const auto v = measurement::parse_point_reply(in);
  if (v)
    for (double d : *v)
      if (!std::isfinite(d)) return false;
  const int code = measurement::direction_code({0, v ? (*v)[3] : 0, v ? (*v)[4] : 0, v ? (*v)[5] : 0});
  return code >= -3 && code <= 3;
}

inline bool edge_search(const std::string& in) {
  cad_io::LineReader lines = cad_io::LineReader::from_text(in);
  std::string error;
  int64_t line = 0;
  const auto statements = cad_io::read_vda_statements(lines, error, line);
  const auto index = cad_io::index_vda(statements, {});
  cad_io::VdaOptions options;
  options.start_record = 1;
  const auto r = cad_io::convert_vda(statements, index, options);
  std::vector<double> records(r.records.size() + 1, 0.0);
  for (size_t i = 0; i < r.records.size(); ++i) records[i + 1] = r.records[i];
  if (records.size() > 1)
    for (size_t i = 0; i + 1 < std::min<size_t>(in.size(), 16); i += 2)
      records[1 + uint8_t(in[i]) % (records.size() - 1)] = double(int8_t(in[i + 1]));
  const measurement::StoreRecords s(records);
  const geometry::Vec3 p{0, 10, 20, 5};
  for (int64_t base : r.row_bases) {
    if (base < 1 || base > s.last()) return false;
    const measurement::Element e{base, base + 2 <= s.last() && records[size_t(base + 2)] > 0 ? 1 : 2};
    try {
      double d = 0;
      geometry::Vec3 n{}, edge{};
      measurement::dista_a_cons(s, e, p, d, n, edge);
      if (!std::isfinite(d) || !finite(n) || !finite(edge)) return false;
    } catch (const rt::Error&) {
    }
    try {
      geometry::Vec3 f{}, n{};
      measurement::mesure_pto(s, e, p, f, n);
      if (!finite(f) || !finite(n)) return false;
    } catch (const rt::Error&) {
    }
    try {
      const int64_t g = measurement::last_block_record(s, base);
      if (g != 0) {
        measurement::BlockCoefficients b;
        measurement::read_block(s, g, b);
        if (!finite(measurement::ptosbe(0.5, 0.5, b).point)) return false;
      }
    } catch (const rt::Error&) {
    }
  }
  return true;
}

}  // namespace edge_inputs
