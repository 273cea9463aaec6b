/*
 * Extends a chain of curves kept in a record file by joining free curves to its two open ends.
 * buscacurvas reads the header and entries to find the head and tail points, then tests curves
 * against both. A curve that joins is marked as used, the header count goes up, an entry is
 * written at the back or front, and the search starts again with the moved end. Marks live in the
 * parameter file for positive curve numbers and in the model's state table for negative ones. Both
 * files are closed on each way out.
 */
#include "geometry/chaining.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/evaluation.h"
#include "geometry/model.h"
#include "frame/message_list.h"
#include "geometry/neighbours.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "frame/slots.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace geometry {

namespace {
constexpr int kParametersFile = 33;
constexpr int kChainFile = 38;

// The sign of k only selects the field group; the column is |k| either way. chain_end(3) reads
// fields 15 to 17 of column 3, chain_end(-3) fields 4 to 6.
Vec3 end_point(int k, int registered_field, int table_field) {
  const Model& g = model();
  const int c = std::abs(k);
  const int o = k > 0 ? registered_field : table_field;
  return {0.0, g.curve_end_table.at(o, c), g.curve_end_table.at(o + 1, c), g.curve_end_table.at(o + 2, c)};
}
}  // namespace

void open_chain(int number) {
  rt::files().open_random(number, kChainPath, kChainRecord);
  frame::list_for_deletion(kChainPath);
}

std::array<double, 4> chain_start(int k) { return end_point(k, 9, 1); }
std::array<double, 4> chain_end(int k) { return end_point(k, 15, 4); }

void buscacurvas() {
  rt::Trap t("buscacurvas ");
  Model& g = model();
  frame::State& s = frame::state();
  rt::FileTable& f = rt::files();
  auto read_chain = [&](int r) { return chain_layout.decode(f.get(kChainFile, r)); };
  auto write_chain = [&](int r, const ChainRecord& c) { f.put(kChainFile, r, chain_layout.encode(c)); };
  auto params = [&](int k) { return decode_curve_parameters(f.get(kParametersFile, k)); };
  auto close_both = [&] {
    t([&] { f.close(kParametersFile); });
    t([&] { f.close(kChainFile); });
  };

  t([&] { f.close(kParametersFile); });
  t([&] { f.open_random(kParametersFile, kCurveParametersPath, kCurveParameterSlot); });
  t([&] { f.close(kChainFile); });
  t([&] { open_chain(kChainFile); });
  ChainRecord header;
  t([&] { header = read_chain(1); });
  // In record 1 curve_number counts changes and order_number counts entries, so 0 here means that
  // no chain has been started.
  if (header.curve_number == 0) {
    close_both();
    return;
  }

  // A chain without a used slot has both ends at the origin.
  Vec3 head_end{}, tail_end{};
  int last_read = header.curve_number;
  bool first_slot = true;
  for (int r = 2; r <= header.order_number + 1; ++r) {
    ChainRecord e;
    t([&] { e = read_chain(r); });
    // Only the sign is used later, to choose which kind of curve to scan. Empty slots set it too.
    last_read = e.curve_number;
    if (e.order_number == 0) continue;
    t([&] {
      // A reversed entry is entered at its curve's end, so the two end points swap roles. The tail
      // is overwritten by each used slot, and the last one stands.
      if (first_slot) head_end = e.direction >= 0 ? chain_start(e.curve_number) : chain_end(e.curve_number);
      tail_end = e.direction >= 0 ? chain_end(e.curve_number) : chain_start(e.curve_number);
    });
    first_slot = false;
  }

  // Each join moves an end of the chain, so curves passed over before may touch now and the scan
  // begins anew. Every join marks one more curve, which lets the loop run out.
  for (;;) {
    std::vector<int> scan;
    if (std::abs(g.chain_candidate) > 0) {
      scan.push_back(g.chain_candidate);
    } else if (last_read < 0) {
      for (int k = -1; k >= -g.curve_count; --k) scan.push_back(k);
    } else {
      for (int k = 1; k <= s.int_settings[frame::kRegisteredCurveCount]; ++k) scan.push_back(k);
    }
    bool restarted = false;
    for (int k : scan) {
      bool may_join = false;
      t([&] {
        if (k > 0) {
          const CurveParameterRecord rec = params(k);
          may_join = rec.tail.usable == 1 && rec.tail.chain_mark == 0;
        } else {
          may_join = g.curve_table.at(4, -k) == 1 && g.curve_state_table.at(4, -k) == 0;
        }
      });
      if (!may_join) continue;
      // If the end points cannot be read, these values stay and no distance counts as touching.
      double d1 = 1e300, d2 = 1e300, d3 = 1e300, d4 = 1e300;
      t([&] {
        const Vec3 a = chain_start(k), b = chain_end(k);
        d1 = point_distance(tail_end, a), d2 = point_distance(tail_end, b), d3 = point_distance(b, head_end), d4 = point_distance(a, head_end);
      });
      // A positive candidate goes on whatever its distance; when neither of its ends is near the
      // tail, it is put at the front.
      const bool touches = d1 < kChainTouch || d2 < kChainTouch || d3 < kChainTouch || d4 < kChainTouch || g.chain_candidate > 0;
      if (!touches) {
        if (g.chain_quiet == 0) {
          t([&] { frame::draw_curve(k, 10); });
          t([&] { s.message_text = frame::text(368); });
          t([&] { frame::ges_masinfo(1); });
        }
        continue;
      }
      // The mark keeps the curve from being taken again in the next round; a single candidate
      // therefore ends the loop there.
      t([&] {
        if (k > 0) {
          CurveParameterRecord rec = params(k);
          rec.tail.chain_mark = 1;
          f.put(kParametersFile, k, encode_curve_parameters(rec));
        } else {
          g.curve_state_table.at(4, -k) = 1;
        }
      });
      t([&] { frame::draw_curve(k, 15); });
      t([&] {
        header = read_chain(1);
        header.order_number = rt::round_half_even16(header.order_number + 1.0);
        header.curve_number += 1;
        write_chain(1, header);
      });
      t([&] { s.message_text = frame::text(367) + std::to_string(k); });
      t([&] { frame::ges_masinfo(1); });
      t([&] { g.chain_text += "-" + std::to_string(std::abs(k)); });
      // The count already includes the new curve. With three entries in records 2 to 4 it becomes
      // 4, and the new one is appended at record 5.
      const int count = header.order_number;
      if (d1 < kChainTouch || d2 < kChainTouch) {
        t([&] {
          ++g.chain_curve_count;
          // The entry's number comes from a running counter, not from its place; the order along
          // the chain is the record order.
          ChainRecord e{rt::round_half_even16(g.chain_curve_count), k, 1};
          tail_end = chain_end(k);
          if (d2 < kChainTouch) e.direction = -1, tail_end = chain_start(k);
          write_chain(count + 1, e);
        });
      } else {
        // Moved from the last record backwards, so no entry is overwritten before it has been
        // copied; record 2 is then free for the new head.
        for (int i = count; i >= 2; --i) t([&] { write_chain(i + 1, read_chain(i)); });
        t([&] {
          ++g.chain_curve_count;
          ChainRecord e{rt::round_half_even16(g.chain_curve_count), k, 1};
          head_end = chain_start(k);
          // Normally the new curve's end meets the old head and its start becomes the head. If its
          // start is the near end, it is stored reversed.
          if (d4 < kChainTouch) e.direction = -1, head_end = chain_end(k);
          write_chain(2, e);
        });
      }
      // The distances were taken before the join, so this means that the new curve bridged tail
      // and head. The chain is closed and has no open end left.
      if ((d1 < kChainTouch && d3 < kChainTouch) || (d2 < kChainTouch && d4 < kChainTouch)) {
        close_both();
        return;
      }
      last_read = k;
      restarted = true;
      break;
    }
    if (!restarted) break;
  }
  close_both();
}

}  // namespace geometry
