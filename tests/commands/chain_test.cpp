// Undo and search of the last chained curve on a crafted chain file.

#include <gtest/gtest.h>

#include "commands/chain.h"
#include "commands_fixture.h"
#include "geometry/chaining.h"
#include "geometry/records.h"
#include "frame/formatting.h"
#include "geometry/store.h"

namespace {

// Puts a crafted chain file and curve marks in place for the undo and search commands, then reads
// both back. Record 1 of the chain is a header holding the entry count and the order number of the
// newest entry. The entries follow in chain order, each with its order number, signed curve number
// and direction.
class ChainTest : public CommandsTest {
 protected:
  ChainTest() {
    auto& g = geometry::model();
    g.curve_table_width = 15, g.curve_real_width = 10, g.curve_state_width = 26, g.curve_end_width = 26;
    geometry::set_curve_rows(10);
    g.curve_count = 10;
  }
  // The first record passed must be the header; nothing here derives it from the entries, so a
  // test can make the two disagree.
  void chain(const std::vector<geometry::ChainRecord>& records) {
    std::vector<Rec> recs;
    for (const auto& r : records) {
      Rec rec(8);
      rec.bytes = geometry::chain_layout.encode(r);
      recs.push_back(rec);
    }
    drive.remove(geometry::kChainPath);
    write_records(geometry::kChainPath, 8, recs);
  }
  std::vector<geometry::ChainRecord> read_chain() {
    const std::string bytes = drive.read(geometry::kChainPath);
    std::vector<geometry::ChainRecord> out;
    // A trailing piece shorter than 8 bytes is not decoded.
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8)
      out.push_back(geometry::chain_layout.decode(std::string_view(bytes).substr(at, 8)));
    return out;
  }
  // Writes a whole parameter record, zero except for the mark. File number 90 is closed again so
  // the next helper can open it.
  void mark_curve(int k, int16_t mark) {
    geometry::CurveParameterRecord rec{};
    rec.tail.chain_mark = mark;
    rt::files().open_random(90, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
    rt::files().put(90, k, geometry::encode_curve_parameters(rec));
    rt::files().close(90);
  }
  int16_t curve_mark(int k) {
    rt::files().open_random(90, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
    const auto rec = geometry::decode_curve_parameters(rt::files().get(90, k));
    rt::files().close(90);
    return rec.tail.chain_mark;
  }
  static bool same(const geometry::ChainRecord& a, const geometry::ChainRecord& b) {
    return a.order_number == b.order_number && a.curve_number == b.curve_number && a.direction == b.direction;
  }
};

}  // namespace

TEST_F(ChainTest, UndoRemovesTheCurveAddedLastWhereverItSits) {
  // Curve 5 was added last, at the front of the chain; curve -2 first.
  chain({{3, 3, 0}, {3, 5, 1}, {1, -2, 1}, {2, 7, -1}});
  mark_curve(5, 1);
  mark_curve(7, 1);
  // Curve -2 has its mark in this in-memory table under its absolute number, while positive curves
  // 5 and 7 have theirs in the parameter file.
  geometry::model().curve_state_table.at(4, 2) = 1;

  commands::anulalast();
  auto c = read_chain();
  // The entries behind the removed one move up, but the file keeps its four records; the header
  // now counts two.
  ASSERT_EQ(c.size(), 4u);
  EXPECT_TRUE(same(c[0], {2, 2, 0}));
  EXPECT_TRUE(same(c[1], {1, -2, 1}));
  EXPECT_TRUE(same(c[2], {2, 7, -1}));
  EXPECT_EQ(curve_mark(5), 0);
  EXPECT_EQ(curve_mark(7), 1);
  EXPECT_EQ(frame::state().message_lines.back(), std::string(50, ' ') + frame::text(539) + frame::formato(5, " ###### "));

  // buscalast finds curve 7 now, in record 3.
  commands::buscalast();
  // Order number 2 sits behind the header and curve -2, hence record 3.
  EXPECT_EQ(frame::state().int_settings[frame::kPickedElement], 3);

  commands::anulalast();
  commands::anulalast();  // the curve chained under -2: its memory mark goes
  c = read_chain();
  EXPECT_TRUE(same(c[0], {0, 0, 0}));
  EXPECT_EQ(curve_mark(7), 0);
  EXPECT_EQ(geometry::model().curve_state_table.at(4, 2), 0);

  // No chain left: a message, nothing changed.
  const std::string bytes = drive.read(geometry::kChainPath);
  commands::anulalast();
  EXPECT_EQ(frame::state().message_lines.back(), std::string(50, ' ') + frame::text(538));
  EXPECT_EQ(drive.read(geometry::kChainPath), bytes);
}

TEST_F(ChainTest, ACountedChainWithoutEntriesIsReportedAndLeftAlone) {
  // The header asks for order number 2 but both entries carry 0, so no entry matches.
  chain({{2, 2, 0}, {0, 4, 1}, {0, 6, 1}});
  const std::string bytes = drive.read(geometry::kChainPath);
  commands::anulalast();
  EXPECT_EQ(drive.read(geometry::kChainPath), bytes);
  EXPECT_EQ(frame::state().message_lines.back(), std::string(50, ' ') + frame::text(5205));
  // A nonzero start value shows that the search itself writes the 0.
  frame::state().int_settings[frame::kPickedElement] = 9;
  commands::buscalast();
  EXPECT_EQ(frame::state().int_settings[frame::kPickedElement], 0);
  // A header counting more entries than the file holds reads only those.
  chain({{9, 1, 0}, {1, 3, 1}});
  commands::anulalast();
  const auto c = read_chain();
  ASSERT_EQ(c.size(), 2u);
  // Order number 1 is found from the header's second field, and both fields drop by one: 9 to 8
  // and 1 to 0.
  EXPECT_TRUE(same(c[0], {8, 0, 0}));
  EXPECT_TRUE(error_reports().empty());
}
