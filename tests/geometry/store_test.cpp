#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "commands/state.h"
#include "geo_fixture.h"
#include "geometry/model.h"
#include "frame/working_files.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/memory.h"

namespace {

using geometry::model;

// Little-endian bytes, built field by field as the file layout lists them.
struct Bytes {
  std::string b;
  template <class T>
  Bytes& put(T v) {
    b.append(reinterpret_cast<const char*>(&v), sizeof v);
    return *this;
  }
  Bytes& zeros(size_t n) {
    b.append(n, '\0');
    return *this;
  }
  Bytes& text(const std::string& s) {
    put<int16_t>(int16_t(s.size()));
    b += s;
    return *this;
  }
};

}  // namespace

TEST_F(GeoTest, TwoSegmentsAreStoredAndRegisteredInTheFileLayouts) {
  ASSERT_TRUE(started);
  // Commas and blanks mixed between the numbers; an end line with blanks.
  block("CURVA VDA\n2,0,0,0\n2 10 0 0\nCURVA VDA\n4, 10, 0, 0\n4,0,3,0\n4,0,0,1\n4,1,2,3\n"
        "CURVA VDA\n -1    3.45   3.45   3.45  \n fin de curva \n");
  ASSERT_TRUE(geometry::store_text_block());
  EXPECT_EQ(model().curve_count, 1);
  EXPECT_EQ(model().store_curve_count, 1);
  geometry::nuevacurva(-1);

  std::vector<double> expected(53, 0.0);
  expected[2] = 10, expected[3] = -1, expected[4] = 0, expected[16] = 2, expected[17] = 19, expected[18] = 33;
  const double block1[] = {2, 1, 0, 0, 0.5, 1, 0, 1, 0, 10, 0, 0, 0, 0};
  const double block2[] = {4, 1, 0.5, 0, 1, 1, 0, 1, 10, 0, 0, 1, 0, 3, 0, 2, 0, 0, 1, 3};
  std::copy(std::begin(block1), std::end(block1), expected.begin() + 19);
  std::copy(std::begin(block2), std::end(block2), expected.begin() + 33);
  EXPECT_EQ(store_file(), expected);
  EXPECT_EQ(model().geo_last_record, 52);
  EXPECT_EQ(model().geo_block_list_base, 16);
  EXPECT_EQ(model().curve_table.at(10, 1), 1);

  const std::string label = frame::text(442);
  Bytes rec;
  rec.put<int32_t>(1).put<float>(0).put<int32_t>(1).put<float>(1).put<int16_t>(0).zeros(48).text(label);
  rec.put<int16_t>(-1).zeros(8).put<int32_t>(2).put<int32_t>(1).put<int32_t>(0).put<int16_t>(1).zeros(6);
  rec.put<int16_t>(0).zeros(4).put<int16_t>(0).zeros(12).zeros(4).put<int16_t>(0).zeros(6);
  rec.put<int32_t>(1).put<int32_t>(0).text("");
  rec.zeros(152 - rec.b.size());
  EXPECT_EQ(drive.read(geometry::kCurveParametersPath), rec.b);
}

TEST_F(GeoTest, IncompleteTextBlocksAreRefusedAndStoreNothing) {
  const std::string seg = "CURVA VDA\n2,0,0,0\n2,10,0,0\n";
  const std::string term = "CURVA VDA\n -1    3.45   3.45   3.45  \nfin de curva\n";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"no terminating group", seg + seg},
      {"no group at all", "2,0,0,0\n2,10,0,0\n"},
      {"empty file", ""},
      {"a terminator between segments", seg + term + seg + term},
  };
  ASSERT_GT(add_curve({{{0, 0, 0}, {1, 0, 0}}}), 0);
  const std::string before = drive.read(kStore);
  for (const auto& c : cases) {
    block(c.text);
    frame::state().int_settings[frame::kRegisteredCurveCount] = 1;
    const size_t boxes = drive.boxes().records().size();
    EXPECT_FALSE(geometry::store_text_block()) << c.what;
    EXPECT_EQ(model().curve_count, 1) << c.what;
    EXPECT_EQ(model().geo_last_record, 31) << c.what;
    EXPECT_EQ(drive.read(kStore), before) << c.what;
    ASSERT_EQ(drive.boxes().records().size(), boxes + 1) << c.what;
    EXPECT_EQ(drive.boxes().records().back().message.text, frame::text(4531)) << c.what;
  }
  // A block of the terminating group alone is an element without segments.
  block(term);
  frame::state().int_settings[frame::kRegisteredCurveCount] = 1;
  EXPECT_TRUE(geometry::store_text_block());
  EXPECT_EQ(geometry::geo_int(32 + 15), 0);
  EXPECT_EQ(model().geo_last_record, 32 + 15);
}

// The store holds segments of up to 30 coefficients: 30 are stored and
// registered without a word; 31 are refused once, naming the curve, before
// anything is stored (registration would fail on them).
TEST_F(GeoTest, SegmentsOfMoreThanThirtyCoefficientsAreRefusedOnce) {
  ASSERT_TRUE(started);
  for (int n : {30, 31}) {
    SCOPED_TRACE(n);
    std::vector<std::array<double, 3>> segment(size_t(n), {0, 0, 0});
    segment[1] = {1, 2, 3};
    block(text_block({segment}));
    frame::state().int_settings[frame::kRegisteredCurveCount] = 1;
    const int count = model().curve_count, last = model().geo_last_record;
    const size_t boxes = drive.boxes().records().size();
    const bool stored = geometry::store_text_block();
    if (stored) geometry::nuevacurva(-model().curve_count);
    EXPECT_EQ(stored, n == 30);
    EXPECT_EQ(model().curve_count, count + (n == 30 ? 1 : 0));
    if (n == 30) {
      EXPECT_EQ(drive.boxes().records().size(), boxes);
      EXPECT_NEAR(model().curve_end_table.at(4, model().curve_count), 1, 1e-12);
      continue;
    }
    EXPECT_EQ(model().geo_last_record, last);
    ASSERT_EQ(drive.boxes().records().size(), boxes + 1);
    EXPECT_EQ(drive.boxes().records().back().message.text,
              frame::text(1519) + " " + frame::text(442) + " " + std::to_string(count + 1));
  }
}

TEST_F(GeoTest, GuardsRefuseQuietlyAndThePanelButtonFollowsTheCommand) {
  auto& s = frame::state();
  const std::string one = text_block({{{0, 0, 0}, {1, 0, 0}}});
  struct Case {
    int panel, command, setting20, app_mode;
    int text;  // 0: stored
  };
  const Case cases[] = {
      {1, 51, 1, 2, 2417}, {1, 38, 1, 2, 0},  {1, -150, 1, 2, 0},  {0, 51, 0, 2, 1579},
      {0, 51, 0, 3, 0},    {0, 139, 0, 2, 0}, {0, -142, 0, 2, 0},
  };
  for (const auto& c : cases) {
    commands::state().command_panel_active = c.panel, commands::state().current_command = c.command;
    s.int_settings[frame::kRegisteredCurveCount] = c.setting20, s.app_mode = c.app_mode;
    s.int_settings[frame::kDrawPendingCurve] = 7;
    correction::Corr_Curv().Command4[5]->setEnabled(true);
    block(one);
    const int count = model().curve_count;
    const bool stored = geometry::store_text_block();
    EXPECT_EQ(stored, c.text == 0) << c.command;
    EXPECT_EQ(model().curve_count, count + (stored ? 1 : 0));
    if (!stored) {
      EXPECT_EQ(drive.boxes().records().back().message.text, frame::text(c.text)) << c.command;
    }
    EXPECT_EQ(s.int_settings[frame::kDrawPendingCurve], c.text == 2417 ? 7 : 0) << c.command;
    const bool untouched = !stored || c.command == 139;
    EXPECT_EQ(correction::Corr_Curv().Command4[5]->isEnabled(), untouched) << c.command;
    EXPECT_EQ(s.int_settings[frame::kRegisteredCurveCount], untouched ? c.setting20 : 0) << c.command;
  }
}

TEST_F(GeoTest, ThePanelButtonStoresTheWaitingBlock) {
  block(text_block({{{0, 0, 0}, {1, 0, 0}}}));
  frame::state().int_settings[frame::kRegisteredCurveCount] = 1;
  const int count = model().curve_count;
  correction::Corr_Curv().Command4[5]->setEnabled(true);
  correction::Corr_Curv().Command4[5]->click();
  EXPECT_EQ(model().curve_count, count + 1);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(GeoTest, BlocksAreReadBackInStoreOrder) {
  ASSERT_EQ(add_curve({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}}), 1);
  geometry::CoefficientArray c(2, 30, 30, 3);
  int nu = 0, nv = 0;
  geometry::coef_de_curv(18, nu, nv, c, 2);
  EXPECT_EQ(nu, 4);
  EXPECT_EQ(nv, 1);
  for (int i = 1; i <= 4; ++i)
    for (int axis = 1; axis <= 3; ++axis) EXPECT_EQ(c(2, i, 1, axis), 3 * (i - 1) + axis);
  // A patch of 3 x 2 coefficients: each axis in turn, u outer, v inner.
  std::vector<double> patch = {3, 2, 0, 0, 0, 0, 0, 0};  // nu, nv and the rest of the head
  for (int axis = 1; axis <= 3; ++axis)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 2; ++j) patch.push_back(100 * axis + 10 * i + j);
  geometry::geo_put_run(500, patch);
  geometry::coef_de_curv(500, nu, nv, c, 1);
  EXPECT_EQ(nu, 3);
  EXPECT_EQ(nv, 2);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 2; ++j)
      for (int axis = 1; axis <= 3; ++axis) EXPECT_EQ(c(1, i, j, axis), 100 * axis + 10 * i + j);
  EXPECT_EQ(c(1, 1, 3, 1), 0);  // beyond the patch's v range: untouched
  EXPECT_EQ(c(2, 1, 1, 1), 1);  // the other block as it was read
  // Curve blocks at the end of the store: one that ends on its last record,
  // then one whose last coefficient lies beyond it and reads as 0.
  for (const int held : {6, 5}) {
    SCOPED_TRACE(held);
    std::vector<double> tail = {2, 1, 0, 0, 0, 0, 0, 0};
    for (int v = 1; v <= held; ++v) tail.push_back(v + 0.5);
    const int64_t at = int64_t(geometry::geo_records().size());
    geometry::geo_put_run(at, tail);
    ASSERT_EQ(geometry::geo_records().size(), size_t(at) + tail.size());
    geometry::coef_de_curv(int(at), nu, nv, c, 1);
    for (int axis = 1; axis <= 3; ++axis)
      for (int i = 1; i <= 2; ++i) {
        const int v = 2 * (axis - 1) + i;
        EXPECT_EQ(c(1, i, 1, axis), v <= held ? v + 0.5 : 0.0) << axis << " " << i;
      }
  }
  // A block larger than the caller's array is reported, not cut silently.
  geometry::CoefficientArray small(1, 2, 1, 3);
  geometry::coef_de_curv(18, nu, nv, small, 1);
  EXPECT_FALSE(error_reports().empty());
}

// What a read gives: its value, or the number of the error it raises.
template <class F>
std::string outcome(F&& read) {
  try {
    return std::to_string(read());
  } catch (const rt::Error& e) {
    return "error " + std::to_string(e.number());
  }
}

// The reads on records the caller holds give what reading the store a
// record at a time gives, whatever the records hold: whole numbers, halves,
// numbers beyond 32 bits, infinities, records past the end or before the
// first.
TEST_F(GeoTest, ReadsOnHeldRecordsGiveWhatTheStoreReadsGive) {
  ASSERT_EQ(add_curve({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}}), 1);
  const int64_t at = int64_t(geometry::geo_records().size());
  // A composite element at `at`: two members named by reference lists, the
  // first list carried on by a negative entry.
  const double big = 3e9, inf = std::numeric_limits<double>::infinity();
  std::vector<double> tail(48, 0.0);
  auto put = [&](int64_t r, double v) { tail[size_t(r - at)] = v; };
  put(at + 2, 1);                      // form: composite
  put(at + 15, 2);                     // two reference lists
  put(at + 16, double(at + 20)), put(at + 17, double(at + 23));
  put(at + 20, -18), put(at + 21, 18);  // one list, carried on
  put(at + 23, 18);
  put(at + 25, 2.5), put(at + 26, 3.5), put(at + 27, -2.5), put(at + 28, -0.0);
  put(at + 29, big), put(at + 30, -big);
  put(at + 32, 2.5), put(at + 33, 1);  // a block of 2.5 coefficients
  for (int k = 0; k < 6; ++k) put(at + 40 + k, 10 + k);  // its coefficients
  geometry::geo_put_run(at, tail);
  // An infinity reaches the store only through the file.
  rt::files().put_bytes(frame::kGeoStoreBytesFile, (at + 31 - 1) * 8 + 1,
                        std::string(reinterpret_cast<const char*>(&inf), 8));
  geometry::geo_reload();
  const std::vector<double>& held = geometry::geo_records();
  ASSERT_EQ(held[size_t(at + 31)], inf);
  for (int64_t r = -1; r < at + int64_t(tail.size()) + 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(outcome([&] { return geometry::geo_int(held, r); }),
              outcome([&] { return geometry::geo_int(r); }));
  }
  // The lists and blocks as the layout reads them, a record at a time.
  auto lists_one_by_one = [](int base, std::vector<int>& lists) {
    lists.clear();
    const int h = frame::state().geo_header_length;
    if (geometry::geo_int(int64_t(base) + 2) <= 0) return lists.push_back(base + h);
    const int m = geometry::geo_int(int64_t(base) + h);
    for (int w = 1; w <= m; ++w) {
      int p = geometry::geo_int(int64_t(base) + h + w);
      int ref = geometry::geo_int(p);
      lists.push_back(std::abs(ref));
      while (ref < 0) {
        ref = geometry::geo_int(++p);
        lists.push_back(std::abs(ref));
      }
    }
  };
  auto block_one_by_one = [](int block, int& nu, int& nv, geometry::CoefficientArray& c) {
    if (block < 1) rt::raise(rt::kBadRecordNumber);
    nu = geometry::geo_int(block);
    nv = geometry::geo_int(int64_t(block) + 1);
    int64_t r = int64_t(block) + 7;
    for (int axis = 1; axis <= 3; ++axis)
      for (int i = 1; i <= nu; ++i)
        for (int j = 1; j <= nv; ++j) c(1, i, j, axis) = geometry::geo_get(++r);
  };
  for (const int base : {int(at), 1, int(at) + 24, -3}) {
    SCOPED_TRACE(base);
    std::vector<int> looked_up, from_held = {99};
    const std::string a = outcome([&] { return (lists_one_by_one(base, looked_up), 0); });
    const std::string b = outcome([&] { return (geometry::block_lists(held, base, from_held), 0); });
    EXPECT_EQ(a, b);
    if (a == "0") {
      EXPECT_EQ(looked_up, from_held);
    }
  }
  for (const int block : {18, int(at) + 32, int(at) + 25, int(at) + 29, int(at) + 31, int(at) + 38, 0}) {
    SCOPED_TRACE(block);
    geometry::CoefficientArray looked_up(1, 30, 30, 3), from_held(1, 30, 30, 3);
    int nu1 = -7, nv1 = -7, nu2 = -7, nv2 = -7;
    const std::string a = outcome([&] { return (block_one_by_one(block, nu1, nv1, looked_up), 0); });
    const std::string b = outcome([&] { return (geometry::read_block(held, block, nu2, nv2, from_held, 1), 0); });
    EXPECT_EQ(a, b);
    EXPECT_EQ(nu1, nu2);
    EXPECT_EQ(nv1, nv2);
    constexpr size_t kValues = 2 * 31 * 31 * 4;  // every index from 0 to its bound
    EXPECT_TRUE(std::equal(looked_up.data(), looked_up.data() + kValues, from_held.data()));
  }
}

TEST_F(GeoTest, DiscardedCurvesStayInTheStoreUnlessTheLastRecordIsSetBack) {
  ASSERT_EQ(add_curve({{{0, 0, 0}, {1, 0, 0}}}), 1);
  const int after_first = model().geo_last_record;
  ASSERT_EQ(add_curve({{{0, 0, 0}, {2, 0, 0}}}), 2);
  model().curve_count = model().store_curve_count = 1;
  ASSERT_EQ(add_curve({{{0, 0, 0}, {3, 0, 0}}}), 2);
  EXPECT_GT(model().curve_table.at(10, 2), after_first + 1);
  model().curve_count = model().store_curve_count = 1;
  model().geo_last_record = after_first;
  ASSERT_EQ(add_curve({{{0, 0, 0}, {4, 0, 0}}}), 2);
  EXPECT_EQ(model().curve_table.at(10, 2), after_first + 1);
  EXPECT_EQ(geometry::geo_get(after_first + 1 + 26), 4.0);  // written over the discarded one
}

TEST_F(GeoTest, TheStoreImageFollowsWritesMadeThroughTheFileAndReload) {
  ASSERT_EQ(add_curve({{{0, 0, 0}, {1, 0, 0}}}), 1);
  const double v = 123.5;
  rt::files().put_bytes(frame::kGeoStoreBytesFile, 5 * 8 + 1, std::string(reinterpret_cast<const char*>(&v), 8));
  geometry::geo_reload();
  EXPECT_EQ(geometry::geo_get(6), 123.5);
  EXPECT_EQ(geometry::geo_get(10000), 0.0);  // past the end reads as zero
  EXPECT_THROW(geometry::geo_put(7, std::nan("")), rt::Error);
}

// A run with one value that is not finite, wherever it stands in a run
// longer than a few wide steps, is refused whole before anything is written;
// the largest, the smallest and a negative zero are values like any other.
TEST_F(GeoTest, ARunWithAValueThatIsNotFiniteIsRefusedWhole) {
  ASSERT_EQ(add_curve({{{0, 0, 0}, {1, 0, 0}}}), 1);
  const double inf = std::numeric_limits<double>::infinity();
  uint64_t payload = 0x7ff0000000000001ull;  // a quiet-less NaN with the lowest payload
  double odd_nan;
  std::memcpy(&odd_nan, &payload, sizeof odd_nan);
  struct Case {
    double value;
    size_t at;
    bool stored;
  };
  const size_t n = 37;
  const Case cases[] = {{inf, 0, false},          {-inf, 18, false},
                        {std::nan(""), n - 1, false}, {odd_nan, n - 5, false},
                        {std::numeric_limits<double>::max(), n - 1, true},
                        {std::numeric_limits<double>::denorm_min(), 0, true},
                        {-0.0, 18, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at) + " " + std::to_string(c.value));
    const std::vector<double> image = geometry::geo_records();
    const std::vector<double> file = store_file();
    std::vector<double> run(n, 2.5);
    run[c.at] = c.value;
    const int64_t at = int64_t(image.size());
    if (!c.stored) {
      EXPECT_THROW(geometry::geo_put_run(at, run), rt::Error);
      EXPECT_EQ(geometry::geo_records(), image);
      EXPECT_EQ(store_file(), file);
      continue;
    }
    geometry::geo_put_run(at, run);
    const double got = geometry::geo_get(at + int64_t(c.at));
    EXPECT_EQ(std::memcmp(&got, &c.value, sizeof got), 0);
    EXPECT_EQ(store_file().size(), file.size() + n);
  }
}

// A run made behind a copy of the memory image: the block becomes the image
// while the image is as copied; after a write or a reload in between, the
// run alone is appended and nothing written meanwhile is lost. Either way
// the file and the image agree; a value that is not finite refuses the run.
TEST_F(GeoTest, ARunBuiltBehindACopyOfTheImageJoinsTheStoreAsTheImageWas) {
  enum class Between { kNothing, kWrite, kReload, kNotFinite };
  for (const Between between : {Between::kNothing, Between::kWrite, Between::kReload, Between::kNotFinite}) {
    SCOPED_TRACE(int(between));
    ASSERT_GE(add_curve({{{0, 0, 0}, {1, 0, 0}}}), 1);
    const uint64_t version = geometry::geo_image_version();
    std::vector<double> block = geometry::geo_records();
    const int64_t first = int64_t(block.size());
    for (int k = 0; k < 70; ++k) block.push_back(0.5 + k);
    if (between == Between::kNotFinite) block[size_t(first) + 69] = std::nan("");
    std::vector<double> expected = block;
    if (between == Between::kWrite) {
      geometry::geo_put(3, 77.0);
      expected[3] = 77.0;
    }
    if (between == Between::kReload) geometry::geo_reload();
    const std::vector<double> file = store_file();
    const double* const held = block.data();
    if (between == Between::kNotFinite) {
      const std::vector<double> image = geometry::geo_records();
      EXPECT_THROW(geometry::geo_put_run_behind_image(first, std::move(block), version), rt::Error);
      EXPECT_EQ(geometry::geo_records(), image);
      EXPECT_EQ(store_file(), file);
      continue;
    }
    geometry::geo_put_run_behind_image(first, std::move(block), version);
    EXPECT_EQ(geometry::geo_records(), expected);
    EXPECT_EQ(store_file(), expected);
    EXPECT_EQ(geometry::geo_records().data() == held, between == Between::kNothing);
    EXPECT_EQ(geometry::geo_get(first + 69), 69.5);
  }
}

TEST_F(GeoTest, EachStoredElementRecordsTheLevelInForce) {
  ASSERT_TRUE(started);
  for (int level : {3, 0, -2, 250}) {
    geometry::neighbours().current_level = level;
    const int curve = add_curve({{{0, 0, 0}, {10, 0, 0}}});
    ASSERT_GT(curve, 0) << level;
    const int b = model().curve_table.at(10, model().store_curve_count);
    EXPECT_EQ(store_file().at(size_t(b + 3)), double(level)) << level;
  }
}

// The curve tables keep each curve's fields through any change of size: one
// more curve at a time, fewer curves, then more fields; rows and fields that
// are new start at zero.
TEST(CurveTable, ResizingKeepsTheSharedCurvesAndZeroesTheNewOnes) {
  geometry::CurveTable<int> t;
  t.resize(3, 0);
  for (int c = 1; c <= 50; ++c) {
    t.resize(3, c);
    for (int f = 0; f <= 3; ++f) t.at(f, c) = 100 * c + f;
  }
  t.resize(3, 20);
  t.resize(3, 22);
  EXPECT_EQ(t.at(2, 20), 2002);
  EXPECT_EQ(t.at(2, 21), 0);
  t.resize(5, 22);
  EXPECT_EQ(t.last_curve(), 22);
  for (int c : {1, 7, 20}) {
    for (int f = 0; f <= 3; ++f) EXPECT_EQ(t.at(f, c), 100 * c + f) << c << " " << f;
    EXPECT_EQ(t.at(5, c), 0);
  }
  EXPECT_THROW(t.at(0, 23), std::out_of_range);
  EXPECT_THROW(t.at(6, 1), std::out_of_range);

  // A copy holds the same fields and goes its own way.
  geometry::CurveTable<int> copy = t;
  copy.at(1, 7) = -1;
  copy.resize(5, 400);
  EXPECT_EQ(t.at(1, 7), 701);
  EXPECT_EQ(t.last_curve(), 22);
  EXPECT_EQ(copy.at(3, 20), 2003);
  EXPECT_EQ(copy.at(3, 400), 0);
}

// The chord cache grows into pages a read gave up while there are some: the
// new entries are origins with the pen up whatever the pages held, what was
// cached stays, and the pages are the cache's own from then on.
TEST(CurvePointPool, GrowsIntoKeptPagesAsOrigins) {
  constexpr size_t kBlock = size_t(1) << 16, kKept = size_t(4) << 20;
  char* given_up = static_cast<char*>(rt::take_pages(kKept));
  std::memset(given_up, 0x5A, kKept);
  rt::keep_pages(given_up, kKept, kKept);
  geometry::CurvePointPool pool;
  pool.assign(1001);
  pool.set(1000, {0.0, 1.5, -2.5, 3.5}, 1);
  pool.resize(3 * kBlock + 10);
  EXPECT_LT(rt::kept_page_bytes(), kKept);
  rt::release_kept_pages();
  EXPECT_EQ(pool.point(1000), (std::array<double, 4>{0.0, 1.5, -2.5, 3.5}));
  EXPECT_EQ(pool.pen(1000), 1);
  for (size_t i = 1001; i < pool.size(); ++i) {
    ASSERT_EQ(pool.point(i), (std::array<double, 4>{})) << i;
    ASSERT_EQ(pool.pen(i), 0) << i;
  }
  pool.set(pool.size() - 1, {0.0, 7.0, 8.0, 9.0}, 1);
  EXPECT_EQ(pool.point(pool.size() - 1)[2], 8.0);
}
