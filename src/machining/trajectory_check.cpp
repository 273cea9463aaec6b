/*
 * Measures a finished tool path element against the prepared contour, and separately marks the
 * turns found in an element's feed points. Both checks read the element's index record from
 * regs44.dat, load its run of reg44.dat in one block and turn it into points using the element's
 * total radius. The measuring pass reports to a watcher that draws each step, moves the progress
 * display and halts at a gouge until its box is answered. After a job the elements run one at a
 * time, with current_radius taken from each index record, because outside command 169 that shared
 * value is the radius handed over for judging. The current curve is put back on return, whereas
 * message_text keeps whatever the last box or result left there.
 */
#include "machining/trajectory_check.h"

#include <QPushButton>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "forms/designed_captions.h"
#include "forms/forms.h"
#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/formatting.h"
#include "frame/numbered_settings.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/typed_fields.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "machining/jobs.h"
#include "machining/progress_display.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/trap.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"

namespace cmd = frame::cmd;

namespace machining {

namespace {

// A shortfall of up to 0.02 is tolerated: with radius 5, a distance of 4.99 passes (0.01 short)
// and 4.97 is a gouge (0.03 short).
bool gouges(double d, double radius) { return d < radius && radius - d > 0.02; }

// The element's records, read in one block each; nullopt (after the one
// refusal) when they cannot be trusted.
std::optional<ElementRecords> read_element(rt::Trap& t, int element) {
  rt::FileTable& f = rt::files();
  ElementRecords e;
  long long points = 0;
  std::optional<BadRecord> bad;
  const bool read = t([&] {
    const int ix = f.free_number();
    f.open_random(ix, kToolPathIndexFile, kToolPathSlot);
    const int64_t elements = f.record_count(ix);
    // The record is fetched only for a number inside the file; the channel is closed in either
    // case before the refusal is noted.
    if (element >= 1 && element <= elements) e.index = tool_path_index_layout.decode(f.get(ix, element));
    f.close(ix);
    if (element < 1 || element > elements) {
      bad = BadRecord{std::string(kToolPathIndexFile.view()), element};
      return;
    }
    const int pt = f.free_number();
    f.open_random(pt, kToolPathPointsFile, kToolPathSlot);
    points = f.record_count(pt);
    // Called while e.records is still empty, because first_record and last_record come from disk
    // and are about to size the reserve and the block read. The second call below sees the decoded
    // records.
    bad = bad_element(e, element, points);
    if (!bad) {
      // Both ends count, so records 101 to 140 make 40 slots, a block of 3320 bytes. The
      // subtraction is done in 64 bits because two 32-bit record numbers could overflow it.
      const int64_t n = int64_t(e.index.last_record) - e.index.first_record + 1;
      const rt::Bytes block = f.get_block(pt, e.index.first_record, n);
      e.records.reserve(size_t(n));
      for (int64_t k = 0; k < n; ++k)
        e.records.push_back(
            tool_path_point_layout.decode(std::string_view(block).substr(size_t(k) * kToolPathSlot, kToolPathSlot)));
      bad = bad_element(e, element, points);
    }
    f.close(pt);
  });
  // A failure caught by the trap ends here, so the box below is kept for records that were read
  // and found bad.
  if (!read) return std::nullopt;
  if (bad) {
    // texts: 6909 6911
    t([&] {
      frame::show_message(frame::text(6909) + bad->file + frame::text(6911) + frame::formato(double(bad->record), ""));
    });
    return std::nullopt;
  }
  return e;
}

// An element with transform number 0 is drawn through the view matrix alone; any other number
// combines the model's axis matrix with it.
geometry::TransformMatrix element_matrix(const ToolPathIndexRecord& idx) {
  geometry::TransformMatrix m = view::state().view_matrix;
  if (idx.transform_number != 0) view::produmat(geometry::model().axis_matrix, view::state().view_matrix, m);
  return m;
}

// Without a canvas nothing is drawn and the caller goes on, so measuring does not depend on a
// picture being there.
void line(const geometry::TransformMatrix& m, double x1, double y1, double z1, double x2, double y2, double z2,
          int colour) {
  view::Canvas* canvas = view::picture().canvas;
  if (!canvas) return;
  const auto a = view::project_through(m, x1, y1, z1), b = view::project_through(m, x2, y2, z2);
  canvas->line(a.x, a.y, b.x, b.y, colour);
}

// The arms are added after projection, so the mark stays 16 canvas units across whatever the scale
// of the view.
void cross(const geometry::TransformMatrix& m, const ElementPoint& p, int colour) {
  view::Canvas* canvas = view::picture().canvas;
  if (!canvas) return;
  const auto q = view::project_through(m, p.x, p.y, p.z);
  canvas->line(q.x - 8, q.y, q.x + 8, q.y, colour);
  canvas->line(q.x, q.y - 8, q.x, q.y + 8, colour);
}

// Has a trap call of its own and skips a log that is not open, so a message that cannot be logged
// does not keep the caller from showing its box.
void log_line(rt::Trap& t, const rt::Bytes& text) {
  t([&] {
    if (rt::files().is_open(frame::kMessageLog.channel)) rt::files().print(frame::kMessageLog.channel, text);
  });
}

// The answer overwrites message_text, which some callers also pass as the prompt; anything needed
// from that text has to be logged before this call.
void ask_at_corner(rt::Trap& t, const rt::Bytes& prompt) {
  t([&] {
    platform::InputBox box;
    box.prompt = prompt;
    box.x_twips = box.y_twips = 0;
    frame::state().message_text = platform::dialogs().input(box);
  });
}

// A number asked at the corner, "," read as "."; nothing after the message
// when `storage` cannot hold it.
std::optional<double> ask_number(rt::Trap& t, int text, const rt::Bytes& default_text, rt::Holds storage) {
  rt::Bytes answer;
  t([&] {
    platform::InputBox box;
    box.prompt = frame::text(text);
    box.default_text = default_text;
    box.x_twips = box.y_twips = 0;
    answer = platform::dialogs().input(box);
  });
  std::optional<double> v;
  // v is assigned only when field_value returns, so a refused number leaves it empty and the
  // caller gives up its check.
  t([&] { v = frame::field_value(rt::decimal_points(answer), frame::field_name(frame::text(text)), storage); });
  return v;
}

// Command 169 checks against the contour of the element's own curve: when
// the segment files hold another, that curve's contour is prepared.
void prepare_contour_of(rt::Trap& t, int curve) {
  State& m = state();
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  // Nothing to do for curve 0 or for the contour already prepared. The table test that follows
  // guards the access to entry 17 below.
  if (curve < 1 || curve == m.prepared_contour_curve) return;
  auto& st = g.curve_state_table;
  if (curve > st.last_curve() || st.width() < 17) return;
  s.int_settings[frame::kCurrentCurveClosed] = int(st.at(7, curve));
  st.at(17, curve) = 0;
  s.int_settings[frame::kContourPointsCurrent] = 0;
  // The curve is noted only after a successful extraction, so a failed one is tried again at the
  // next check of that curve.
  if (extract_contour(t, curve)) m.prepared_contour_curve = curve;
}

// Watcher for one measuring run: shows progress, draws the path as it is measured and presents
// each gouge. It holds a reference to the caller's trap, so it must not outlive it.
class Shown : public TrajectoryWatcher {
 public:
  Shown(rt::Trap& t, const geometry::TransformMatrix& d, double radius, bool command169)
      : t_(t), d_(d), radius_(radius), command169_(command169) {}
  // Maps the element's records onto the last 30 percent of the progress: for records 101 to 201,
  // record 151 gives 70 + 30 * 50 / 100 = 85. A single-record element goes straight to 100. Steps
  // under 5 percent are not redrawn, but element_record is updated even when progress is off.
  void record(int record) override {
    State& m = state();
    m.element_record = record;
    if (m.show_check_progress != 1) return;
    const int span = m.element_last_record - m.element_first_record;
    const double pct = 70 + 30.0 * (span > 0 ? double(record - m.element_first_record) / span : 1.0);
    if (pct - shown_ < 5) return;
    shown_ = pct;
    t_([&] { show_progress(pct); });
  }
  void step(const ElementPoint& a, const ElementPoint& b) override {
    t_([&] { line(d_, a.x, a.y, a.z, b.x, b.y, b.z, 5); });
  }
  // The offending move is drawn in colour 12 while the box waits and goes back to the step colour
  // 5 once it is answered. Under command 169 the contour segment is drawn too, with its parallel
  // at the tool radius, each end shifted along its own normal.
  void gouge(const TrajectoryGouge& g) override {
    frame::State& f = frame::state();
    const ElementPoint& a = g.from;
    t_([&] { line(d_, a.x, a.y, a.z, g.x, g.y, g.z, 12); });
    if (command169_ && g.has_segment)
      t_([&] {
        line(d_, g.ax, g.ay, g.az, g.bx, g.by, g.bz, 10);
        line(d_, g.ax + radius_ * g.nax, g.ay + radius_ * g.nay, g.az, g.bx + radius_ * g.nbx,
             g.by + radius_ * g.nby, g.bz, 11);
      });
    // texts: 1068-1071
    f.message_text = frame::text(1068) + frame::formato(g.distance, "#######0.0###") + frame::text(1069) +
                     frame::formato(double(g.record), "") + frame::text(1070) + frame::formato(double(g.segment), "");
    // Logged before the box opens, since the answer replaces message_text.
    log_line(t_, f.message_text + frame::text(1071));
    ask_at_corner(t_, f.message_text);
    t_([&] { line(d_, a.x, a.y, a.z, g.x, g.y, g.z, 5); });
  }

 private:
  rt::Trap& t_;
  geometry::TransformMatrix d_;
  double radius_;
  bool command169_;
  double shown_ = 70;
};

}  // namespace

// Returns the default report when the element is 0, cannot be read, or a number asked for is
// refused. Otherwise it settles curve, contour and radius first, in that order, then measures and
// compares the smallest distance with the radius.
TrajectoryReport veritray(int element) {
  rt::Trap t("veritray ");
  State& m = state();
  frame::State& f = frame::state();
  TrajectoryReport report;
  // texts: 1064
  if (element == 0) {
    t([&] { frame::tell(1064); });
    return report;
  }
  // Puts the current curve back on every return path, as the check switches it to the element's
  // own.
  const frame::ScopedValue kept_curve(f.int_settings[frame::kCurrentCurve]);
  std::optional<ElementRecords> e = read_element(t, element);
  if (!e) return report;
  double radius = e->radius();
  // Set before measuring because the watcher works out its percentage from these two limits.
  m.element_first_record = e->index.first_record;
  m.element_last_record = e->index.last_record;
  f.int_settings[frame::kCurrentCurve] = e->index.contour_curve;
  const geometry::TransformMatrix d = element_matrix(e->index);
  const bool command169 = frame::command_state().current_command == cmd::kCheckTrajectory;
  // texts: 1065 1066
  if (f.int_settings[frame::kCurrentCurve] == 0) {
    const std::optional<double> c = ask_number(t, 1065, "1", rt::Holds::kWhole2);
    if (!c) return report;
    t([&] { f.int_settings[frame::kCurrentCurve] = rt::round_half_even(*c); });
  }
  // The sign of the curve number is dropped for the lookup. Outside command 169 the contour is
  // used as it was left prepared.
  if (command169) prepare_contour_of(t, std::abs(f.int_settings[frame::kCurrentCurve]));
  if (radius == 0) {
    const std::optional<double> r = ask_number(t, 1066, frame::formato(geometry::model().current_radius, ""), rt::Holds::kReal8);
    if (!r) return report;
    radius = *r;
  }
  // Command 169 judges by the element's own radius, or the one just typed in; otherwise
  // current_radius counts, which check_job_elements sets for each element beforehand.
  const double judged = command169 ? radius : geometry::model().current_radius;
  // texts: 1067
  t([&] {
    if (QLineEdit* status = forms::Vorlan().Text4) {
      status->setText(rt::to_qstring(frame::text(1067)));
      status->repaint();
    }
  });
  const TrajectoryLimits limits{radius, judged, judged + 1, f.real_settings[frame::kVanishingLength]};
  Shown shown(t, d, radius, command169);
  t([&] { report = measure_trajectory(contour_index(), element_points(e->records, e->index.first_record, radius),
                                      limits, &shown); });
  // texts: 1073-1075
  f.message_text = frame::text(1073) + frame::formato(std::fabs(report.min - radius), "#######0.####");
  // Cleared first so that a clean result does not keep the verdict of the element before.
  m.gouge_verdict = 0;
  if (gouges(report.min, radius)) {
    m.gouge_verdict = 1;
    log_line(t, f.message_text + frame::text(1074));
    ask_at_corner(t, f.message_text);
  }
  t([&] {
    if (QPushButton* b = forms::Vorlan().lastmensaje) {
      rt::Bytes caption = frame::text(1075) + frame::formato(report.min, "#######0.##");
      // Works on the whole caption, so commas within text 1075 become points as well as a decimal
      // comma.
      std::replace(caption.begin(), caption.end(), ',', '.');
      forms::set_fitted_caption(b, rt::to_qstring(caption));
      b->show();
      b->raise();
    }
  });
  return report;
}

// Draws the element through the plain view matrix and returns the turns found, an empty list when
// there are none or the element cannot be read. No contour is consulted.
std::vector<ElementPoint> veriretro(int element) {
  rt::Trap t("veriretro ");
  State& m = state();
  frame::State& f = frame::state();
  std::vector<ElementPoint> turns;
  if (element == 0) {
    t([&] { frame::tell(1064); });
    return turns;
  }
  const frame::ScopedValue kept_curve(f.int_settings[frame::kCurrentCurve]);
  std::optional<ElementRecords> e = read_element(t, element);
  if (!e) return turns;
  m.element_first_record = e->index.first_record;
  m.element_last_record = e->index.last_record;
  f.int_settings[frame::kCurrentCurve] = e->index.contour_curve;
  const geometry::TransformMatrix d = view::state().view_matrix;
  const bool mark_all = f.int_settings[frame::kMarkRetractPoints] == 1;
  std::vector<ElementPoint> points = element_points(e->records, e->index.first_record, e->radius());
  // Drops rapid moves (code 0) and text lines (negative) before looking for turns, so the points
  // on either side of a rapid become neighbours, both for the search and for the lines drawn.
  std::erase_if(points, [](const ElementPoint& p) { return p.code < 1; });
  turns = retract_turns(points);
  // Advances only when its turn is met, so the turns must come in the same order as the points;
  // one that is never met would hold back those after it.
  size_t next_turn = 0;
  t([&] {
    for (size_t k = 0; k < points.size(); ++k) {
      const ElementPoint& p = points[k];
      m.element_record = p.record;
      if (mark_all) cross(d, p, 12);
      const ElementPoint& a = k == 0 ? p : points[k - 1];
      line(d, a.x, a.y, a.z, p.x, p.y, p.z, 5);
      // A turn at the point before shows once this point is drawn.
      if (k >= 2 && next_turn < turns.size() && turns[next_turn].record == a.record) {
        cross(d, a, 12);
        line(d, a.x, a.y, a.z, p.x, p.y, p.z, 12);
        ++next_turn;
      }
    }
  });
  // texts: 1080
  if (!turns.empty()) ask_at_corner(t, frame::text(1080));
  return turns;
}

// Checks the elements from first_element to the last one on file; nothing happens when that range
// is empty or starts below 1.
void check_job_elements(int first_element) {
  rt::Trap t("opciones_mecanizado ");
  State& m = state();
  frame::State& f = frame::state();
  geometry::Model& g = geometry::model();
  const int last = f.int_settings[frame::kToolPathElementCount];
  if (first_element < 1 || last < first_element) return;
  // Each element is judged against the radius its operation ran with.
  auto check = [&](int e) {
    // Has to stay in scope until veritray returns, because veritray reads current_radius for its
    // judging.
    const frame::ScopedValue kept_radius(g.current_radius);
    t([&] {
      const int ix = rt::files().free_number();
      rt::files().open_random(ix, kToolPathIndexFile, kToolPathSlot);
      const ToolPathIndexRecord idx = tool_path_index_layout.decode(rt::files().get(ix, e));
      rt::files().close(ix);
      // A sum that is infinite or not a number leaves current_radius as it was.
      if (std::isfinite(idx.tool_radius + idx.allowance_a + idx.allowance_b))
        g.current_radius = offset_radius(idx.tool_radius, idx.allowance_a, idx.allowance_b);
    });
    veritray(e);
  };
  if (f.int_settings[frame::kSkipElementChecks] == 0)
    for (int e = first_element; e <= last; ++e) check(e);
  // The last element is run whatever the skip setting says, and this is the run that carries the
  // progress display from 70 to 100. The flag is lowered afterwards so that later single checks
  // leave the display alone.
  m.show_check_progress = 1;
  check(last);
  t([&] { show_progress(100); });
  m.show_check_progress = 0;
}

}  // namespace machining
