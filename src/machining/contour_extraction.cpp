/*
 * Turns the sampled points of the current curve into the contour point records that machining
 * works from. Both entry points read the curve's stored parameters, refresh the sampled list from
 * the cache, parse it and extract the wanted stretch. cogeori handles open curves, zones and
 * closed loops, and for a whole loop goes on to closed_extraction; cogeori_cerrada goes there
 * directly. closed_extraction also writes the loop's coordinate list and has its segments and grid
 * made. Every stage reports its own failure and ends the run, and contour_point_count is zeroed
 * first and set only after the records are written, so it tells later readers how many records
 * count.
 */
#include "machining/contour_extraction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "commands/approximation_panel.h"
#include "forms/forms.h"
#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/formatting.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/arrays.h"
#include "geometry/contour_points.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/nearest.h"
#include "geometry/numerics.h"
#include "geometry/records.h"
#include "geometry/sampling.h"
#include "geometry/store.h"
#include "machining/contour_segments.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

namespace machining {

namespace {

// Stands for an end beyond the list. It has to fit an int as well, because it is also stored in
// contour_end_point.
constexpr int64_t kToListEnd = 999999999;
constexpr int kCacheRecord = 202;

void report(const rt::Bytes& text) {
  frame::show_message(text);
}

// Bad data in a working file: its path and the line or record.
void report_bad(const rt::Bytes& path, int64_t number, bool record) {
  // texts: 6909 6910 6911
  report(frame::text(6909) + path + frame::text(record ? 6911 : 6910) + frame::formato(double(number), ""));
}

void report_no_points(int curve) {
  // texts: 6908
  report(frame::text(6908) + frame::formato(double(curve), ""));
}

// Whether the stretch starts on a line of the list: an empty list (or a zone
// starting past its end) has no point to give, a record whose start lies
// past the end is bad data. Each is reported once.
bool starts_on_list(rt::Trap& t, int c, const std::vector<ListPoint>& list, const Stretch& stretch, bool zone) {
  // Points count from 1: on a list of 10 lines a start at 10 is still on the list, 11 is past it.
  const bool past_end = stretch.a > int64_t(list.size());
  if (list.empty() || (zone && past_end)) {
    t([&] { report_no_points(c); });
    return false;
  }
  if (past_end) {
    t([&] { report_bad(geometry::kCurveParametersPath, c, true); });
    return false;
  }
  return true;
}

// A whole file through a free channel, as one read.
bool read_whole(rt::Trap& t, const rt::Bytes& path, rt::Bytes& text) {
  rt::FileTable& f = rt::files();
  int ch = 0;
  bool ok = t([&] {
    ch = f.free_number();
    f.open_binary(ch, path, true);
  });
  if (!ok) return false;
  ok = t([&] { text = f.get_bytes(ch, 1, size_t(f.length(ch))); });
  // Closed in a trap of its own, so a failed read still gives the channel back and a failed close
  // doesn't spoil a good read. The other file helpers here follow the same pattern.
  t([&] { f.close(ch); });
  return ok;
}

// Writes `text` as the whole of a text file, in one piece.
bool write_text(rt::Trap& t, const rt::Bytes& path, const rt::Bytes& text) {
  rt::FileTable& f = rt::files();
  int ch = 0;
  if (!t([&] {
        ch = f.free_number();
        f.open_output(ch, path);
      }))
    return false;
  const bool ok = t([&] { f.print_part(ch, text); });
  t([&] { f.close(ch); });
  return ok;
}

// Writes the records over the start of paradib.mun in one piece: records
// beyond them keep what they held.
bool write_records(rt::Trap& t, const std::vector<ContourPointRecord>& records) {
  // All records are encoded into one block before the file is opened. As the file is not
  // shortened, the number of valid records can't be told from its length; the callers keep it in
  // contour_point_count.
  rt::Bytes block;
  block.reserve(records.size() * kContourRecord);
  for (const auto& rec : records) block += contour_point_layout.encode(rec);
  rt::FileTable& f = rt::files();
  int ch = 0;
  if (!t([&] {
        ch = f.free_number();
        f.open_binary(ch, kContourRecordsPath);
      }))
    return false;
  const bool ok = t([&] { f.put_bytes(ch, 1, block); });
  t([&] { f.close(ch); });
  return ok;
}

// Reads and parses a point list; a bad line is reported.
bool read_list(rt::Trap& t, const rt::Bytes& path, std::vector<ListPoint>& list) {
  rt::Bytes text;
  if (!read_whole(t, path, text)) return false;
  int64_t bad = 0;
  // On failure `bad` holds the line number that the report names.
  if (!parse_point_list(text, list, bad)) {
    t([&] { report_bad(path, bad, false); });
    return false;
  }
  return true;
}

// Record c of curvas.par; a record whose fractions are no numbers or whose
// start lies before the list is reported.
bool read_parameters(rt::Trap& t, int c, ContourParameters& out) {
  rt::FileTable& f = rt::files();
  geometry::CurveParameterRecord rec{};
  int ch = 0;
  if (!t([&] {
        ch = f.free_number();
        f.open_random(ch, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
      }))
    return false;
  const bool ok = t([&] { rec = geometry::decode_curve_parameters(f.get(ch, c)); });
  t([&] { f.close(ch); });
  if (!ok) return false;
  if (!contour_parameters(rec, out)) {
    t([&] { report_bad(geometry::kCurveParametersPath, c, true); });
    return false;
  }
  return true;
}

// The normal of curve c at a point, from its nearest point.
NormalAt curve_normal(rt::Trap& t, int c) {
  // The returned function keeps a reference to the trap, so it must not outlive the caller's. It
  // is used up within the extract_points call it is made for.
  return [&t, c](double x, double y, double z, double& nx, double& ny) {
    double parameter = 0, distance = 0, nz = 0;
    // Zeroed first, so a search that fails before giving a normal yields a zero vector.
    nx = ny = 0;
    geometry::CoefficientArray work(1, 1, 1, 1);
    std::vector<int> orders(2, 0);
    t([&] { geometry::pto_sobre_curv(x, y, z, c, parameter, distance, 0.1, work, orders, 0, nx, ny, nz); });
    // Scaled to length 1 in the plane, the z part being dropped: (3, 4) becomes (0.6, 0.8). A
    // vector no longer than 1e-5 is left as it is, as dividing by it would give a meaningless
    // direction.
    const double len = std::hypot(nx, ny);
    if (len > 1e-5) nx /= len, ny /= len;
  };
}

void raise_largest(const std::vector<ContourPointRecord>& records) {
  // The setting can only rise here. Both extractions first load it with the curve's stored largest
  // element, so an extraction of lower elements keeps the stored value.
  auto& largest = frame::state().int_settings[frame::kContourEndOption];
  for (const auto& rec : records) largest = std::max(largest, int(rec.signed_element));
}

// Extracts and checks what the records can hold; false after a message.
bool extract_checked(rt::Trap& t, int c, const rt::Bytes& path, const std::vector<ListPoint>& list,
                     const Stretch& s, const ExtractionRules& rules, std::vector<ContourPointRecord>& records) {
  ExtractionRefusal refusal;
  if (!extract_points(list, s, rules, curve_normal(t, c), records, refusal)) {
    t([&] { refusal.line ? report_bad(path, refusal.line, false) : report_contour_limit(refusal.element); });
    return false;
  }
  if (records.empty()) {
    t([&] { report_no_points(c); });
    return false;
  }
  return true;
}

// A whole loop starts where the job's tool and leads fit; a start moved
// from where the user put it is told once, in a box and in the log.
bool move_loop_start(rt::Trap& t, int c, const std::vector<ListPoint>& list, ContourParameters& rec) {
  // texts: 8450 8451
  State& m = state();
  StartReach reach;
  // A reach radius set in the state goes before the current tool radius. The one chosen is stored
  // in start_reach_used.
  reach.radius = m.start_reach_radius > 0 ? m.start_reach_radius : geometry::model().current_radius;
  // The longest of the lead and the two pass steps decides, and never less than 0.01, so the reach
  // is positive even when all three are 0.
  reach.lead = std::max({m.start_reach_lead, m.pass_step_a, m.pass_step_b, 0.01});
  reach.side_sign = tool_side_sign();
  reach.normal_sign = rec.reverse == 1 ? -1 : 1;
  m.start_reach_used = reach.radius;
  // The return value tells whether the start moved, not whether the user was told: a move already
  // reported returns true as well.
  if (!clear_loop_start(list, reach, rec.stretch)) return false;
  // The place told is the middle of the chord from point a to the next, so a moved start needs a
  // line after it. With a = 3 it lies between list[2] and list[3].
  const size_t k = size_t(rec.stretch.a - 1);
  const double x = (list[k].x + list[k + 1].x) / 2, y = (list[k].y + list[k + 1].y) / 2;
  // Exact comparison works here: the same chord of the same list gives the same two numbers again,
  // and only a different place is told anew.
  if (m.moved_start_told == 1 && x == m.moved_start_x && y == m.moved_start_y) return true;
  m.moved_start_told = 1, m.moved_start_x = x, m.moved_start_y = y;
  const rt::Bytes text = frame::text(8450) + std::to_string(c) + frame::text(8451) +
                         rt::trim(frame::formato(x, "#####0.0##")) + ", " + rt::trim(frame::formato(y, "#####0.0##"));
  t([&] {
    if (rt::files().is_open(frame::kMessageLog.channel)) rt::files().print(frame::kMessageLog.channel, text);
  });
  t([&] { frame::show_message(text); });
  return true;
}

// Makes the records of the whole loop and everything built on them. The start is taken from rec,
// so move_loop_start has to run before this call.
void closed_extraction(rt::Trap& t, int c, const std::vector<ListPoint>& list, const ContourParameters& rec) {
  State& m = state();
  frame::State& s = frame::state();
  m.contour_point_count = 0;
  s.int_settings[frame::kContourOption] = rec.reverse;
  // The loop always runs to the list's end and on round to its start.
  Stretch stretch = rec.stretch;
  stretch.b = kToListEnd;
  commands::whole_contour_flag() = 1;
  s.int_settings[frame::kContourEndOption] = rec.largest_element;
  m.contour_start_point = int(stretch.a), m.contour_start_param = stretch.fa;
  m.contour_end_point = int(kToListEnd), m.contour_end_param = rec.stretch.fb;
  if (!starts_on_list(t, c, list, stretch, false)) return;
  ExtractionRules rules;
  rules.reverse_normals = rec.reverse == 1;
  // A second pass is needed only when something lies before the start. With a = 1 and fa = 0 the
  // first pass already covers the loop; with fa = 0.5 the first half of the first chord is still
  // missing.
  const bool start_inside = stretch.a > 1 || (stretch.a == 1 && stretch.fa > 0);
  rules.second_pass = s.int_settings[frame::kCurrentCurveClosed] == 1 && start_inside ? 1 : 0;
  std::vector<ContourPointRecord> records;
  if (!extract_checked(t, c, geometry::kSampledPath, list, stretch, rules, records)) return;
  estimate_radii(records);

  rt::Bytes loop;
  loop.reserve(records.size() * 120);
  // Filled in step with the text from the same records, so split_contour gets the loop's points
  // without reading the file back.
  std::vector<ListPoint> loop_points;
  loop_points.reserve(records.size());
  for (const auto& r : records) {
    loop += geometry::point_line({0, r.x, r.y, r.z}, r.element, r.i, r.j, r.k, r.radius, r.further);
    loop += "\r\n";
    loop_points.push_back({r.x, r.y, r.z, r.element, r.i, r.j, r.k, r.radius, r.further});
  }
  if (!write_records(t, records)) return;
  m.contour_point_count = int(records.size());
  raise_largest(records);
  // Without the list on disk the run ends here, before segments and grid are made, so they don't
  // go ahead of the file they belong to.
  if (!write_text(t, kCoordinateListFile, loop)) return;
  // The loop just written is what the segments are made of.
  t([&] { split_contour(loop_points); });
  t([&] { cuadricula(); });
  t([&] {
    auto& st = geometry::model().curve_state_table;
    // The width is tested first because the table may have fewer than 17 entries per curve.
    if (st.width() >= 17 && c <= st.last_curve()) st.at(17, c) = 1;
  });
}

}  // namespace

// Refreshes the sampled list from the curve's cached records. True also means there was nothing to
// copy: for a curve outside the table, a table too narrow or entry 8 not 1, the file is left as it
// stands and the caller reads that. False means a bad range or a failed read or write.
bool copy_cached_points(int c) {
  rt::Trap t("cogeori ");
  const auto& st = geometry::model().curve_state_table;
  if (c < 1 || c > st.last_curve() || st.width() < 16 || st.at(8, c) != 1) return true;
  // Entries 9 and 10 give the curve's own range. A path stored for the tool side in force replaces
  // it: entries 13 and 14 when entry 11 is 1 and the side is 1, entries 15 and 16 when entry 12 is
  // 1 and the side is -1.
  int64_t first = st.at(9, c), last = st.at(10, c);
  if (st.at(11, c) == 1 && tool_side_sign() == 1) first = st.at(13, c), last = st.at(14, c);
  if (st.at(12, c) == 1 && tool_side_sign() == -1) first = st.at(15, c), last = st.at(16, c);
  rt::FileTable& f = rt::files();
  const int cache = frame::kFicheFile;
  // A channel that is not open counts as holding no records, so the range test below refuses
  // whatever was asked for.
  const int64_t held = t.value([&] { return f.is_open(cache) ? f.record_count(cache) : int64_t(0); });
  if (first < 1 || last < first || last > held) {
    // Names the first record when the range itself makes no sense, otherwise the last, which lies
    // past the end of the cache.
    t([&] { report_bad(frame::kCurveCache, first < 1 || last < first ? first : last, true); });
    return false;
  }
  rt::Bytes block;
  if (!t([&] { block = f.get_block(cache, first, last - first + 1); })) return false;
  rt::Bytes out;
  out.reserve(block.size() + 2 * size_t(last - first + 1));
  // Each record becomes one text line. Records 40 to 59 are 20 slices of 202 bytes, 4040 read and
  // 4080 written with the line ends.
  for (size_t at = 0; at + kCacheRecord <= block.size(); at += kCacheRecord) {
    out.append(block, at, kCacheRecord);
    out += "\r\n";
  }
  return write_text(t, geometry::kSampledPath, out);
}

// Extracts the current curve or a zone of it. The order matters: the stretch is settled first, the
// cache is copied before the list is read, and the loop start is moved before the points are
// extracted.
void cogeori() {
  rt::Trap t("cogeori ");
  State& m = state();
  frame::State& s = frame::state();
  m.contour_point_count = 0;
  // The setting may hold the curve number negated; records and table are addressed by its absolute
  // value.
  const int c = std::abs(s.int_settings[frame::kCurrentCurve]);
  ContourParameters rec;
  if (!read_parameters(t, c, rec)) return;
  s.int_settings[frame::kContourOption] = rec.reverse;
  Stretch stretch = rec.stretch;
  commands::whole_contour_flag() = rec.whole;
  // A negative end and the whole-contour mark both mean up to the last point of the list.
  if (stretch.b < 0 || rec.whole == 1) stretch.b = kToListEnd;
  // A loop-free path stored for this side holds more or fewer lines than the
  // curve the stretch counts in: it is taken whole, never cut at the curve's
  // own end.
  {
    const auto& st = geometry::model().curve_state_table;
    const int sign = tool_side_sign();
    if (c >= 1 && c <= st.last_curve() && st.width() >= 16 &&
        ((st.at(11, c) == 1 && sign == 1) || (st.at(12, c) == 1 && sign == -1)))
      stretch.b = kToListEnd;
  }
  s.int_settings[frame::kContourEndOption] = rec.largest_element;
  const bool zone = frame::command_state().current_command == cmd::kMachineNewContour;
  if (zone) {
    // Replaces the stored stretch altogether, including an end set to the list's end above. These
    // values come from the state and not through read_parameters, so their fractions and points
    // are tested here.
    stretch = {m.zone_start_point, m.zone_end_point, m.zone_start_param, m.zone_end_param};
    if (!sound_fraction(stretch.fa) || !sound_fraction(stretch.fb) || stretch.a < 1 || stretch.b < 1) {
      t([&] { report_no_points(c); });
      return;
    }
  }
  m.contour_start_point = int(stretch.a), m.contour_end_point = int(stretch.b);
  m.contour_start_param = stretch.fa, m.contour_end_param = stretch.fb;
  if (!copy_cached_points(c)) return;
  const bool closed = s.int_settings[frame::kCurrentCurveClosed] == 1;
  // A zone of a closed curve is cut from the coordinate list that closed_extraction writes, so
  // that list must exist already; all else is cut from the sampled points.
  const rt::Bytes path = closed && zone ? kCoordinateListFile : geometry::kSampledPath;
  std::vector<ListPoint> list;
  if (!read_list(t, path, list)) return;
  if (!starts_on_list(t, c, list, stretch, zone)) return;
  // Only a whole loop may start elsewhere. The start of a zone or of a part of the curve stays
  // where it was given.
  const bool moved = closed && !zone && stretch.b == kToListEnd && move_loop_start(t, c, list, rec);
  if (moved) {
    stretch.a = rec.stretch.a, stretch.fa = rec.stretch.fa;
    m.contour_start_point = int(stretch.a), m.contour_start_param = stretch.fa;
  }

  ExtractionRules rules;
  rules.reverse_normals = rec.reverse == 1;
  rules.zone = zone;
  // A moved start is treated like a whole contour, even if the stored mark says otherwise, because
  // the points before the new start still belong to the loop.
  rules.second_pass = open_second_pass(stretch, closed, rec.whole == 1 || moved, zone);
  std::vector<ContourPointRecord> records;
  if (!extract_checked(t, c, path, list, stretch, rules, records)) return;
  estimate_radii(records);
  rt::Bytes text;
  text.reserve(records.size() * 140);
  // A record that gives no line is left out of the text but stays among the records, so the dump
  // can be shorter than contour_point_count.
  for (const auto& r : records)
    if (auto line = geometry::contour_point_line(contour_text_point(r))) text += *line, text += "\r\n";
  if (!write_records(t, records)) return;
  m.contour_point_count = int(records.size());
  raise_largest(records);
  // Set once the records are on disk; a failure to write the dump after this leaves it set.
  s.int_settings[frame::kContourPointsCurrent] = 1;
  if (!write_text(t, geometry::kContourDumpPath, text)) return;
  // Runs last because it writes the loop's records over those just written and sets the count
  // anew. If it fails before its own records are written, the count is left at 0.
  if (closed && !zone) closed_extraction(t, c, list, rec);
}

// The closed road alone: no zone and no contour dump, and kContourPointsCurrent is not touched.
// The result of move_loop_start can be ignored, since a new start reaches closed_extraction
// through rec.
void cogeori_cerrada() {
  rt::Trap t("cogeori_cerrada ");
  state().contour_point_count = 0;
  const int c = std::abs(frame::state().int_settings[frame::kCurrentCurve]);
  ContourParameters rec;
  if (!read_parameters(t, c, rec)) return;
  if (!copy_cached_points(c)) return;
  std::vector<ListPoint> list;
  if (!read_list(t, geometry::kSampledPath, list)) return;
  move_loop_start(t, c, list, rec);
  closed_extraction(t, c, list, rec);
}

}  // namespace machining
