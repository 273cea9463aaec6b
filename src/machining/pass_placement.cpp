// The pass placement (mecaniza_1), the look-back along the path (tramoprev)
// and the in-memory records of one operation they share with the check
// loop.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "frame/formatting.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/contour_points.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "machining/arc_tracing.h"
#include "machining/contour_index.h"
#include "machining/state.h"
#include "machining/tool_path.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"

namespace machining {

// texts: 891 892 894 897 900 903 906 909 910 911 914 915 916

// ---------------------------------------------------------------- the records in memory

void OperationPath::put_segment_elsewhere(int n, const SegmentRecord& r) {
  if (n < 1) rt::raise(rt::kBadRecordNumber);
  if (size_t(n) > segments.size()) segments.resize(size_t(n));
  segments[size_t(n - 1)] = r;
}
void OperationPath::put_link_elsewhere(int w, const CurveMachiningLinkRecord& r) {
  if (w < 1) rt::raise(rt::kBadRecordNumber);
  if (size_t(w) > links.size()) links.resize(size_t(w));
  links[size_t(w - 1)] = r;
}
SegmentRecord& OperationPath::put_checked_elsewhere(int n, const SegmentRecord& r, int16_t mark) {
  if (n < 1) rt::raise(rt::kBadRecordNumber);
  if (size_t(n) > checked.size()) checked.resize(size_t(n)), checked_mark.resize(size_t(n));
  checked[size_t(n - 1)] = r;
  checked_mark[size_t(n - 1)] = mark;
  return checked[size_t(n - 1)];
}
namespace {
bool join_operation_files();
}

// Keeps the room of the last operation: the next one is usually as long.
// The records are written on meanwhile by a helper: it finishes first.
void OperationPath::clear() {
  join_operation_files();
  segments.clear();
  checked.clear();
  checked_mark.clear();
  links.clear();
}

OperationPath& operation_path() {
  static OperationPath p;
  return p;
}

namespace {

// Whole records over the start of a record file, in one write; the records
// beyond keep what the file held.
void write_records(const frame::TempFile& file, int slot, const rt::Bytes& data) {
  if (data.empty()) return;
  rt::FileTable& f = rt::files();
  const int ch = f.free_number();
  f.open_random(ch, file, slot);
  try {
    f.put_block(ch, 1, data);
  } catch (...) {
    f.close(ch);
    throw;
  }
  f.close(ch);
}

// The records one after the other in `out`, each encoded where its slot
// lies: `out` is sized once (only bytes it did not hold before are cleared,
// and a kept buffer of the same size is not touched) rather than grown a
// slot at a time.
template <class Record, class Layout>
void encode_all(const std::vector<Record>& records, const Layout& layout, rt::Bytes& out) {
  out.resize(records.size() * Layout::size);
  for (size_t k = 0; k < records.size(); ++k) layout.encode_into(records[k], out.data() + k * Layout::size);
}

// The encoding buffers keep their room between operations: a path of 10^4
// records takes megabytes, which fresh memory would fault in page by page
// on every operation.
struct FileBuffers {
  rt::Bytes segments, checked, links;
};
FileBuffers& file_buffers() {
  static FileBuffers b;
  return b;
}

// A checked copy goes through the contour segment layout: 104 bytes, the
// mark in the two bytes at 102; never-written slots are left as they were.
// `chk` holds the slots as the file held them (zeros past its end), read
// straight over the last operation's bytes (a buffer cleared first would be
// a megabyte of zeros written for nothing); each record is written over its
// slot's first bytes.
void merge_checked(const OperationPath& p, rt::Bytes& chk) {
  // Each record is encoded where its slot lies, the slot's bytes past the
  // first 104 put back after it: encoded on the stack and copied on, the
  // copy's wide reads would wait on the fields' narrower stores.
  for (size_t k = 0; k < p.checked.size(); ++k) {
    if (p.checked_mark[k] != 0) {
      char* slot = chk.data() + k * kSegmentSlot;
      char tail[kSegmentSlot - 104];
      std::memcpy(tail, slot + 104, sizeof tail);
      segment_layout.encode_into(p.checked[k], slot);
      const int16_t mark = p.checked_mark[k];
      slot[102] = char(uint16_t(mark) & 0xff);
      slot[103] = char(uint16_t(mark) >> 8);
      std::memcpy(slot + 104, tail, sizeof tail);
    }
  }
}

// ---------------------------------------------------------------- written meanwhile

// The three files written by a helper thread while the caller goes on with
// the assembly. Its writes go straight to the files the table would open:
// nothing else has them open (start_operation_files makes sure), and until
// the helper is done every other use of them waits (rt::BusyFiles).
struct FilesMeanwhile {
  std::thread helper;
  std::unique_ptr<rt::BusyFiles> busy;
  bool written = false;  // the helper wrote all three
  ~FilesMeanwhile() {
    if (helper.joinable()) helper.join();
  }
};
FilesMeanwhile& files_meanwhile() {
  static FilesMeanwhile w;
  return w;
}

// Waits for the helper, if one was started; true when it wrote the files.
bool join_operation_files() {
  FilesMeanwhile& w = files_meanwhile();
  if (!w.helper.joinable()) return false;
  w.helper.join();
  w.busy.reset();
  return std::exchange(w.written, false);
}

// Reads the first bytes of a file into `out`, zeros past its end, as the
// table reads a block over a kept buffer. False when the system refused.
bool read_start(int fd, size_t count, rt::Bytes& out) {
  out.resize(count);
  size_t at = 0;
  while (at < count) {
    const ssize_t n = ::pread(fd, out.data() + at, count - at, off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    at += size_t(n);
  }
  std::memset(out.data() + at, 0, count - at);
  return true;
}

// One file opened as the table opens a record file (made when missing,
// never cut); false when anything failed.
bool with_file(const std::filesystem::path& host, const std::function<bool(int)>& use) {
  const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool ok = use(fd);
  return ::close(fd) == 0 && ok;
}

// The helper's work: what write_operation_files does through the table, in
// the same order, with the same bytes. Any failure leaves the rest to the
// caller's own writing, which meets it again and reports it.
bool write_files_meanwhile(const std::filesystem::path (&hosts)[3]) {
  try {
    const OperationPath& p = operation_path();
    FileBuffers& b = file_buffers();
    encode_all(p.segments, segment_layout, b.segments);
    if (!b.segments.empty() && !with_file(hosts[0], [&](int fd) { return rt::write_run(fd, 0, b.segments) == 0; }))
      return false;
    if (p.checked.empty()) {
      b.checked.clear();
    } else if (!with_file(hosts[1], [&](int fd) {
                 if (!read_start(fd, p.checked.size() * kSegmentSlot, b.checked)) return false;
                 merge_checked(p, b.checked);
                 return rt::write_run(fd, 0, b.checked) == 0;
               })) {
      return false;
    }
    encode_all(p.links, point_link_layout, b.links);
    return b.links.empty() || with_file(hosts[2], [&](int fd) { return rt::write_run(fd, 0, b.links) == 0; });
  } catch (...) {
    return false;
  }
}

}  // namespace

void start_operation_files() {
  FilesMeanwhile& w = files_meanwhile();
  join_operation_files();
  rt::FileTable& f = rt::files();
  std::filesystem::path hosts[3];
  try {
    hosts[0] = rt::host_path(kSegmentsFile);
    hosts[1] = rt::host_path(kCheckedSegmentsFile);
    hosts[2] = rt::host_path(kPointLinksFile);
  } catch (...) {
    return;  // written at the end, where the failure is reported
  }
  for (const auto& h : hosts)
    if (f.holds_file(h)) return;
  w.written = false;
  w.busy = std::make_unique<rt::BusyFiles>(std::vector<std::filesystem::path>(std::begin(hosts), std::end(hosts)));
  try {
    w.helper = std::thread([&w, hosts] {
      w.written = write_files_meanwhile(hosts);
      w.busy->done();
    });
  } catch (...) {
    w.busy.reset();
  }
}

void write_operation_files() {
  if (join_operation_files()) return;
  const OperationPath& p = operation_path();
  FileBuffers& b = file_buffers();
  encode_all(p.segments, segment_layout, b.segments);
  write_records(kSegmentsFile, kSegmentSlot, b.segments);
  if (p.checked.empty()) {
    b.checked.clear();
  } else {
    rt::FileTable& f = rt::files();
    const int ch = f.free_number();
    f.open_random(ch, kCheckedSegmentsFile, kSegmentSlot);
    try {
      f.get_block_into(ch, 1, int64_t(p.checked.size()), b.checked);
    } catch (...) {
      f.close(ch);
      throw;
    }
    f.close(ch);
  }
  merge_checked(p, b.checked);
  write_records(kCheckedSegmentsFile, kSegmentSlot, b.checked);
  encode_all(p.links, point_link_layout, b.links);
  write_records(kPointLinksFile, kPointLinkSlot, b.links);
}


// ---------------------------------------------------------------- look-back

LookbackResult tramoprev(int path_record, double x, double y, int& found_count) {
  rt::Trap trap("tramoprev ");
  State& m = state();
  const OperationPath& p = operation_path();
  const double r = geometry::model().current_radius;
  const double lookback = frame::state().active_param_9;
  const double unit_limit = frame::state().real_settings[frame::kVanishingLength];
  LookbackResult out;
  // The walk visits each record at most once, downwards.
  const int floor = std::max(m.lookback_first_record, 1);
  int k = path_record;
  for (;; --k) {
    if (k < floor) {
      out.found = -1;
      break;
    }
    const SegmentRecord rec = p.checked_record(k);
    double length = 0;
    const bool current = k == path_record;
    const double cx = rec.start[0] - r * rec.end_normal[0], cy = rec.start[1] - r * rec.end_normal[1];
    if (rec.kind >= 0) {
      length = current ? std::hypot(x - cx, y - cy)
                       : std::sqrt((rec.end[0] - rec.start[0]) * (rec.end[0] - rec.start[0]) +
                                   (rec.end[1] - rec.start[1]) * (rec.end[1] - rec.start[1]) +
                                   (rec.end[2] - rec.start[2]) * (rec.end[2] - rec.start[2]));
    }
    if (out.walked + length < lookback) {
      out.walked += length;
      continue;
    }
    // A record of no length (the look-back used up exactly there) gives t 0.
    const double t = length > 0 ? (length + out.walked - lookback) / length : 0.0;
    double tx = rec.start[0] + t * (rec.end[0] - rec.start[0]);
    double ty = rec.start[1] + t * (rec.end[1] - rec.start[1]);
    if (current) {
      tx = rec.start[0] + t * (x - cx);
      ty = rec.start[1] + t * (y - cy);
    }
    double ni = rec.start_normal[0] + t * (rec.end_normal[0] - rec.start_normal[0]);
    double nj = rec.start_normal[1] + t * (rec.end_normal[1] - rec.start_normal[1]);
    const double nl = std::hypot(ni, nj);
    if (nl > unit_limit && nl > 0) ni /= nl, nj /= nl;
    out.parameter = t;
    out.contour_record = std::abs(p.segment(k).point_number) - 1;
    const ContourIndex& c = contour_index();
    if (out.contour_record >= 1 && out.contour_record <= c.segment_records()) {
      const ContourSegmentRecord& s = c.segment(out.contour_record);
      const double px = tx - r * ni, py = ty - r * nj;
      if (std::fabs(s.end_y - s.start_y) < std::fabs(s.end_x - s.start_x))
        out.parameter = (px - s.start_x) / (s.end_x - s.start_x);
      else if (s.end_y != s.start_y)
        out.parameter = (py - s.start_y) / (s.end_y - s.start_y);
      else
        out.parameter = 0;
      if (rec.kind > 0) {
        out.found = out.contour_record;
        ++found_count;
        out.found_element = s.element;
        m.lookback_path_record = k;
        m.lookback_end_x = s.end_x, m.lookback_end_y = s.end_y;
        m.lookback_end_i = s.end_i, m.lookback_end_j = s.end_j;
      }
    }
    break;
  }
  if (m.lookback_path_record == 0) m.lookback_path_record = 1;
  return out;
}

// ---------------------------------------------------------------- pass placement

rt::Bytes naming_curve(const rt::Bytes& text) {
  // texts: 6900
  const int curve = std::abs(frame::state().int_settings[frame::kCurrentCurve]);
  return curve >= 1 ? frame::text(6900) + std::to_string(curve) + ": " + text : text;
}

PassMeeting meet_pass_lines(double a0x, double a0y, double a1x, double a1y, double b0x, double b0y, double b1x,
                            double b1y) {
  PassMeeting m;
  const double ax = a1x - a0x, ay = a1y - a0y, bx = b1x - b0x, by = b1y - b0y;
  const double det = bx * ay - ax * by;
  if (std::fabs(det) < 1e-10) return m;
  m.t = (bx * (b0y - a0y) - by * (b0x - a0x)) / det;
  m.x = a0x + m.t * ax, m.y = a0y + m.t * ay;
  if (std::fabs(bx) > 1e-10) m.u = (m.x - b0x) / bx;
  if (std::fabs(by) > 1e-10) m.u = (m.y - b0y) / by;
  return m;
}

namespace {

struct V2 {
  double x = 0, y = 0;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(double k, V2 a) { return {k * a.x, k * a.y}; }
double dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
double len(V2 a) { return std::hypot(a.x, a.y); }
bool vector_longer_than(V2 a, double bound) { return machining::longer_than(a.x, a.y, bound); }
V2 unit(V2 a) {
  const double l = len(a);
  return l > 1e-50 ? V2{a.x / l, a.y / l} : V2{a.x / 0.001, a.y / 0.001};
}

void log_line(const rt::Bytes& text) {
  rt::FileTable& f = rt::files();
  if (f.is_open(frame::kMessageLog.channel)) f.print(frame::kMessageLog.channel, text);
}

// The number a whole line reads as: 0 at once when it opens with a letter,
// as point lines do.
double leading_number(std::string_view line) {
  const size_t at = line.find_first_not_of(" \t\r\n");
  if (at == std::string_view::npos) return 0;
  const char ch = line[at];
  if (!(ch == '+' || ch == '-' || ch == '.' || (ch >= '0' && ch <= '9'))) return 0;
  return rt::read_number(line);
}

class Placement {
 public:
  Placement(PassPlacement& a, const std::vector<std::string_view>& lines)
      : a_(a), lines_(lines), op_(operation_path()) {}
  bool run();

 private:
  // Places an arc from S about M to E; false when circulo1 gave up.
  bool place_arc(V2 s, V2 centre, V2 e, int mode, int check, int& counter, bool g07) {
    auto& is = frame::state().int_settings;
    State& m = state();
    is[frame::kArcTraceMode] = mode;
    is[frame::kArcSegmentCheck] = check;
    m.gouge_verdict = 0;
    const bool side2 = m.tool_side == 2;
    a_.tool_side_flag = g07 ? (side2 ? 1 : 0) : (side2 ? 0 : 1);
    ArcArgs arc;
    arc.start_x = s.x, arc.start_y = s.y, arc.arc_z = pz_;
    arc.centre_x = centre.x, arc.centre_y = centre.y;
    arc.end_x = e.x, arc.end_y = e.y;
    arc.segment_record = a_.record_count;
    arc.arc_element = counter;
    arc.clockwise = a_.tool_side_flag;
    arc.segment_flag = a_.repass_run;
    arc.segment_extra = a_.element_c;
    arc.path = &op_;
    circulo1(arc);
    a_.record_count = arc.segment_record;
    counter = arc.arc_element;
    const bool failed = check == 1 && m.gouge_verdict != 0;
    m.gouge_verdict = 0;
    return !failed;
  }
  bool abort(int log_text) {
    auto& f = frame::state();
    frame::show_message(naming_curve(frame::text(891)));
    f.message_text = frame::text(891);
    log_line(frame::text(log_text) + f.message_text);
    f.int_settings[frame::kMachiningFailed] = 1;
    return false;
  }
  V2 side_tangent(V2 a) const {
    const V2 t = unit({a.y, -a.x});
    return state().tool_side == 2 ? -1.0 * t : t;
  }
  void draw(const SegmentRecord& r) {
    view::Canvas* canvas = view::picture().canvas;
    if (!canvas) return;
    geometry::TransformMatrix mat = view::state().view_matrix;
    if (frame::state().transform_active == 1)
      view::produmat(geometry::model().axis_matrix, view::state().view_matrix, mat);
    const auto a = view::project_through(mat, r.start[0], r.start[1], r.start[2]);
    const auto b = view::project_through(mat, r.end[0], r.end[1], r.end[2]);
    canvas->line(a.x, a.y, b.x, b.y, 13);
    canvas->circle(a.x, a.y, 5, 13);
    canvas->circle(b.x, b.y, 5, 12);
  }
  // Writes a record after the last one.
  void write(const SegmentRecord& r) {
    ++a_.record_count;
    op_.put_segment(a_.record_count, r);
  }
  // Step 9's and 10's meeting of the previous segment line with the next.
  bool meeting(V2 a0, V2 a1, V2 b0, V2 b1, bool end_test, V2& at) {
    const PassMeeting mt = meet_pass_lines(a0.x, a0.y, a1.x, a1.y, b0.x, b0.y, b1.x, b1.y);
    if (!(mt.t > 1 && mt.u < 0)) return false;
    const double d = len(V2{mt.x, mt.y} - P_) - r_;
    if (!(d > 0 && d < frame::state().real_settings[frame::kCornerJoinTolerance])) return false;
    if (a_.record_count < 1) return false;
    SegmentRecord last = op_.segment(a_.record_count);
    if (end_test && len(V2{last.end[0], last.end[1]} - a1) > 0.0001) return false;
    last.end = {mt.x, mt.y, pz_};
    op_.put_segment(a_.record_count, last);
    at = {mt.x, mt.y};
    return true;
  }

  PassPlacement& a_;
  const std::vector<std::string_view>& lines_;
  OperationPath& op_;  // the one of the run, looked up once
  double r_ = 0;
  V2 P_, Q_;
  double pz_ = 0;
};

bool Placement::run() {
  auto& fs = frame::state();
  State& m = state();
  geometry::Numerics& nm = geometry::numerics();
  r_ = geometry::model().current_radius;
  const double d = a_.lead_out_distance;
  const int tss = tool_side_sign();
  P_ = {a_.prev_x, a_.prev_y};
  pz_ = a_.prev_z;
  Q_ = P_;
  V2 p{a_.prev_normal_i, a_.prev_normal_j}, nP = p;
  double rP = m.contour_point_r;
  int line_number = 0, kept_count = 0, kept_c = 0, kept_w = 0;
  bool processed = false, same_element = false;
  double dropped = 0;
  V2 lastS = P_ + r_ * p;
  V2 keptA0 = P_, keptA1 = lastS;
  int last_line = -1;
  for (int k = int(lines_.size()) - 1; k >= 0; --k)
    if (!rt::trim(lines_[size_t(k)]).empty()) {
      last_line = k;
      break;
    }
  int w = m.current_element_w;
  // A letter a line leaves out keeps the value of the line before.
  V2 own = nP;
  double kk = 0;
  rt::Bytes with_points;
  for (int k = 0; k < int(lines_.size()); ++k) {
    // Commas read as decimal points; a line without one is read in place.
    std::string_view line = lines_[size_t(k)];
    // A line an earlier reader kept holds no comma (those are not kept), is
    // not blank when it names a letter, and tells whether it holds "G07".
    const geometry::ReadPointLine* known =
        a_.read_lines && size_t(k) < a_.read_lines->size() ? (*a_.read_lines)[size_t(k)] : nullptr;
    if (!known && line.find(',') != std::string_view::npos) {
      with_points = line;
      for (char& ch : with_points)
        if (ch == ',') ch = '.';
      line = with_points;
    }
    ++line_number;
    if (!(known && known->letters != 0) && line.find_first_not_of(' ') == std::string_view::npos) continue;
    const bool g07 = known ? known->holds_g07 : line.find("G07") != std::string_view::npos;
    // 3: the tool leaves the contour before a "G07" stretch.
    if (a_.in_g07 == 0 && g07) {
      const V2 M = P_ + (r_ + d) * p;
      const V2 S = M - d * p;
      lastS = S;
      const V2 T = unit({(M - P_).y, -(M - P_).x});
      const V2 E = M + (d * tss) * T;
      if (!place_arc(S, M, E, 1, 1, a_.lead_arc_counter, true)) return abort(892);
    }
    // 4: the point line.
    uint32_t letters = known ? known->letters : 0;
    const geometry::ContourPoint pt = known ? known->point : geometry::parse_contour_line(line, &letters);
    V2 N = P_;
    double nz = pz_;
    if (geometry::names_letter(letters, 'X')) N.x = pt.x;
    if (geometry::names_letter(letters, 'Y')) N.y = pt.y;
    if (geometry::names_letter(letters, 'Z')) nz = pt.z;
    if (geometry::names_letter(letters, 'C')) a_.element_c = pt.c;
    if (geometry::names_letter(letters, 'I')) own.x = pt.i * a_.side_sign;
    if (geometry::names_letter(letters, 'J')) own.y = pt.j * a_.side_sign;
    if (geometry::names_letter(letters, 'K')) kk = pt.k * a_.side_sign;
    const V2 nN = own;
    if (geometry::names_letter(letters, 'W')) {
      m.previous_element_w = m.current_element_w;
      m.current_element_w = pt.w;
    }
    m.contour_point_r = geometry::names_letter(letters, 'R') ? pt.r : leading_number(line);
    m.contour_point_u_signed = pt.u * a_.side_sign;
    const double uP = nm.previous_point_u_signed, uN = m.contour_point_u_signed, rN = m.contour_point_r;
    // The link of the line before; one already held is changed in place.
    OperationPath& op = op_;
    if (kept_count != 0) {
      if (kept_w > 1) {
        if (size_t(kept_w - 1) <= op.links.size()) {
          op.links[size_t(kept_w - 2)].last_record = a_.record_count;
        } else {
          CurveMachiningLinkRecord l = op.link(kept_w - 1);
          l.last_record = a_.record_count;
          op.put_link(kept_w - 1, l);
        }
      }
      if (kept_w >= 1) op.put_link(kept_w, {kept_count + 1, a_.record_count, kept_c});
    }
    kept_count = a_.record_count;
    kept_c = a_.element_c;
    kept_w = m.current_element_w;
    w = m.current_element_w;
    // The chord normal.
    V2 mN = nN;
    if (k != last_line && processed && vector_longer_than(N - P_, 0.01)) {
      mN = unit({(P_ - N).y, -(P_ - N).x});
      if (dot(mN, nN) < 0) mN = -1.0 * mN;
    }
    // 5: back onto the contour after a "G07" stretch.
    if (a_.in_g07 == 1 && !g07) {
      const V2 M = P_ + (r_ + d) * p;
      const V2 E = P_ + r_ * p;
      const V2 T = unit({(M - P_).y, -(M - P_).x});
      const V2 S = M - (d * tss) * T;
      lastS = S;
      if (!place_arc(S, M, E, 1, 1, a_.lead_arc_counter, true)) return abort(894);
    }
    // 6.
    a_.g07_run = a_.in_g07 == 1 && g07 ? 1 : 0;
    a_.in_g07 = a_.g07_line = g07 ? 1 : 0;
    double uPl = uP;
    // 7: a corner at the first point.
    if (!processed && uPl < 0) {
      const V2 S = P_ + r_ * nP, E = P_ + r_ * mN;
      lastS = S;
      if (dot(nP, side_tangent(mN)) < 0 && !place_arc(S, P_, E, 5, 0, a_.lead_arc_counter, false))
        return abort(897);
    }
    // 8: element change.
    if (a_.element_c != a_.prev_element_c && a_.g07_run == 0) {
      a_.offset_radius = r_;
      same_element = false;
      keptA0 = Q_ + r_ * p;
      keptA1 = lastS;
      if (uPl < 0) {
        const V2 S = P_ + r_ * p;
        V2 E = P_ + r_ * nP;
        lastS = S;
        if (dot(p, side_tangent(nP)) < 0) {
          if (uN > 0) {
            const V2 E2 = P_ + r_ * nN;
            const V2 chord = E - S;
            const double cl = len(chord);
            const double along = cl > 0 ? dot(E2 - S, chord) / cl : 0;
            if (along > 0 && len(E2 - S) < len(E - S)) E = E2;
          }
          if (!place_arc(S, P_, E, 2, 0, a_.corner_arc_counter, false)) return abort(900);
        }
      }
      const V2 S = P_ + r_ * nP, E = P_ + r_ * nN;
      lastS = S;
      const V2 t = side_tangent(nN);
      if ((dot(nP, t) < 0 || (dot(nP, t) < 0.1 && dot(nP, nN) < 0.5)) &&
          !place_arc(S, P_, E, 2, 0, a_.corner_arc_counter, false))
        return abort(903);
    }
    bool have_start = false;
    V2 start_at;
    // 9: the first segment of an element after a change.
    if (a_.element_c == a_.prev_element_c && !same_element && processed) {
      a_.offset_radius = r_;
      const V2 S = P_ + r_ * nP, E = P_ + r_ * mN;
      lastS = S;
      if (meeting(keptA0, keptA1, E, N + r_ * mN, true, start_at) ||
          meeting(Q_ + r_ * nP, S, E, N + r_ * mN, true, start_at)) {
        have_start = true;
      } else {
        const V2 t = side_tangent(mN);
        if ((dot(nP, t) < 0 || (dot(nP, t) < 0.1 && dot(nP, mN) < 0.5)) &&
            !place_arc(S, P_, E, 5, 0, a_.corner_arc_counter, false))
          return abort(906);
      }
    }
    // 10: a corner inside an element.
    if (!have_start && a_.element_c == a_.prev_element_c && processed && same_element && !(uPl > 0 && uN >= 0)) {
      a_.offset_radius = r_;
      const V2 S = P_ + r_ * p, E = P_ + r_ * mN;
      lastS = S;
      if (!(uN < 0 && meeting(Q_ + r_ * p, S, E, N + r_ * mN, false, start_at))) {
        const V2 t = side_tangent(mN);
        if (dot(p, t) < 0 || (dot(p, t) < 0.1 && dot(mN, p) < 0.5)) {
          if (!place_arc(S, P_, E, 5, 0, a_.corner_arc_counter, false)) return abort(909);
          p = mN;
          uPl = uN;
        }
      } else {
        have_start = true;
      }
    }
    // 11: the contour segment.
    a_.kind_sign = g07 ? -1 : 1;
    if (a_.element_c == a_.prev_element_c) {
      double b0z = pz_ + r_ * kk;
      V2 B0 = P_ + r_ * mN;
      if (std::fabs(r_ * dot(nP, mN) - r_) < 0.01) B0 = P_ + r_ * nP, b0z = pz_;
      if (have_start) B0 = start_at, b0z = pz_;
      V2 B1 = N + r_ * mN;
      double b1z = nz + r_ * kk;
      if (uN >= 0 && std::fabs(r_ * dot(nN, mN) - r_) < 0.01) B1 = N + r_ * nN, b1z = nz;
      const int16_t corner = uPl < 0 && uN == 0 ? 1 : 0;
      if (a_.record_count >= 1) {
        const std::array<double, 3> last_end = size_t(a_.record_count) <= op.segments.size()
                                                   ? op.segments[size_t(a_.record_count - 1)].end
                                                   : SegmentRecord{}.end;
        const V2 end{last_end[0], last_end[1]};
        // A gap of no length is no gap; one clearly wider than 0.001 is
        // bridged whatever its length.
        const V2 gap = B0 - end;
        const double g = gap.x == 0 && gap.y == 0 ? 0.0 : vector_longer_than(gap, 0.001) ? 1.0 : len(gap);
        if (g > 0 && g < 0.001) {
          B0 = end;
        } else if (g > 0) {
          if (a_.element_c == 0) frame::tell(910);
          V2 jn = unit({(end - B0).y, -(end - B0).x});
          if (dot(jn, mN) < 0) jn = -1.0 * jn;
          SegmentRecord j;
          j.start = last_end;
          j.end = {B0.x, B0.y, b0z};
          j.kind = a_.kind_sign * a_.element_c;
          j.start_normal = j.end_normal = {jn.x, jn.y};
          j.repass_run_mark = 0;
          j.fixed_mark = -1;
          j.pass_index = 1;
          j.element = a_.element_c;
          j.corner_mark = corner;
          j.origin_number = 0;
          j.start_r = rt::single(rN), j.end_r = rt::single(rN);
          j.start_u = rt::single(uN), j.end_u = rt::single(uN);
          j.point_number = -m.current_element_w;
          write(j);
        }
      }
      auto widen = [&m](V2 b) {
        m.path_box_min_x = std::min(m.path_box_min_x, b.x), m.path_box_max_x = std::max(m.path_box_max_x, b.x);
        m.path_box_min_y = std::min(m.path_box_min_y, b.y), m.path_box_max_y = std::max(m.path_box_max_y, b.y);
      };
      widen(B0);
      widen(B1);
      if (a_.element_c == 0) frame::tell(911);
      SegmentRecord c;
      c.start = {B0.x, B0.y, b0z};
      c.end = {B1.x, B1.y, b1z};
      c.kind = a_.kind_sign * a_.element_c;
      c.start_normal = c.end_normal = {mN.x, mN.y};
      c.repass_run_mark = a_.repass_run != 0 && g07 ? 1 : 0;
      c.fixed_mark = -1;
      c.pass_index = 1;
      c.element = a_.element_c;
      c.corner_mark = corner;
      c.origin_number = line_number;
      c.start_r = rt::single(rP), c.end_r = rt::single(rN);
      c.start_u = rt::single(uPl), c.end_u = rt::single(uN);
      c.point_number = m.current_element_w;
      write(c);
      // Records shorter than 0.0001 together are dropped; a longer one (never
      // short with what was dropped before) ends the run.
      if (const double l = vector_longer_than(B1 - B0, 0.0001) ? 1.0 : len(B1 - B0); dropped + l < 0.0001) {
        dropped += l;
        --a_.record_count;
      } else {
        dropped = 0;
      }
      if (fs.int_settings[frame::kDrawPassRecords] == 1) draw(c);
    }
    // 12.
    same_element = a_.element_c == a_.prev_element_c;
    Q_ = P_;
    P_ = N;
    pz_ = nz;
    a_.prev_element_c = a_.element_c;
    p = mN;
    nP = nN;
    nm.previous_point_u_signed = uN;
    rP = rN;
    processed = true;
  }
  // 13: the end of the list.
  double uP = nm.previous_point_u_signed;
  if (uP < 0) {
    const V2 S = P_ + r_ * p, E = P_ + r_ * nP;
    if (dot(p, side_tangent(nP)) < 0 && !place_arc(S, P_, E, 2, 0, a_.lead_arc_counter, false)) return abort(914);
    p = nP;
  }
  fs.message_text = frame::text(915) + frame::formato(0, "##########0");
  if (fs.int_settings[frame::kShowPlacementSummary] == 1) {
    log_line(frame::text(916) + fs.message_text);
    platform::InputBox box;
    box.prompt = fs.message_text;
    box.x_twips = box.y_twips = 0;
    fs.message_text = platform::dialogs().input(box);
  }
  OperationPath& op = operation_path();
  if (kept_count != 0 || processed) {
    if (w > 1) {
      CurveMachiningLinkRecord l = op.link(w - 1);
      l.last_record = a_.record_count;
      op.put_link(w - 1, l);
    }
    if (w >= 1) op.put_link(w, {kept_count + 1, a_.record_count, a_.element_c});
  }
  a_.prev_x = P_.x, a_.prev_y = P_.y, a_.prev_z = pz_;
  a_.prev_normal_i = p.x, a_.prev_normal_j = p.y;
  return true;
}

}  // namespace

bool mecaniza_1(PassPlacement& a, const std::vector<rt::Bytes>& lines) {
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  return mecaniza_1(a, views);
}

bool mecaniza_1(PassPlacement& a, const std::vector<std::string_view>& lines) {
  rt::Trap t("mecaniza_1 ");
  bool ok = false;
  if (!t([&] { ok = Placement(a, lines).run(); })) {
    frame::state().int_settings[frame::kMachiningFailed] = 1;
    return false;
  }
  return ok;
}

}  // namespace machining
