/*
 * Finds the entry added last by scanning the chain file for the largest order number, and either
 * removes it or hands its record number on through int_settings. Record 1 is the header and the
 * entries start at record 2. Both commands open the file afresh, read the header to bound the
 * scan, and close the file again on each way out. Steps run one by one under a trap, so a failed
 * one leaves its blank default and the rest goes on.
 */
#include "commands/chain.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "frame/formatting.h"
#include "frame/message_list.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/chaining.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/curves.h"

namespace commands {

namespace {

// These file numbers are shared with other commands, which is why each is closed before it is
// opened here.
constexpr int kChainFile = 9;
constexpr int kCurveFile = 8;

geometry::ChainRecord read_chain(int record) {
  return geometry::chain_layout.decode(rt::files().get(kChainFile, record));
}
void write_chain(int record, const geometry::ChainRecord& r) {
  rt::files().put(kChainFile, record, geometry::chain_layout.encode(r));
}

// The last entry record: the entries counted by the header, only as far as
// the file holds them.
int last_record(rt::Trap& t, const geometry::ChainRecord& header) {
  // The header takes up record 1, so 3 entries end at record 4. If the count cannot be read, held
  // is 0 and the loops that start at record 2 do not run.
  const int64_t held = t.value([] { return rt::files().record_count(kChainFile); }, int64_t(0));
  return int(std::min<int64_t>(int64_t(header.order_number) + 1, held));
}

// The record of the entry with the largest positive order number (the first
// of equals), 0 when there is none.
int last_entry(rt::Trap& t, const geometry::ChainRecord& header) {
  const int last = last_record(t, header);
  int best = 0, best_order = 0;
  for (int r = 2; r <= last; ++r) {
    // A fresh record for each turn: a failed read then counts as order 0 and is passed over,
    // instead of repeating the entry before it. Orders 2, 5, 5 in records 2 to 4 give record 3.
    geometry::ChainRecord e{};
    t([&] { e = read_chain(r); });
    if (e.order_number > best_order) {
      best_order = e.order_number;
      best = r;
    }
  }
  return best;
}

void say(rt::Trap& t, const rt::Bytes& message, int key) {
  t([&] {
    frame::state().message_text = message;
    frame::ges_masinfo(key);
  });
}

void open_chain(rt::Trap& t) {
  t([] { rt::files().close(kChainFile); });
  t([] { geometry::open_chain(kChainFile); });
}

}  // namespace

void anulalast() {
  rt::Trap t("anulalast ");
  frame::State& s = frame::state();
  const rt::Bytes margin(50, ' ');
  open_chain(t);
  geometry::ChainRecord header{};
  t([&] { header = read_chain(1); });
  if (header.curve_number == 0) {
    // texts: 538
    say(t, margin + frame::text(538), 3);
    t([] { rt::files().close(kChainFile); });
    return;
  }
  const int p = last_entry(t, header);
  if (p == 0) {
    // A chain counted in its header without any entry in it: nothing safe
    // to remove.
    // texts: 5205
    say(t, margin + frame::text(5205), 3);
    t([] { rt::files().close(kChainFile); });
    return;
  }
  geometry::ChainRecord entry{};
  t([&] { entry = read_chain(p); });
  const int c = entry.curve_number;
  // Needed when p is the last record: nothing is moved over it then, and the zero keeps a later
  // scan from choosing it.
  entry.order_number = 0;
  t([&] { write_chain(p, entry); });
  // A positive number has its chain mark in the curve parameter file, a negative one in row 4 of
  // the state table under its absolute value. These are the two places that reset_chain clears as
  // well.
  if (c > 0) {
    t([] { rt::files().close(kCurveFile); });
    t([] { rt::files().open_random(kCurveFile, geometry::kCurveParametersPath, geometry::kCurveParameterSlot); });
    t([&] {
      auto rec = geometry::decode_curve_parameters(rt::files().get(kCurveFile, c));
      rec.tail.chain_mark = 0;
      rt::files().put(kCurveFile, c, geometry::encode_curve_parameters(rec));
    });
    t([] { rt::files().close(kCurveFile); });
  } else {
    t([&] { geometry::model().curve_state_table.at(4, std::abs(c)) = 0; });
  }
  const int last = last_record(t, header);
  // Upwards, so that each record is read before it is overwritten. With entries in records 2 to 5
  // and p = 3, record 4 goes to 3 and 5 to 4; the old record 5 stays in the file, beyond the
  // lowered count.
  for (int j = p + 1; j <= last; ++j) t([&] { write_chain(j - 1, read_chain(j)); });
  // texts: 539
  say(t, margin + frame::text(539) + frame::formato(double(c), " ###### "), 1);
  int curve = c, colour = c == s.int_settings[frame::kCurrentCurve] ? 4 : 10;
  t([&] { view::dibunacurv(curve, colour); });
  t([&] {
    geometry::ChainRecord h = read_chain(1);
    h.order_number = int16_t(h.order_number - 1);
    h.curve_number -= 1;
    write_chain(1, h);
  });
  t([] { rt::files().close(kChainFile); });
}

void buscalast() {
  rt::Trap t("buscalast ");
  open_chain(t);
  geometry::ChainRecord header{};
  t([&] { header = read_chain(1); });
  if (header.curve_number == 0) {
    // texts: 541
    say(t, rt::Bytes(50, ' ') + frame::text(541), 3);
    t([] { rt::files().close(kChainFile); });
    return;
  }
  const int p = last_entry(t, header);
  t([] { rt::files().close(kChainFile); });
  frame::state().int_settings[frame::kPickedElement] = p;
}

}  // namespace commands
