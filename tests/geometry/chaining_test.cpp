#include "geo_fixture.h"
#include "geometry/chaining.h"
#include "geometry/model.h"
#include "geometry/records.h"

namespace {
using geometry::ChainRecord;
using geometry::model;

class ChainTest : public GeoTest {
 protected:
  // Curves of the curve table, each a straight segment between two points.
  void curves(const std::vector<std::pair<std::array<double, 3>, std::array<double, 3>>>& ends) {
    for (const auto& [a, b] : ends)
      add_curve({{{a[0], a[1], a[2]}, {b[0] - a[0], b[1] - a[1], b[2] - a[2]}}});
    frame::state().int_settings[frame::kRegisteredCurveCount] = int(ends.size());
  }
  void write_chain(const std::vector<ChainRecord>& records) {
    auto& f = rt::files();
    f.close(90);
    f.open_random(90, geometry::kChainPath, 8);
    for (size_t i = 0; i < records.size(); ++i) f.put(90, int64_t(i + 1), geometry::chain_layout.encode(records[i]));
    f.close(90);
  }
  std::vector<ChainRecord> chain() {
    const std::string all = drive.read(geometry::kChainPath);
    std::vector<ChainRecord> out;
    for (size_t i = 0; i + 8 <= all.size(); i += 8) out.push_back(geometry::chain_layout.decode(all.substr(i, 8)));
    return out;
  }
  static bool same(const ChainRecord& a, const ChainRecord& b) {
    return a.order_number == b.order_number && a.curve_number == b.curve_number && a.direction == b.direction;
  }
};
}  // namespace

TEST_F(ChainTest, NothingHappensWithoutAChainInProgress) {
  curves({{{0, 0, 0}, {10, 0, 0}}});
  write_chain({{1, 0, 0}, {1, -1, 1}});
  const std::string before = drive.read(geometry::kChainPath);
  model().chain_candidate = 1;
  geometry::buscacurvas();
  EXPECT_EQ(drive.read(geometry::kChainPath), before);
  EXPECT_EQ(model().chain_curve_count, 0);
}

namespace {
// Leaves a pattern on the stack where the next call's locals will lie, so
// that a value read before it is written shows.
[[gnu::noinline]] void dirty_stack() {
  volatile double junk[4096];
  for (auto& v : junk) v = 1.0;
}
}  // namespace

// A chain in progress without a used slot has both ends at the origin: only
// a curve with an end there joins.
TEST_F(ChainTest, AChainWithoutEntriesGrowsFromTheOrigin) {
  curves({{{50, 50, 0}, {60, 50, 0}}, {{0, 0, 0}, {10, 0, 0}}, {{1, 1, 1}, {70, 0, 0}}});
  write_chain({{0, 1, 0}});  // the header alone, a chain in progress
  model().chain_quiet = 1;
  model().chain_candidate = 0;
  dirty_stack();
  geometry::buscacurvas();
  const auto c = chain();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_TRUE(same(c[0], {1, 2, 0}));
  EXPECT_TRUE(same(c[1], {1, 2, 1}));
  EXPECT_EQ(model().chain_text, "-2");
}

TEST_F(ChainTest, AutomaticChainingGrowsFromBothEndsAndStopsWhenClosed) {
  // A square of curve-table curves: 1 (0,0)-(10,0), 2 reversed (10,10)-(10,0),
  // 3 (10,10)-(0,10), 4 (0,10)-(0,0), and a stray curve 5.
  curves({{{0, 0, 0}, {10, 0, 0}},
          {{10, 10, 0}, {10, 0, 0}},
          {{10, 10, 0}, {0, 10, 0}},
          {{0, 10, 0}, {0, 0, 0}},
          {{50, 50, 0}, {60, 50, 0}}});
  model().curve_table.at(4, 5) = 1;
  for (int k = 1; k <= 5; ++k) model().curve_table.at(4, k) = 1;
  model().curve_state_table.at(4, 1) = 1;
  model().chain_curve_count = 1;
  write_chain({{1, 1, 0}, {1, -1, 1}});
  model().chain_quiet = 1;
  model().chain_candidate = 0;
  geometry::buscacurvas();
  const auto c = chain();
  ASSERT_EQ(c.size(), 5u);
  EXPECT_TRUE(same(c[0], {4, 4, 0}));
  EXPECT_TRUE(same(c[1], {1, -1, 1}));
  EXPECT_TRUE(same(c[2], {2, -2, -1}));  // its end point touches the chain end
  EXPECT_TRUE(same(c[3], {3, -3, 1}));
  EXPECT_TRUE(same(c[4], {4, -4, 1}));
  EXPECT_EQ(model().chain_text, "-2-3-4");
  EXPECT_EQ(model().curve_state_table.at(4, 5), 0);
  EXPECT_EQ(model().curve_state_table.at(4, 4), 1);
}

TEST_F(ChainTest, CandidatesJoinAtTheEndTheyTouch) {
  curves({{{0, 0, 0}, {10, 0, 0}}, {{-5, 0, 0}, {0, 0, 0}}, {{70, 0, 0}, {80, 0, 0}}});
  for (int k = 1; k <= 3; ++k) model().curve_table.at(4, k) = 1;
  model().chain_curve_count = 1;
  write_chain({{1, 1, 0}, {1, -1, 1}});

  // A curve-table candidate touching the start joins there.
  model().chain_candidate = -2;
  geometry::buscacurvas();
  auto c = chain();
  EXPECT_TRUE(same(c[1], {2, -2, 1}));
  EXPECT_TRUE(same(c[2], {1, -1, 1}));

  // One touching nothing is drawn and reported, the chain unchanged.
  model().chain_candidate = -3;
  const std::string before = drive.read(geometry::kChainPath);
  geometry::buscacurvas();
  EXPECT_EQ(drive.read(geometry::kChainPath), before);
  EXPECT_EQ(frame::state().message_text, frame::text(368));

  // A registered candidate always joins, at the start, forwards.
  model().chain_candidate = 3;
  geometry::buscacurvas();
  c = chain();
  EXPECT_TRUE(same(c[0], {3, 3, 0}));
  EXPECT_TRUE(same(c[1], {3, 3, 1}));
  const std::string par = drive.read(geometry::kCurveParametersPath);
  EXPECT_EQ(geometry::decode_curve_parameters(par.substr(2 * 152, 152)).tail.chain_mark, 1);

  // Already marked: nothing changes.
  const std::string marked = drive.read(geometry::kChainPath);
  geometry::buscacurvas();
  EXPECT_EQ(drive.read(geometry::kChainPath), marked);
}
