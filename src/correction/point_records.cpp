// The correction point list as values: the note, the records decoded from a
// point file's bytes, the records made from the sampled points, where a point
// lies along the list and the completion of "Generar resto". Nothing here
// touches a file, a form or the shared state, so the readers' fuzzing runs it
// as it is.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "correction/measured_points.h"
#include "correction/points.h"

namespace correction {

namespace {
// A result kept in a 4-byte field: beyond the field's range it becomes an
// infinity, which the next read of the file refuses, instead of a conversion
// the language leaves undefined.
float narrow(double v) {
  // A NaN fails both comparisons and stays a NaN through the cast, so finite_record refuses it
  // just as it does an infinity.
  if (v > FLT_MAX) return INFINITY;
  if (v < -FLT_MAX) return -INFINITY;
  return float(v);
}

// Covers the floating-point fields only. The integer fields fix_state, in_fit and note_length are
// accepted with whatever value the slot holds.
bool finite_record(const MeasuredPointRecord& r) {
  for (float v : {r.nominal_x, r.nominal_y, r.nominal_z, r.current_x, r.current_y, r.current_z, r.curve_distance,
                  r.deviation, r.direction_i, r.direction_j, r.direction_k, r.stored_deviation, r.deviation_factor})
    if (!std::isfinite(v)) return false;
  return true;
}
}  // namespace

void set_note(MeasuredPointRecord& r, std::string_view text) {
  const size_t n = std::min(text.size(), r.note.size());
  // Clearing the whole array first keeps the tail of a longer earlier note from remaining behind a
  // shorter one.
  r.note.fill('\0');
  std::copy_n(text.begin(), n, r.note.begin());
  r.note_length = int16_t(n);
}

std::string note_text(const MeasuredPointRecord& r) {
  // The length may come from a damaged slot: -5 gives an empty note and 300 gives the full 42
  // characters.
  const size_t n = size_t(std::clamp<int>(r.note_length, 0, int(r.note.size())));
  return std::string(r.note.data(), n);
}

std::optional<std::vector<MeasuredPointRecord>> decode_point_list(std::string_view bytes, int count,
                                                                  int& bad_record) {
  bad_record = 0;
  std::vector<MeasuredPointRecord> out;
  if (count <= 0) return out;
  // The division drops a partial slot at the end: 950 bytes hold 9 records, so a count of 10 fails
  // with bad_record 10.
  const size_t held = bytes.size() / kMeasuredPointSlot;
  if (held < size_t(count)) {
    bad_record = int(held) + 1;
    return std::nullopt;
  }
  out.resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    measured_point_layout.decode_into(bytes.substr(size_t(i) * kMeasuredPointSlot, kMeasuredPointSlot), out[size_t(i)]);
    if (!finite_record(out[size_t(i)])) {
      bad_record = i + 1;
      return std::nullopt;
    }
  }
  return out;
}

// Each record's curve_distance is the sum of the straight chords up to it: points (0,0,0), (3,4,0)
// and (3,4,12) get 0, 5 and 17. The sum runs in double and is rounded only when stored, so
// rounding does not build up along the list. Fields not set here keep their defaults: free, no
// deviation, factor 1, in the fit.
std::optional<std::vector<MeasuredPointRecord>> sampled_records(const std::vector<geometry::ListPoint>& sampled,
                                                                int& bad_point, double& length) {
  bad_point = 0;
  length = 0.0;
  std::vector<MeasuredPointRecord> records;
  records.reserve(sampled.size());
  for (size_t i = 0; i < sampled.size(); ++i) {
    const auto& p = sampled[i];
    if (i > 0) {
      const auto& q = sampled[i - 1];
      length += std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    }
    // A value no record can hold refuses the list, as a value that is no
    // number does.
    bool fits = std::isfinite(length) && std::abs(length) <= FLT_MAX;
    // A NaN coordinate also ends up refused, since its comparison with FLT_MAX is false.
    for (double v : {p.x, p.y, p.z, p.i, p.j, p.k}) fits = fits && std::abs(v) <= FLT_MAX;
    if (!fits) {
      bad_point = int(i) + 1;
      return std::nullopt;
    }
    MeasuredPointRecord r;
    r.nominal_x = r.current_x = float(p.x);
    r.nominal_y = r.current_y = float(p.y);
    r.nominal_z = r.current_z = float(p.z);
    r.curve_distance = float(length);
    r.direction_i = float(p.i), r.direction_j = float(p.j), r.direction_k = float(p.k);
    records.push_back(r);
  }
  return records;
}

// Works in x and y only and gives a record number with the fraction of the way to the next record.
// For records at (0,0) and (10,0), the point (4,3) has its foot 4 along the segment and lies 3
// away, which gives record 1 and fraction 0.4. When no segment takes the point, the default
// ListPlace is returned.
ListPlace place_on_list(const std::vector<MeasuredPointRecord>& records, double x, double y) {
  ListPlace out;
  if (records.empty()) return out;
  // Also the reach of the search: a segment 9999 or more away is not taken.
  double best = 9999.0;
  double ax = records[0].nominal_x, ay = records[0].nominal_y;
  for (size_t r = 2; r <= records.size(); ++r) {
    const double bx = records[r - 1].nominal_x, by = records[r - 1].nominal_y;
    const double pa = std::hypot(x - ax, y - ay), pb = std::hypot(x - bx, y - by);
    // A point within 0.01 of a record counts as that record and ends the search at once, whatever
    // distance was found before.
    if (pa < 0.01) return {int(r - 1), 0.0};
    if (pb < 0.01) return {int(r), 0.0};
    const double L = std::hypot(bx - ax, by - ay);
    if (L < 0.0001) continue;
    // a and b are the distances of the foot from either end, measured inwards. One of them is
    // negative when the foot falls outside the segment, which is then passed over.
    const double a = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / L;
    const double b = ((x - bx) * (ax - bx) + (y - by) * (ay - by)) / L;
    if (a < 0 || b < 0) {
      ax = bx, ay = by;
      continue;
    }
    double d = 0;
    // Rounding can bring a up to pa or above it when the point lies on the segment; the test keeps
    // the root from a negative argument.
    if (a != 0 && b != 0) d = std::abs(a) >= pa ? 0.0 : std::sqrt(pa * pa - a * a);
    else if (a == 0) d = pa;
    else d = pb;
    if (d < best) best = d, out = {int(r - 1), a / L};
    ax = bx, ay = by;
  }
  return out;
}

// Works in two passes, and their order matters: the first places the fixed records, the second
// interpolates the others from them. Forcing both ends to fixed gives every free record a fixed
// neighbour on each side. Records marked 2 by an earlier run count as free and are computed again.
void complete_list(std::vector<MeasuredPointRecord>& records, const CompletionInputs& in) {
  const size_t n = records.size();
  if (n == 0) return;
  records.front().fix_state = 1;
  records.back().fix_state = 1;
  for (size_t r = 0; r < n; ++r) {
    MeasuredPointRecord& p = records[r];
    if (p.fix_state != 1) continue;
    const double dev = double(p.deviation) * p.deviation_factor;
    double u[3] = {p.direction_i, p.direction_j, p.direction_k};
    // The ends move at right angles to their stored direction in the xy plane: (0.6, 0.8) becomes
    // (-0.8, 0.6, 0). A direction without an xy part gives no shift at all.
    if (r == 0 || r == n - 1) {
      const double len = std::hypot(double(p.direction_i), double(p.direction_j));
      if (len > 0.00001) u[0] = -p.direction_j / len, u[1] = p.direction_i / len, u[2] = 0;
      else u[0] = u[1] = u[2] = 0;
    }
    // Here the factor scales the offset the record already has: nominal 10, current 12 and factor
    // 0.5 give 11.
    if (in.deviation_mode_3d != 0) {
      p.current_x = narrow(p.nominal_x + double(p.deviation_factor) * (p.current_x - p.nominal_x));
      p.current_y = narrow(p.nominal_y + double(p.deviation_factor) * (p.current_y - p.nominal_y));
      p.current_z = narrow(p.nominal_z + double(p.deviation_factor) * (p.current_z - p.nominal_z));
    } else {
      p.current_x = narrow(p.nominal_x + dev * u[0]);
      p.current_y = narrow(p.nominal_y + dev * u[1]);
      p.current_z = narrow(p.nominal_z + dev * u[2]);
    }
    if (r == 0 && in.start_on_other_curve > 0)
      p.current_x = narrow(in.start_point[0]), p.current_y = narrow(in.start_point[1]), p.current_z = narrow(in.start_point[2]);
    if (r == n - 1 && in.end_on_other_curve > 0)
      p.current_x = narrow(in.end_point[0]), p.current_y = narrow(in.end_point[1]), p.current_z = narrow(in.end_point[2]);
  }
  size_t previous = 0, next = 0;
  for (size_t r = 1; r + 1 < n; ++r) {
    MeasuredPointRecord& p = records[r];
    if (p.fix_state == 1) {
      previous = r;
      continue;
    }
    // The next fixed record holds for every free one before it.
    if (next <= r) {
      next = r + 1;
      while (records[next].fix_state != 1) ++next;  // the last record is fixed
    }
    const MeasuredPointRecord &a = records[previous], &b = records[next];
    // Linear by distance along the list: between deviation 0.2 at 10 and 0.6 at 30, a record at 15
    // has t = 0.25 and gets 0.3. The neighbours' factors are already multiplied in.
    const double d0 = a.curve_distance, d1 = b.curve_distance;
    const double e0 = double(a.deviation) * a.deviation_factor, e1 = double(b.deviation) * b.deviation_factor;
    // Fixed neighbours at one place give no slope: the earlier one holds.
    const double t = d1 != d0 ? (double(p.curve_distance) - d0) / (d1 - d0) : 0.0;
    const double dev = e0 + (e1 - e0) * t;
    p.deviation = narrow(dev);
    p.fix_state = 2;
    if (in.deviation_mode_3d == 1) {
      // Interpolates the neighbours' offsets axis by axis, so the record's own direction plays no
      // part.
      p.current_x = narrow(p.nominal_x + (a.current_x - a.nominal_x) + ((b.current_x - b.nominal_x) - (a.current_x - a.nominal_x)) * t);
      p.current_y = narrow(p.nominal_y + (a.current_y - a.nominal_y) + ((b.current_y - b.nominal_y) - (a.current_y - a.nominal_y)) * t);
      p.current_z = narrow(p.nominal_z + (a.current_z - a.nominal_z) + ((b.current_z - b.nominal_z) - (a.current_z - a.nominal_z)) * t);
    } else {
      p.current_x = narrow(p.nominal_x + double(p.deviation) * p.direction_i);
      p.current_y = narrow(p.nominal_y + double(p.deviation) * p.direction_j);
      p.current_z = narrow(p.nominal_z + double(p.deviation) * p.direction_k);
    }
    // The factor goes back to 1 because the interpolated deviation already contains the
    // neighbours' factors.
    p.stored_deviation = p.deviation;
    p.deviation_factor = 1.0f;
    // Only -1 returns to the fit; a record with 0 stays out of it.
    if (p.in_fit == -1) p.in_fit = 1;
  }
}

}  // namespace correction
