#include "machining/path_writers.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>

#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/shortest_number.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

namespace machining {

namespace {

// Held records are written once they pass this size, so a long program does
// not sit whole in memory.
constexpr size_t kBlockBytes = size_t(1) << 22;

int16_t whole16(int v) {
  if (v < -32768 || v > 32767) rt::raise(rt::kOverflow);
  return int16_t(v);
}

// The next number of a counter that must not pass the 32-bit range.
int next_count(int n) {
  if (n == std::numeric_limits<int>::max()) rt::raise(rt::kOverflow);
  return n + 1;
}

// The run's own record file, written whole each run: over the last run's
// file, which is cut to the new length when the channel closes.
void open_fresh_random(int channel, const rt::Bytes& path, int slot) {
  rt::FileTable& f = rt::files();
  f.close(channel);
  f.open_rewrite(channel, path, rt::Mode::Random, slot);
}

}  // namespace

// ------------------------------------------------------------ reg44.dat, regs44.dat

ToolPathWriter::ToolPathWriter() {
  const auto& s = frame::state();
  points_from_ = int64_t(s.int_settings[frame::kToolPathRecordCount]) + 1;
  element_first_ = int(points_from_);
  first_element_ = s.int_settings[frame::kToolPathElementCount] + 1;
  const int elements = s.int_settings[frame::kToolPathElementCount];
  if (elements >= 1) {
    rt::FileTable& f = rt::files();
    const int ch = kToolPathIndexFile.channel;
    f.close(ch);
    f.open_random(ch, kToolPathIndexFile, kToolPathSlot);
    rt::Bytes last;
    try {
      last = f.get(ch, elements);
    } catch (...) {
      f.close(ch);
      throw;
    }
    f.close(ch);
    template_ = tool_path_index_layout.decode(last);
  }
  // A new element follows no contour, whatever the last one followed, nor
  // is it given up because the last one was; the job and output marks stay
  // as they were.
  template_.contour_curve = 0;
  template_.transform_number = 0;
  template_.given_up = 0;
}

ToolPathWriter::~ToolPathWriter() {
  if (closed_) return;
  try {
    close();
  } catch (...) {
    // Unwinding from another failure, which is the one reported.
  }
}

void ToolPathWriter::ponereg44(ToolPathRecord& record, int code, double x, double y, double z, double dir_x,
                               double dir_y, int dir_z, int path_state) {
  rt::Trap t("ponereg44 ");
  auto& count = frame::state().int_settings[frame::kToolPathRecordCount];
  t([&] { record.code = whole16(code); });
  t([&] {
    record.x = rt::single(x);
    record.y = rt::single(y);
    record.z = rt::single(z);
    record.dir_x = rt::single(dir_x);
    record.dir_y = rt::single(dir_y);
  });
  if (dir_z == -1) {
    record.dir_z = 0;
    record.dir_z_absent = -1;
  } else {
    record.dir_z = float(dir_z);
    record.dir_z_absent = 0;
  }
  t([&] { record.path_state = whole16(path_state); });
  record.marker = 0;
  t([&] {
    const int n = next_count(count);
    tool_path_point_layout.encode_append(record, hold_point(n));
    count = n;
    if (points_.size() >= kBlockBytes) flush_points();
  });
}

void ToolPathWriter::text_line(int code, std::string_view text) {
  auto& count = frame::state().int_settings[frame::kToolPathRecordCount];
  ToolPathTextRecord rec;
  rec.code = whole16(code);
  rec.text.set(rt::Bytes(text));
  const int n = next_count(count);
  tool_path_text_layout.encode_append(rec, hold_point(n));
  count = n;
}

bool ToolPathWriter::end_element(ToolPathIndexRecord rec) {
  const int last = frame::state().int_settings[frame::kToolPathRecordCount];
  if (last < element_first_) return false;
  rec.first_record = element_first_;
  rec.last_record = last;
  index_ += tool_path_index_layout.encode(rec);
  ++frame::state().int_settings[frame::kToolPathElementCount];
  element_first_ = last + 1;
  return true;
}

namespace {

// Writes whole records from `at` on in one block, on the file's own channel.
void write_block(const frame::TempFile& file, int64_t at, const rt::Bytes& data) {
  rt::FileTable& f = rt::files();
  const int ch = file.channel;
  f.close(ch);
  f.open_random(ch, file, kToolPathSlot);
  try {
    f.put_block(ch, at, data);
  } catch (...) {
    f.close(ch);
    throw;
  }
  f.close(ch);
}

}  // namespace

// The held block covers records points_from_ onwards without a gap; a
// record elsewhere starts a new block.
rt::Bytes& ToolPathWriter::hold_point(int64_t n) {
  if (n != points_from_ + int64_t(points_.size() / kToolPathSlot)) {
    flush_points();
    points_from_ = n;
  }
  return points_;
}

void ToolPathWriter::flush_points() {
  if (points_.empty()) return;
  write_block(kToolPathPointsFile, points_from_, points_);
  points_from_ += int64_t(points_.size() / kToolPathSlot);
  points_.clear();
}

void ToolPathWriter::close() {
  closed_ = true;
  flush_points();
  if (index_.empty()) return;
  const int64_t at = int64_t(frame::state().int_settings[frame::kToolPathElementCount]) -
                     int64_t(index_.size() / kToolPathSlot) + 1;
  write_block(kToolPathIndexFile, at, index_);
  index_.clear();
}

// ------------------------------------------------------------ the preliminary path

namespace {

constexpr int kPrevChannel = kPrevMovesFile.channel, kGroupChannel = kPrevGroupsFile.channel;

// The run's records from record 1 on, those from `from` on not yet
// written (kept after writing for the assembly, which reads them next), and
// the group records from `groups_from` on not yet written (the last of them
// the group being filled, as the file holds it).
struct PreliminaryBlocks {
  rt::Bytes records;
  std::vector<PreliminaryPoint> points;  // the records' values, for the assembly
  int64_t from = 1;
  bool given_up = false;  // a write did not complete: only the file tells
  bool ended = false;     // the last block is written
  rt::Bytes groups;
  int64_t groups_from = 1;
  PathSampleRecord open_group;  // the record of group prev_tad_record + 1
};

PreliminaryBlocks& blocks() {
  static PreliminaryBlocks b;
  return b;
}

void write_blocks() {
  PreliminaryBlocks& b = blocks();
  rt::FileTable& f = rt::files();
  const size_t written = size_t(b.from - 1) * kPrevMoveSlot;
  if (b.records.size() > written) {
    f.put_block(kPrevChannel, b.from, std::string_view(b.records).substr(written));
    b.from = int64_t(b.records.size() / kPrevMoveSlot) + 1;
  }
  // The group being filled is written as it stands and kept for the next
  // block.
  const rt::Bytes open = path_sample_layout.encode(b.open_group);
  f.put_block(kGroupChannel, b.groups_from, b.groups + open);
  b.groups_from += int64_t(b.groups.size() / kPathSampleSlot);
  b.groups.clear();
}

// Appends the shortest form of v at `at` (room for rt::kShortestRoom). A
// plain zero, the Z of every point of a flat contour, is written here.
[[gnu::always_inline]] inline char* append_number(char* at, double v) {
  if (std::bit_cast<uint64_t>(v) == 0) {
    *at = '0';
    return at + 1;
  }
  return rt::shortest_chars(at, v);
}

// The same for a whole number: below 10^5 the shortest form of its double is
// its plain digits, which the whole-number writer gives without the search;
// one digit (every side and most elements) is written here.
[[gnu::always_inline]] inline char* append_whole(char* at, int v) {
  if (v > -10 && v < 10) {
    if (v < 0) *at++ = '-';
    *at = char('0' + (v < 0 ? -v : v));
    return at + 1;
  }
  if (v > -100000 && v < 100000) return std::to_chars(at, at + 32, v).ptr;
  return append_number(at, double(v));
}

}  // namespace

void begin_preliminary_path() {
  rt::Trap t("mecaniza ");
  State& m = state();
  rt::FileTable& f = rt::files();
  t([&] { open_fresh_random(kPrevChannel, kPrevMovesFile, kPrevMoveSlot); });
  t([&] { open_fresh_random(kGroupChannel, kPrevGroupsFile, kPathSampleSlot); });
  m.prev_path_record_count = 0;
  m.prev_group_count = 0;
  m.prev_tad_record = 0;
  m.prev_box_min_x = m.prev_box_min_y = 99999;
  m.prev_box_max_x = m.prev_box_max_y = -99999;
  PreliminaryBlocks& b = blocks();
  // The record buffers keep their room: the next run is usually as long.
  rt::Bytes room = std::move(b.records);
  room.clear();
  std::vector<PreliminaryPoint> points = std::move(b.points);
  points.clear();
  b = PreliminaryBlocks{};
  b.records = std::move(room);
  b.points = std::move(points);
  b.open_group.first_record = 1;
  t([&] { f.put(kGroupChannel, 1, path_sample_layout.encode(b.open_group)); });
  const rt::Bytes entry = repass_entry_path(m.repass_count);
  t([&] { f.close(kRepassEntryChannel); });
  if (frame::command_state().current_command == cmd::kMachineNewContour) {
    t([&] { f.open_append(kRepassEntryChannel, entry); });
  } else {
    // Written over the last run's file rather than cut to nothing first: the
    // system would let go of the old file's pages, which may still be on
    // their way to the disk, and take fresh ones.
    t([&] { f.open_rewrite(kRepassEntryChannel, entry, rt::Mode::Output); });
  }
}

void expect_preliminary_points(size_t points) {
  PreliminaryBlocks& b = blocks();
  b.records.reserve(b.records.size() + points * kPrevMoveSlot);
  b.points.reserve(b.points.size() + points);
}

void ponereg44_new(int check_flag_a, int check_flag_b, int code, double x, double y, double z, double dir_x,
                   double dir_y, int element_number, int side, double second_x, double second_y, double second_z) {
  rt::Trap t("ponereg44_new ");
  // The same objects at every point of every run: looked up once.
  struct Held {
    State& m;
    PreliminaryBlocks& b;
    const frame::State& fs;
    rt::FileTable& files;
    const geometry::Model& model;
  };
  static const Held held{state(), blocks(), frame::state(), rt::files(), geometry::model()};
  State& m = held.m;
  PreliminaryBlocks& b = held.b;
  const frame::State& fs = held.fs;
  rt::FileTable& files = held.files;
  const double lift = fs.active_param_11;
  ToolPathPrevRecord rec;
  t([&] {
    rec.check_flag_a = whole16(check_flag_a);
    rec.check_flag_b = whole16(check_flag_b);
    rec.code = whole16(code);
    rec.side = whole16(side);
  });
  t([&] {
    rec.x = rt::single(x);
    rec.y = rt::single(y);
    rec.z = rt::single(z - lift);
    rec.dir_x = rt::single(dir_x);
    rec.dir_y = rt::single(dir_y);
    rec.element_number = rt::single(element_number);
    rec.second_x = rt::single(second_x);
    rec.second_y = rt::single(second_y);
    rec.second_z = rt::single(second_z - lift);
    rec.segment_tag = rt::round_half_even(m.segment_tag);
  });
  t([&] {
    m.prev_path_record_count = next_count(m.prev_path_record_count);
    tool_path_prev_layout.encode_append(rec, b.records);
    b.points.push_back({rec.x, rec.y, rec.z, rec.dir_x, rec.dir_y, rec.element_number, rec.second_x, rec.second_y,
                        rec.second_z, rec.check_flag_a, rec.check_flag_b, rec.side});
  });
  const double r = held.model.current_radius;
  const double ox = x + r * dir_x / 1000, oy = y + r * dir_y / 1000;
  t([&] {
    // Five numbers of at most 25 characters, their commas and the line end,
    // and the room the last number's writer needs past its start.
    char line[4 * 26 + rt::kShortestRoom + 2];
    char* at = append_number(line, code == 29 ? ox : x);
    *at++ = ',';
    at = append_number(at, code == 29 ? oy : y);
    *at++ = ',';
    at = append_number(at, z - lift);
    *at++ = ',';
    at = append_whole(at, element_number);
    *at++ = ',';
    at = append_whole(at, side);
    // The line and its end in one write.
    *at++ = '\r';
    *at++ = '\n';
    files.print_part(kRepassEntryChannel, std::string_view(line, size_t(at - line)));
  });
  // The box takes the moved point whatever the code; an equal value leaves it.
  auto widen = [&](double px, double py) {
    if (px < m.prev_box_min_x) m.prev_box_min_x = px;
    if (px > m.prev_box_max_x) m.prev_box_max_x = px;
    if (py < m.prev_box_min_y) m.prev_box_min_y = py;
    if (py > m.prev_box_max_y) m.prev_box_max_y = py;
  };
  widen(ox, oy);
  widen(second_x, second_y);
  ++m.prev_group_count;
  if (m.prev_group_count > 10) {
    // The record that closes a group belongs to it and the count restarts
    // at 1: eleven records in the first group, ten in every later one.
    ++m.prev_tad_record;
    m.prev_group_count = 1;
    PathSampleRecord& g = b.open_group;
    t([&] {
      g.min_x = rt::single(m.prev_box_min_x);
      g.min_y = rt::single(m.prev_box_min_y);
      g.max_x = rt::single(m.prev_box_max_x);
      g.max_y = rt::single(m.prev_box_max_y);
    });
    g.last_record = m.prev_path_record_count;
    path_sample_layout.encode_append(g, b.groups);
    m.prev_box_min_x = m.prev_box_min_y = 99999;
    m.prev_box_max_x = m.prev_box_max_y = -99999;
    // The next group's record starts from the closed one's buffer.
    g.first_record = m.prev_path_record_count + 1;
  }
  if (b.records.size() - size_t(b.from - 1) * kPrevMoveSlot >= kBlockBytes && !t([&] { write_blocks(); }))
    b.given_up = true;
}

void end_preliminary_path() {
  rt::Trap t("mecaniza ");
  State& m = state();
  PathSampleRecord& g = blocks().open_group;
  t([&] {
    g.min_x = rt::single(m.prev_box_min_x);
    g.min_y = rt::single(m.prev_box_min_y);
    g.max_x = rt::single(m.prev_box_max_x);
    g.max_y = rt::single(m.prev_box_max_y);
  });
  g.last_record = m.prev_path_record_count;
  PreliminaryBlocks& b = blocks();
  if (!t([&] { write_blocks(); })) b.given_up = true;
  b.ended = true;
  rt::FileTable& f = rt::files();
  t([&] { f.close(kRepassEntryChannel); });
  t([&] { f.close(kGroupChannel); });
  t([&] { f.close(kPrevChannel); });
}

const std::vector<PreliminaryPoint>* written_preliminary_points() {
  const PreliminaryBlocks& b = blocks();
  return b.ended && !b.given_up ? &b.points : nullptr;
}

}  // namespace machining
