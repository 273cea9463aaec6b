// The check of a geometry file's records, apart from the store it loads into
// (the fuzzer takes it alone).

#include <cmath>
#include <span>

#include "measurement/geometry_file.h"

namespace measurement {

namespace {

constexpr int kWidestTable = 1000;

bool whole(double v) { return std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 2147483647.0; }

}  // namespace

GeometryLayout check_geometry_records(const std::vector<double>& file) {
  return check_geometry_records(std::span<const double>(file).subspan(file.empty() ? 0 : 1));
}

GeometryLayout check_geometry_records(std::span<const double> records_from_1) {
  GeometryLayout g;
  const int64_t records = int64_t(records_from_1.size());
  // Record r stands at records_from_1[r - 1].
  auto file = [&](int64_t r) { return records_from_1[size_t(r - 1)]; };
  if (records < 6) {
    g.bad_record = records + 1;
    return g;
  }
  const double first = file(1);
  if (!whole(first) || first < 0 || first > double(records - 6)) {
    g.bad_record = 1;
    return g;
  }
  const int64_t last = int64_t(first);
  for (int k = 1; k <= 6; ++k) {
    const double v = file(last + k);
    if (!whole(v) || v < 0 || (k >= 3 && (v < 1 || v > kWidestTable))) {
      g.bad_record = last + k;
      return g;
    }
  }
  const int count = int(file(last + 1));
  int64_t entries = 0;
  for (int k = 0; k < 4; ++k) entries += g.widths[k] = int(file(last + 3 + k));
  // With an empty store record 1 carries both L and the curve count.
  if (last == 0 && count != 0) {
    g.bad_record = 1;
    return g;
  }
  if (double(last) + 6 + double(entries) * count > double(records)) {
    g.bad_record = records + 1;
    return g;
  }
  int64_t at = last + 6;
  for (int k = 0; k < 4; ++k) {
    for (int64_t e = 1; e <= int64_t(g.widths[k]) * count; ++e) {
      const double v = file(at + e);
      const bool ok = (k == 0 || k == 2) ? std::isfinite(v) && std::fabs(v) < 2147483647.0 : std::isfinite(v);
      if (!ok) {
        g.bad_record = at + e;
        return g;
      }
    }
    at += int64_t(g.widths[k]) * count;
  }
  // Curves registered after the load must begin inside the loaded store.
  g.registered = count > 0 && g.widths[0] == 15;
  for (int c = 1; g.registered && c <= count; ++c) {
    const int64_t rec = last + 6 + int64_t(9) * count + c;
    const double base = file(rec);
    if (base < 1 || base + 15 > double(last)) {
      g.bad_record = rec;
      return g;
    }
  }
  g.last = last;
  g.count = count;
  g.store_count = int(std::nearbyint(file(last + 2)));
  return g;
}

}  // namespace measurement
