/*
 * Turns a group's list of element numbers into the order they are to be machined in. optimiza does
 * the file work: it reads the list, looks up each element's record range on channel 44 and scans
 * those records for the first and last usable point. tour_order sees only those ends and returns
 * positions, which optimiza maps back to element numbers before writing them out. The group list
 * is rewritten last, once the order is stored.
 */
#include "machining/operation_order.h"

#include <cmath>
#include <cstring>

#include "frame/texts.h"
#include "machining/tool_path_records.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace machining {

namespace {

// Only surface points depend on r: dir (0, 0, 1000) with r 5 lifts the point by 5 in Z.
std::array<double, 3> point_of(const EndRecord& e, double r) {
  if (!e.surface) return e.at;
  return {e.at[0] + e.dir[0] / 1000 * r, e.at[1] + e.dir[1] / 1000 * r, e.at[2] + e.dir[2] / 1000 * r};
}

// Left squared because the nearest search only compares; the root is taken once, for the winner.
double squared(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

// On false, out is untouched, so a caller can try record after record with the same one.
bool point_record(const ToolPathRecord& p, EndRecord& out) {
  if (p.code != 0 && p.code != 1 && p.code != 29) return false;
  out.surface = p.code == 29;
  out.at = {p.x, p.y, p.z};
  out.dir = {p.dir_x, p.dir_y, p.dir_z};
  return true;
}

int16_t get_entry(int channel, int record) {
  const rt::Bytes b = rt::files().get(channel, record);
  int16_t v = 0;
  std::memcpy(&v, b.data(), sizeof v);
  return v;
}

void put_entry(int channel, int record, int16_t v) {
  char b[2];
  std::memcpy(b, &v, sizeof v);
  rt::files().put(channel, record, std::string_view(b, 2));
}

}  // namespace

std::vector<int> tour_order(const std::vector<ElementEnds>& ends) {
  const size_t n = ends.size();
  std::vector<int> best;
  double best_total = 9999999999.0;
  std::vector<std::array<double, 3>> first(n), last(n);
  std::vector<char> placed(n);
  std::vector<int> order;
  order.reserve(n);
  for (size_t s = 0; s < n; ++s) {
    if (!ends[s].has_points) continue;
    const double r = ends[s].radius;
    for (size_t k = 0; k < n; ++k) {
      // The offset uses the starting element's radius, so the ends are worked out again for each
      // start.
      if (!ends[k].has_points) continue;
      first[k] = point_of(ends[k].first, r);
      last[k] = point_of(ends[k].last, r);
    }
    std::fill(placed.begin(), placed.end(), 0);
    order.assign(1, int(s));
    placed[s] = 1;
    std::array<double, 3> at = last[s];
    double total = 0;
    bool beaten = false;
    for (size_t step = 1; step < n; ++step) {
      // Squared like the distances it is compared with.
      double nearest = 9999999999.0 * 9999999999.0;
      size_t found = n;
      for (size_t k = 0; k < n; ++k) {
        if (placed[k] || !ends[k].has_points) continue;
        const double d = squared(first[k], at);
        // Strictly less: of equally near elements the lowest position wins.
        if (d < nearest) {
          nearest = d;
          found = k;
        }
      }
      // Elements without points are never placed, so the candidates can run out before n steps.
      if (found == n) break;
      total += std::sqrt(nearest);
      // An equal total keeps the earlier trial: this one can no longer win.
      if (total >= best_total) {
        beaten = true;
        break;
      }
      placed[found] = 1;
      order.push_back(int(found));
      at = first[found];
    }
    if (!beaten && total < best_total) {
      best_total = total;
      best = order;
    }
  }
  // No trial won, as when no element has points: the given order stands. Returning here keeps the
  // loop below from adding positions twice.
  if (best.empty()) {
    for (size_t k = 0; k < n; ++k) best.push_back(int(k));
    return best;
  }
  for (size_t k = 0; k < n; ++k)
    if (!ends[k].has_points) best.push_back(int(k));
  return best;
}

void optimiza(int& n) {
  // texts: 952
  rt::Trap t(frame::text(952));
  rt::FileTable& f = rt::files();
  t([&] { f.close(kGroupFile.channel); });
  t([&] { f.open_random(kGroupFile.channel, kGroupFile, kGroupSlot); });
  t([&] { f.close(kGroupOrderFile.channel); });
  t([&] { f.open_random(kGroupOrderFile.channel, kGroupOrderFile, kGroupSlot); });
  t([&] { f.close(kGroupTrialFile.channel); });
  t([&] { f.open_random(kGroupTrialFile.channel, kGroupTrialFile, kGroupSlot); });
  t([&] { f.close(kOrderPointsChannel); });
  t([&] { f.open_random(kOrderPointsChannel, kToolPathPointsFile, kToolPathSlot); });
  // A negative n counts as an empty group.
  std::vector<int> elements(size_t(std::max(n, 0)));
  std::vector<ElementEnds> ends(elements.size());
  for (size_t k = 0; k < elements.size(); ++k) {
    // The sign is only a mark, so a list already negated by an earlier run reads the same.
    t([&] { elements[k] = std::abs(get_entry(kGroupFile.channel, int(k) + 1)); });
    t([&] {
      const ToolPathIndexRecord e = tool_path_index_layout.decode(f.get(44, elements[k]));
      ElementEnds& en = ends[k];
      en.radius = e.tool_radius;
      // The search stays within the element's own records.
      int r = e.first_record;
      for (; r >= 1 && r <= e.last_record; ++r)
        if (point_record(tool_path_point_layout.decode(f.get(kOrderPointsChannel, r)), en.first)) break;
      // A scan that finds nothing ends with r past last_record, and a first_record below 1 never
      // starts it.
      en.has_points = r >= 1 && r <= e.last_record;
      if (!en.has_points) return;
      // Needs no check of its own: it stops at the latest on the record found above, so a single
      // point serves as both ends.
      for (r = e.last_record; r >= e.first_record; --r)
        if (point_record(tool_path_point_layout.decode(f.get(kOrderPointsChannel, r)), en.last)) break;
    });
  }
  const std::vector<int> order = t.value([&] { return tour_order(ends); });
  for (size_t k = 0; k < order.size(); ++k) {
    const int16_t e = int16_t(elements[size_t(order[k])]);
    t([&] { put_entry(kGroupTrialFile.channel, int(k) + 1, e); });
    t([&] { put_entry(kGroupOrderFile.channel, int(k) + 1, e); });
  }
  for (size_t k = 0; k < elements.size(); ++k)
    t([&] { put_entry(kGroupFile.channel, int(k) + 1, int16_t(-elements[k])); });
  t([&] { f.close(kOrderPointsChannel); });
  t([&] { f.close(kGroupTrialFile.channel); });
}

}  // namespace machining
