#include "geometry/store.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "frame/command_codes.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/messages.h"
#include "frame/command_state.h"
#include "frame/slots.h"
#include "geometry/neighbours.h"
#include "geometry/text_block_read.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/text.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

namespace geometry {

namespace {

// Bumped by every change of the memory image made here (and nothing else
// writes it) and every load.
uint64_t image_version = 0;

[[gnu::noinline]] GeoStoreMirror& look_again(GeoStoreMirror& m, rt::FileTable& f);

GeoStoreMirror& mirror() {
  // Looked up once: every read of a record asks, a repaint millions of times.
  static GeoStoreMirror& m = model().geo_store;
  static rt::FileTable& f = rt::files();
  if (m.current(f.generation())) [[likely]]
    return m;
  return look_again(m, f);
}

// Out of line, so that the look above stays a few instructions: a
// registration and a repaint ask once a curve, a million times.
[[gnu::noinline]] GeoStoreMirror& look_again(GeoStoreMirror& m, rt::FileTable& f) {
  const std::string& path = f.path(frame::kGeoStoreFile);  // 52 when the store is not open
  if (!m.loaded || m.path != path) {
    const int64_t n = f.record_count(frame::kGeoStoreFile);
    const rt::Bytes all = f.get_block(frame::kGeoStoreFile, 1, n);
    m.records.assign(size_t(n + 1), 0.0);
    if (n > 0) std::memcpy(&m.records[1], all.data(), size_t(n) * 8);
    m.path = path;
    m.loaded = true;
    ++image_version;
  }
  m.channels_seen = f.generation();
  return m;
}

// The image's size before a run written meanwhile, while it is written
// (0: none is).
size_t image_before_writing = 0;

void remember(GeoStoreMirror& m, int64_t record, double value) {
  ++image_version;
  if (size_t(record) >= m.records.size()) m.records.resize(size_t(record) + 1, 0.0);
  m.records[size_t(record)] = value;
}



}  // namespace

double geo_get(int64_t record) {
  // Refused before the store is looked at.
  if (record < 1) rt::raise(rt::kBadRecordNumber);
  return geo_get(mirror().records, record);
}

int geo_int(int64_t record) { return rt::round_half_even(geo_get(record)); }

const std::vector<double>& geo_records() { return mirror().records; }

void geo_put(int64_t record, double value) {
  geo_finish_writing();
  rt::finite(value);
  GeoStoreMirror& m = mirror();
  rt::files().put(frame::kGeoStoreFile, record, rt::pack(value));
  remember(m, record, value);
}

namespace {
// Checks the run and writes it to the file; the memory image is the caller's.
// Whether every value is finite: its exponent bits not all set, which is
// when adding one to the exponent carries into the sign bit. Two values a
// step, without a branch, so that a read's run of millions goes quickly.
bool all_finite(const double* values, size_t count) {
  typedef uint64_t Pair __attribute__((vector_size(16)));
  constexpr uint64_t kExponent = 0x7ff0000000000000ull, kOne = 0x0010000000000000ull;
  Pair carries = {0, 0};
  size_t i = 0;
  // Eight values a turn of the loop, its own steps spread over them.
  for (; i + 8 <= count; i += 8) {
    Pair bits[4];
    std::memcpy(bits, values + i, sizeof bits);
    carries |= ((bits[0] & kExponent) + kOne) | ((bits[1] & kExponent) + kOne) | ((bits[2] & kExponent) + kOne) |
               ((bits[3] & kExponent) + kOne);
  }
  for (; i + 2 <= count; i += 2) {
    Pair bits;
    std::memcpy(&bits, values + i, sizeof bits);
    carries |= (bits & kExponent) + kOne;
  }
  uint64_t carry = carries[0] | carries[1];
  for (; i < count; ++i) {
    uint64_t bits;
    std::memcpy(&bits, values + i, sizeof bits);
    carry |= (bits & kExponent) + kOne;
  }
  return (carry >> 63) == 0;
}

// The checks of a run, raised before anything is written.
void check_run(int64_t first, const double* values, size_t count) {
  if (first < 1) rt::raise(rt::kBadRecordNumber);
  if (!all_finite(values, count))
    for (size_t i = 0; i < count; ++i) rt::finite(values[i]);
}

// The values as they lie in memory are the records' bytes.
std::string_view run_bytes(const double* values, size_t count) {
  return std::string_view(reinterpret_cast<const char*>(values), count * 8);
}

GeoStoreMirror& put_run_in_file(int64_t first, const double* values, size_t count) {
  geo_finish_writing();
  check_run(first, values, count);
  GeoStoreMirror& m = mirror();
  rt::files().put_bytes(frame::kGeoStoreBytesFile, (first - 1) * 8 + 1, run_bytes(values, count));
  return m;
}
GeoStoreMirror& put_run_in_file(int64_t first, const std::vector<double>& values) {
  return put_run_in_file(first, values.data(), values.size());
}

// The run written into the memory image.
void into_image(GeoStoreMirror& m, int64_t first, const double* values, size_t count) {
  if (count == 0) return;
  ++image_version;
  // Appending at the end (an import's block write) fills nothing twice.
  if (size_t(first) == m.records.size()) {
    m.records.insert(m.records.end(), values, values + count);
    return;
  }
  const size_t end = size_t(first) + count;
  if (end > m.records.size()) m.records.resize(end, 0.0);
  std::memcpy(&m.records[size_t(first)], values, count * sizeof(double));
}
void into_image(GeoStoreMirror& m, int64_t first, const std::vector<double>& values) {
  into_image(m, first, values.data(), values.size());
}
}  // namespace

void geo_put_run(int64_t first, const std::vector<double>& values) {
  into_image(put_run_in_file(first, values), first, values);
}

void geo_put_run(int64_t first, const double* values, size_t count) {
  into_image(put_run_in_file(first, values, count), first, values, count);
}

void geo_put_run(int64_t first, std::vector<double>&& values) {
  GeoStoreMirror& m = put_run_in_file(first, values);
  // An import's block appended to a smaller image: the image moves in front
  // of the block inside the block's own memory and the block becomes the
  // image, instead of a second copy of a file-sized run.
  if (!values.empty() && size_t(first) == m.records.size() && m.records.size() <= values.size() &&
      values.capacity() >= values.size() + m.records.size()) {
    values.insert(values.begin(), m.records.begin(), m.records.end());
    m.records = std::move(values);
    values.clear();
    ++image_version;
    return;
  }
  into_image(m, first, values);
}

void geo_put_run_behind_image(int64_t first, std::vector<double>&& block, uint64_t version) {
  if (first < 1 || size_t(first) > block.size()) rt::raise(rt::kBadRecordNumber);
  const double* const run = block.data() + first;
  const size_t count = block.size() - size_t(first);
  GeoStoreMirror& m = put_run_in_file(first, run, count);
  if (version == image_version && m.records.size() == size_t(first)) {
    m.records = std::move(block);
    block.clear();
    ++image_version;
    return;
  }
  into_image(m, first, run, count);
}

void geo_put_run_behind_image_meanwhile(int64_t first, std::vector<double>&& block, uint64_t version) {
  geo_finish_writing();
  if (first < 1 || size_t(first) > block.size()) rt::raise(rt::kBadRecordNumber);
  GeoStoreMirror& m = mirror();
  const size_t count = block.size() - size_t(first);
  if (count == 0 || version != image_version || m.records.size() != size_t(first)) {
    geo_put_run_behind_image(first, std::move(block), version);
    return;
  }
  check_run(first, block.data() + first, count);
  // The block's memory stays where it is as it becomes the image: the
  // helper writes from the image, which nothing changes until it is done.
  rt::files().put_bytes_meanwhile(frame::kGeoStoreBytesFile, (first - 1) * 8 + 1,
                                  run_bytes(block.data() + first, count));
  m.records = std::move(block);
  block.clear();
  ++image_version;
  image_before_writing = size_t(first);
}

void geo_finish_writing() {
  if (image_before_writing == 0) return;
  const size_t before = std::exchange(image_before_writing, 0);
  try {
    rt::files().finish_writing(frame::kGeoStoreBytesFile);
  } catch (...) {
    GeoStoreMirror& m = model().geo_store;
    m.records.resize(before);
    m.records.shrink_to_fit();
    ++image_version;
    throw;
  }
}

void geo_finish_writing_past_traps() {
  try {
    geo_finish_writing();
  } catch (const rt::Error& e) {
    throw StoreWriteFailed{e};
  }
}

uint64_t geo_image_version() {
  mirror();
  return image_version;
}

void geo_reload() {
  geo_finish_writing();
  model().geo_store = {};
  ++image_version;
}

void set_curve_rows(int last_row) {
  Model& g = model();
  g.curve_table.resize(g.curve_table_width, last_row);
  g.curve_real_table.resize(g.curve_real_width, last_row);
  g.curve_state_table.resize(g.curve_state_width, last_row);
  g.curve_end_table.resize(g.curve_end_width, last_row);
}

void set_curve_tables(const int (&widths)[4], int last_row) {
  Model& g = model();
  g.curve_table_width = widths[0];
  g.curve_real_width = widths[1];
  g.curve_state_width = widths[2];
  g.curve_end_width = widths[3];
  set_curve_rows(last_row);
}

StoreEnd store_end() {
  const Model& g = model();
  return {g.curve_count, g.store_curve_count, g.geo_last_record};
}

void set_curve_counts(int n) {
  Model& g = model();
  g.curve_count = g.store_curve_count = n;
}

void lower_curve_counts() {
  Model& g = model();
  --g.curve_count;
  --g.store_curve_count;
}

void set_store_end(const StoreEnd& end) {
  Model& g = model();
  g.curve_count = end.curve_count;
  g.store_curve_count = end.store_curve_count;
  g.geo_last_record = end.geo_last_record;
}

std::vector<int> block_lists(int base) {
  std::vector<int> lists;
  block_lists(base, lists);
  return lists;
}

void block_lists(const std::vector<double>& records, int base, std::vector<int>& lists) {
  lists.clear();
  const int h = frame::state().geo_header_length;
  if (const int own = simple_block_list(records, base, h)) {
    lists.push_back(own);
    return;
  }
  const int m = geo_int(records, int64_t(base) + h);
  for (int w = 1; w <= m; ++w) {
    int p = geo_int(records, int64_t(base) + h + w);
    int ref = geo_int(records, p);
    lists.push_back(std::abs(ref));
    while (ref < 0) {
      ref = geo_int(records, ++p);
      lists.push_back(std::abs(ref));
    }
  }
}

void read_block(const std::vector<double>& records, int block_record, int& nu, int& nv,
                CoefficientArray& coefficients, int block_index) {
  if (block_record < 1) rt::raise(rt::kBadRecordNumber);
  nu = geo_int(records, block_record);
  nv = geo_int(records, int64_t(block_record) + 1);
  int64_t r = int64_t(block_record) + 7;
  const size_t held = records.size();
  const double* const from = records.data();
  // A block inside the array (a drawing or a registration reads a million)
  // is filled without a range check per coefficient.
  if (const int n = nu, m = nv; block_inside(coefficients, block_index, n, m)) {
    // The next v index lies an axis row further, the next u index a v row.
    const size_t next_j = size_t(coefficients.upper(3) + 1), next_i = size_t(coefficients.upper(2) + 1) * next_j;
    double* const first = coefficients.data() + coefficients.offset_unchecked(block_index, 0, 1, 0);
    // A curve's block (one v row) lying wholly inside the store: read with
    // no check per value.
    if (m == 1 && n >= 0 && size_t(r) + 3 * size_t(n) < held) {
      const double* at = from + r + 1;
      for (size_t axis = 1; axis <= 3; ++axis) {
        double* to = first + next_i + axis;
        for (int i = 1; i <= n; ++i, to += next_i) *to = *at++;
      }
      return;
    }
    for (size_t axis = 1; axis <= 3; ++axis)
      for (int i = 1; i <= n; ++i) {
        double* to = first + size_t(i) * next_i + axis;
        for (int j = 1; j <= m; ++j, to += next_j) {
          ++r;
          *to = size_t(r) < held ? from[size_t(r)] : 0.0;
        }
      }
    return;
  }
  for (int axis = 1; axis <= 3; ++axis)
    for (int i = 1; i <= nu; ++i)
      for (int j = 1; j <= nv; ++j) {
        ++r;
        coefficients(block_index, i, j, axis) = size_t(r) < held ? from[size_t(r)] : 0.0;
      }
}

void block_lists(int base, std::vector<int>& lists) { block_lists(geo_records(), base, lists); }

void read_block(int block_record, int& nu, int& nv, CoefficientArray& coefficients, int block_index) {
  read_block(geo_records(), block_record, nu, nv, coefficients, block_index);
}

void coef_de_curv(int block_record, int& nu, int& nv, CoefficientArray& coefficients, int block_index) {
  rt::Trap t("coef_de_curv ");
  t([&] { read_block(block_record, nu, nv, coefficients, block_index); });
}

namespace {

// Whether the command panel and the registration allow a curve to be stored;
// says why not in a message box.
bool may_store(rt::Trap& t) {
  frame::State& s = frame::state();
  rt::Bytes busy;
  t([&] { frame::coge_cadtext(2417, 2417, busy); });
  if (frame::command_state().command_panel_active >= 1 && frame::command_state().current_command != cmd::kRangeStart &&
      frame::command_state().current_command != cmd::kRangeEnd &&
      frame::command_state().current_command != cmd::kCurveThroughPoints &&
      frame::command_state().current_command != cmd::kSmoothingFirstLimit &&
      frame::command_state().current_command != cmd::kSmoothingSecondLimit) {
    t([&] { frame::show_message(busy); });
    return false;
  }
  t([&] { s.int_settings[frame::kDrawPendingCurve] = 0; });
  if (s.app_mode != 3 && s.int_settings[frame::kRegisteredCurveCount] == 0) {
    const int c = frame::command_state().current_command;
    if (c != cmd::kSplitCurve && c != cmd::kCurveThroughPoints && c != cmd::kChain && c != cmd::kExplodeCurve &&
        c != cmd::kSplitPickPoint) {
      t([&] { frame::tell(1579); });
      return false;
    }
  }
  return true;
}

bool store_read_block(rt::Trap& t, const TextBlockRead& block);

}  // namespace

bool store_text_block() {
  rt::Trap t("corrcurvCommand4_Click ");
  if (!may_store(t)) return false;
  return store_read_block(t, read_text_block(t, kTextBlockFile, kTextBlockPath));
}

bool store_text_block(const TextBlockRead& block) {
  rt::Trap t("corrcurvCommand4_Click ");
  if (!may_store(t)) return false;
  return store_read_block(t, block);
}

namespace {

bool store_read_block(rt::Trap& t, const TextBlockRead& block) {
  frame::State& s = frame::state();
  Model& g = model();
  NeighbourState& nb = neighbours();
  const int groups = block.groups;
  auto refuse = [&] {
    t([&] { frame::tell(4531); });
    return false;
  };
  if (groups < 1) return refuse();
  const std::vector<TextBlockGroup>& read = block.read;

  // Only a complete block is stored: at least the terminating group, read as
  // the last group, and a real segment in every group before it. Anything
  // else would leave a block count that does not match the blocks written.
  const int m = groups - 1;
  bool complete = groups >= 1 && int(read.size()) == groups && read.back().n < 0;
  for (int k = 0; complete && k < m; ++k) complete = read[size_t(k)].n >= 1;
  if (!complete) return refuse();
  // Registration, drawing and every conversion work with at most 30
  // coefficients a segment: a longer one is refused here, once, instead of
  // failing in each of them. The curve is named by the number it would get.
  for (int k = 0; k < m; ++k)
    if (read[size_t(k)].n > kMaxStoredOrder) {
      t([&] { frame::show_message(frame::text(1519) + " " + frame::text(442) + " " + std::to_string(g.curve_count + 1)); });
      return false;
    }

  t([&] {
    ++g.curve_count;
    ++g.store_curve_count;
    g.stored_entity_counter += 6;
    if (g.store_curve_count > g.curve_state_table.last_curve()) set_curve_rows(g.store_curve_count + 30);
  });
  const int b = g.geo_last_record + 1;
  t([&] { g.curve_table.at(10, g.store_curve_count) = b; });

  // The element in one write; the reserved records keep what they hold.
  t([&] {
    int64_t end = int64_t(b) + 15 + m;
    for (int k = 0; k < m; ++k) end += 8 + 3 * read[size_t(k)].n;
    std::vector<double> run(size_t(end - b), 0.0);
    auto at = [&](int64_t r) -> double& { return run[size_t(r - b - 1)]; };
    for (int64_t r = b + 1; r <= end; ++r) at(r) = geo_get(r);
    at(b + 1) = 10.0;
    at(b + 2) = -1.0;
    at(b + 3) = nb.current_level;
    at(b + 15) = m;
    int64_t last = int64_t(b) + 15 + m;
    for (int k = 1; k <= m; ++k) {
      const TextBlockGroup& grp = read[size_t(k - 1)];
      const int64_t r = last + 1;
      at(b + 15 + k) = double(r);
      at(r) = grp.n;
      at(r + 1) = 1.0;
      at(r + 2) = double(k - 1) / m;
      at(r + 3) = 0.0;
      at(r + 4) = double(k) / m;
      at(r + 5) = 1.0;
      at(r + 7) = g.curve_count;
      for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < grp.n; ++i) at(r + 8 + axis * grp.n + i) = grp.c[size_t(i)][size_t(axis)];
      last = r + 7 + 3 * grp.n;
    }
    geo_put_run(int64_t(b) + 1, run);
    g.geo_block_list_base = b + 15;
    g.geo_last_record = int(last);
  });

  if (frame::command_state().current_command != cmd::kChain) {
    t([&] { frame::curve_storing_done(); });
    t([&] { s.int_settings[frame::kRegisteredCurveCount] = 0; });
  }
  return true;
}

}  // namespace

}  // namespace geometry
