/*
 * Measures points against the edges of trimmed faces and reports how far each lies from the
 * nearest usable edge. mesure_bor drives the work: it settles where points come from, lists the
 * candidate edges near each one, takes the surface normal at the nearest usable candidate and
 * turns the offset into a signed deviation. Results go to the result file, the readout, the point
 * counter and, when large enough, a stored point. The candidate list and the record of the last
 * run live in two shared objects that outlast a call. Steps run inside a trap one by one, so a
 * failing display or file step does not stop the measurement. Coordinates sit at indices 1 to 3 of
 * a Vec3.
 */
#include "measurement/edge_point.h"

#include <algorithm>
#include <cmath>

#include "cad_io/file_menu.h"
#include "commands/state.h"
#include "forms/flex_grid.h"
#include "forms/forms.h"
#include "forms/puntosurf.h"
#include "forms/side_forms.h"
#include "frame/command_codes.h"
#include "frame/formatting.h"
#include "frame/message_list.h"
#include "frame/numbered_settings.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "geometry/transforms.h"
#include "measurement/machine_point.h"
#include "measurement/patch_search.h"
#include "measurement/probe_link.h"
#include "measurement/results_readout.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/projection.h"
#include "view/surface.h"

namespace cmd = frame::cmd;

namespace measurement {

using namespace geometry::vector_operators;
using geometry::dot;
using geometry::norm;
using geometry::Vec3;

// The load has to come first: the records are taken from the model only after geo_get has brought
// them up to date.
StoreRecords store_records() {
  geometry::geo_get(1);  // loads the image when it is stale
  return StoreRecords(geometry::model().geo_store.records);
}

// One shared instance, created on first use. measure_picked_point leaves picked_point_mode at 1
// here and mesure_bor reads it when it settles the source; the candidate list of the latest point
// stays here too.
EdgeState& edge_state() {
  static EdgeState s;
  return s;
}

// The reference stays the same from run to run and mesure_bor empties the object when it starts,
// so a caller that needs an earlier run must copy it first.
EdgeRun& last_edge_run() {
  static EdgeRun r;
  return r;
}

void measure_surface_point(EdgeMeasurement&) {}

// Prepares a measurement for a point picked in the drawing: shows the results window, reopens the
// result file for appending, fills the record and hands it on. The picked element is noted as
// highlighted last, after the measuring call.
void measure_picked_point(double x, double y, double z, int element) {
  rt::Trap t("Picture1_MouseUp ");
  t([] {
    forms::ResultadosForm& r = forms::resultados();
    forms::show_owned(&r);
    r.raise();
  });
  rt::FileTable& f = rt::files();
  // Closing and opening are trapped separately, so a failed close does not keep the file from
  // being opened.
  t([&] { f.close(kPointResultPath.channel); });
  t([&] { f.open_append(kPointResultPath.channel, kPointResultPath); });
  EdgeState& st = edge_state();
  st.picked_point_mode = 1;
  EdgeMeasurement m;
  m.x = x, m.y = y, m.z = z;
  m.k = 1;
  m.options[87] = 300;
  m.options[98] = 1;
  // Ones at 1, 6 and 11, the first three diagonal places of a 4 by 4 matrix counted from 1.
  m.transformation[1] = m.transformation[6] = m.transformation[11] = 1;
  m.source = int(PointSource::kPicked);
  m.radius = 0;
  {
    // A picked point has no probe ball to allow for. The radius is zero only within this block and
    // gets its former value back at the end, even when the trapped call fails.
    const frame::ScopedValue no_probe(probe().probe_radius, 0.0);
    t([&] { measure_surface_point(m); });
  }
  t([&] { f.close(kPointResultPath.channel); });
  st.highlighted_element = element;
}

// Splits the offset from the foot to p along the axis across the edge, which is the cross product
// of normal and edge. The size comes from that projection, the sign from whether the offset runs
// with or against `direction`, and the probe radius is taken off last. With an offset of 0.8 along
// a unit axis and a radius of 0.5, dn is 0.3 when the direction agrees and -0.8 - 0.5 = -1.3 when
// it opposes.
EdgeDeviation edge_deviation(const Vec3& p, const Vec3& direction, const Vec3& nominal, const Vec3& foot,
                             const Vec3& normal, Vec3 edge, double probe_radius) {
  EdgeDeviation out;
  const double length = norm(edge);
  // An edge shorter than 1e-5 is left unscaled, which avoids dividing by a length near zero.
  if (length >= 1e-5) edge = (1.0 / length) * edge;
  geometry::cross(normal, edge, out.axis);
  const Vec3 r = p - foot;
  double dev = std::fabs(dot(r, out.axis));
  if (dot(r, direction) < 0) dev = -dev;
  out.dn = dev - probe_radius;
  out.corrected = nominal + out.dn * out.axis;
  out.d = out.corrected - nominal;
  return out;
}

namespace {

constexpr int kPointResultFile = kPointResultPath.channel;

// An element number without a name gives an empty string, on which tell_skipped falls back to the
// number itself.
std::string element_name(int n) {
  const auto& names = cad_io::state().curve_names;
  return n >= 0 && size_t(n) < names.size() ? names[size_t(n)] : std::string();
}

// The measured-points grid shows 350 empty rows under its caption.
void prepare_grid() {
  forms::miscoForm& f = forms::misco();
  if (f.flex1) {
    f.flex1->clear_cells();
    f.flex1->set_cols(9);
    f.flex1->set_rows(350);
  }
  // texts: 1120
  f.setWindowTitle(rt::to_qstring(frame::text(1120)));
  forms::show_owned(&f);
}

void prepare_readout() {
  forms::ResultadosForm& r = forms::resultados();
  for (int i = 1; i <= 7; ++i) r.MorphDisplay1.at(i)->setProperty("NumDigits", 20);
  r.update();
}

// Does nothing while the result file is closed, so callers need not check. With `line_end` false
// the text stays on an open line that a later call can finish.
void write_result(const rt::Bytes& text, bool line_end) {
  rt::FileTable& f = rt::files();
  if (!f.is_open(kPointResultFile)) return;
  if (line_end) f.print(kPointResultFile, text);
  else f.print_part(kPointResultFile, text);
}

// Frames the projected nominal point with a square of 10 by 10 drawing units, using line controls
// 12 to 15. Nothing is drawn when the main form or its picture is absent.
void mark_nominal(const Vec3& n) {
  if (!forms::vorlan_loaded() || !forms::Vorlan().Picture1) return;
  view::DrawingSurface& s = *forms::Vorlan().Picture1;
  const view::SurfacePoint p = view::project(n[1], n[2], n[3]);
  const double x = p.x, y = p.y;
  const double edges[4][4] = {
      {x - 5, y - 5, x + 5, y - 5}, {x - 5, y + 5, x + 5, y + 5}, {x - 5, y - 5, x - 5, y + 5}, {x + 5, y - 5, x + 5, y + 5}};
  for (int k = 0; k < 4; ++k) {
    view::LineControl& l = s.Line1[12 + k];
    l.X1 = edges[k][0], l.Y1 = edges[k][1], l.X2 = edges[k][2], l.Y2 = edges[k][3];
    l.Visible = true;
  }
  s.lines_changed();
}

// Labels and values are arrays counted from 0, while the controls they fill are numbered 1 to 4.
void show_readout(const Vec3& d, double dn) {
  forms::ResultadosForm& r = forms::resultados();
  const char* const labels[] = {"DX", "DY", "DZ", "DN"};
  const double values[] = {d[1], d[2], d[3], dn};
  for (int i = 1; i <= 4; ++i) {
    r.Text1.at(i)->setText(QString::fromLatin1(labels[i - 1]));
    r.MorphDisplay1.at(i)->setProperty("Value", rt::to_qstring(frame::formatomorph(values[i - 1])));
  }
  resultados_Form_Resize();
}

// The count is kept in the command state, not in the display, so it goes on from whatever value
// the state holds.
void count_point() {
  commands::State& c = commands::state();
  ++c.measured_point_count;
  forms::PuntosurfForm& f = forms::Puntosurf();
  if (c.measured_point_count > 99) {
    // Three digit cells from the hundredth point on.
    forms::set_form_tw(f.MorphDisplay1, 1380, std::nullopt, 1495, std::nullopt);
    f.MorphDisplay1->setNumDigits(3);
    forms::set_form_tw(f.Command1.at(0), std::nullopt, std::nullopt, 1235, std::nullopt);
  }
  // Straight to the display: the arming resets it with display(), so a
  // dynamic property left at the last run's count would not change again.
  f.MorphDisplay1->setValue(QString::number(c.measured_point_count));
}

// The trimmed faces whose trimming curves pass within `search` of p, nearest
// first (equal distances in element order), with the side of the face each
// one's nearest loop gives (`sides`, in the same order). Elements whose
// records are not valid are named in `skipped`, elements whose curves near
// p have no length in `degenerate`.
void find_candidates(const Vec3& p, double search, const Vec3& work_normal, std::vector<Vec3>& sides,
                     std::vector<int>& skipped, std::vector<int>& degenerate) {
  EdgeState& st = edge_state();
  st.edge_candidate_count = 0;
  st.edge_candidates.assign(21, EdgeCandidateRow{});
  sides.clear();
  const geometry::Model& g = geometry::model();
  const StoreRecords s = store_records();
  // The smaller of the two counts, so that neither the model's count nor the table's end is
  // overrun.
  const int count = std::min(g.curve_count, g.curve_table.last_curve());
  std::vector<std::pair<EdgeCandidateRow, Vec3>> found;
  for (int c = 1; c <= count; ++c) {
    if (g.curve_table.at(6, c) == 2 || g.curve_table.at(4, c) == 0) continue;
    const Vec3 centre{0, g.curve_real_table.at(1, c), g.curve_real_table.at(2, c), g.curve_real_table.at(3, c)};
    // A cheap rejection by bounding sphere before the costly curve search. At 50 from the centre
    // with a search distance of 10, a sphere of radius 30 is passed over, since 40 > 30.
    if (norm(p - centre) - search > g.curve_real_table.at(4, c)) continue;
    double d = kNoDistance;
    Vec3 nominal{}, edge{};
    EdgeSearchNotes notes;
    try {
      dista_a_cons(s, {g.curve_table.at(10, c), g.curve_table.at(6, c)}, p, d, nominal, edge, &notes);
    } catch (const rt::Error&) {
      // One unreadable element must not end the search: it is noted for the message and the loop
      // goes on.
      skipped.push_back(c);
      continue;
    }
    // Counts as degenerate only when no distance was found at all; an element with some collapsed
    // blocks but a usable curve remains a candidate.
    if (d == kNoDistance && notes.degenerate_blocks > 0) degenerate.push_back(c);
    if (!(std::fabs(d) < 9999 && std::fabs(d) < search)) continue;
    // Row layout that mesure_bor relies on: 1 the distance, 5 the element number, 6 to 8 the
    // nominal point, 9 to 11 the working normal, 12 to 14 the edge direction.
    found.push_back({{0, d, 0, 0, 1, double(c), nominal[1], nominal[2], nominal[3], work_normal[1], work_normal[2],
                      work_normal[3], edge[1], edge[2], edge[3]},
                     notes.face_side});
  }
  // The distance is signed, hence the absolute values; the stable sort keeps equal distances in
  // element order.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return std::fabs(a.first[1]) < std::fabs(b.first[1]); });
  for (const auto& [row, side] : found) {
    // Rows count from 1 and `sides` from 0, so row k belongs to sides[k - 1]. The 21 initial rows
    // hold 20 candidates; the twenty-first enlarges the list to 42.
    const int k = ++st.edge_candidate_count;
    if (k >= int(st.edge_candidates.size())) st.edge_candidates.resize(size_t(k + 21), EdgeCandidateRow{});
    st.edge_candidates[size_t(k)] = row;
    sides.push_back(side);
  }
}

// Puts the elements into one message, separated by commas, instead of one message each. An empty
// list says nothing.
void tell_skipped(const std::vector<int>& skipped, int text) {
  if (skipped.empty()) return;
  rt::Bytes names;
  for (int n : skipped) {
    const std::string name = element_name(n);
    names += (names.empty() ? "" : ", ") + (name.empty() ? std::to_string(n) : name);
  }
  frame::state().message_text = frame::text(text) + names;
  frame::ges_masinfo(1);
}

}  // namespace

// Typed and picked points take one pass through the loop. Machine points repeat it until the read
// ends without a point or a point arrives whose direction code is 0.
void mesure_bor(EdgeMeasurement& m) {
  rt::Trap t("mesure_bor ");
  EdgeState& st = edge_state();
  EdgeRun& run = last_edge_run();
  run = {};
  commands::State& c = commands::state();
  t([&] { prepare_grid(); });
  st.chosen_edge_candidate = 0;
  // Makes room for the highest indices used below, whatever size the caller passed: options up to
  // 128, results up to 223.
  m.options.resize(129);
  m.results.resize(224);
  m.options[90] = 1;
  m.options[57] = 0;
  PointSource source = PointSource(m.source);
  // Picked mode overrides a typed source or one left to the command, but not an explicit machine
  // source.
  if (st.picked_point_mode == 1 && (source == PointSource::kByCommand || source == PointSource::kTyped))
    source = PointSource::kPicked;
  if (source == PointSource::kByCommand)
    source = c.pending_command == cmd::kPointsOnCurve || c.pending_command == cmd::kSurfacePointsByHand
                 ? PointSource::kTyped
                 : PointSource::kMachine;
  // Zero for the first point, then the normal of the last point measured; find_candidates copies
  // it into its rows.
  Vec3 work_normal{};
  for (;;) {
    Vec3 p{0, m.x, m.y, m.z}, direction{0, m.i, m.j, m.k};
    if (source == PointSource::kMachine) {
      ProbeRead r;
      t([&] { r = read_probe_point(); });
      if (r.end != ProbeEnd::kPoint) {
        // texts: 7342 7343 6973 6974 8201
        run.end_reason = r.end == ProbeEnd::kTimedOut    ? "time-out"
                         : r.end == ProbeEnd::kBadReply  ? "bad reply"
                         : r.end == ProbeEnd::kLfOnly    ? "line end"
                         : r.end == ProbeEnd::kCancelled ? "cancelled"
                                                         : "link lost";
        const int said = r.end == ProbeEnd::kTimedOut    ? 7342
                         : r.end == ProbeEnd::kBadReply  ? 7343
                         : r.end == ProbeEnd::kLfOnly    ? 8201
                         : r.end == ProbeEnd::kCancelled ? 6973
                                                         : 6974;
        // Only these two endings carry a reply worth showing, so its text is appended to the
        // message.
        const bool shows_reply = r.end == ProbeEnd::kBadReply || r.end == ProbeEnd::kLfOnly;
        run.end_message = frame::text(said) + (shows_reply ? r.reply : rt::Bytes());
        t([&] { frame::show_message(run.end_message); });
        break;
      }
      // Written before the direction is tested, so the coordinates of the point that ends the run
      // are in the file as well.
      t([&] {
        if (rt::files().is_open(kPointResultFile))
          rt::files().write(kPointResultFile, {{false, {}, r.point[1]}, {false, {}, r.point[2]}, {false, {}, r.point[3]}});
      });
      m.x = r.point[1], m.y = r.point[2], m.z = r.point[3];
      m.options[23] = 1;
      // A direction code of 0 is the operator's end signal: the point is not measured and gets no
      // report, though m already holds its coordinates.
      if (direction_code(r.direction, &m.results) == 0) {
        run.end_reason = "end";
        break;
      }
      p = r.point;
      direction = r.direction;
    }
    m.options[23] = 1;
    t([&] { prepare_readout(); });
    EdgePointReport report;
    report.p = p;
    report.direction = direction;
    std::vector<int> skipped, degenerate;
    std::vector<Vec3> sides;
    t([&] { find_candidates(p, m.search, work_normal, sides, skipped, degenerate); });
    // texts: 7340
    t([&] { tell_skipped(skipped, 7340); });
    // The nearest candidate whose surface and edge give an axis: a collapsed
    // surface or an edge along the normal measures nothing.
    int chosen = 0;
    Vec3 foot{}, normal{}, edge{};
    bool surface = false;
    for (int k = 1; k <= st.edge_candidate_count && chosen == 0; ++k) {
      const EdgeCandidateRow& row = st.edge_candidates[size_t(k)];
      const int element = int(row[5]);
      const Vec3 nominal{0, row[6], row[7], row[8]};
      edge = {0, row[12], row[13], row[14]};
      // Foot and normal are reset for each candidate so that nothing is carried over from one that
      // was rejected.
      foot = nominal, normal = {};
      t([&] {
        const geometry::Model& g = geometry::model();
        const bool known = element >= 1 && element <= g.curve_table.last_curve();
        const Element e{known ? g.curve_table.at(10, element) : 0, known ? g.curve_table.at(6, element) : 0};
        surface = mesure_pto(store_records(), e, nominal, foot, normal);
      });
      // The same face gives the same axis whichever way its loop runs.
      if (size_t(k - 1) < sides.size() && dot(sides[size_t(k - 1)], normal) < 0) edge = -1.0 * edge;
      // For a unit normal this is the sine of the angle between normal and edge: 1 when
      // perpendicular, 0 when parallel. The lower bound on the divisor makes a zero edge give 0,
      // which is rejected, instead of a division by zero.
      const double across = norm(geometry::cross(normal, edge)) / std::max(norm(edge), 1e-300);
      if (surface && across > 1e-6) chosen = k;
      else degenerate.push_back(element);
    }
    // texts: 8200
    t([&] { tell_skipped(degenerate, 8200); });
    if (chosen == 0) {
      // texts: 7341
      report.error = "no edge";
      t([&] { frame::tell(7341); });
    } else {
      st.chosen_edge_candidate = chosen;
      const EdgeCandidateRow& row = st.edge_candidates[size_t(chosen)];
      const int element = int(row[5]);
      const Vec3 nominal{0, row[6], row[7], row[8]};
      m.results[221] = foot[1], m.results[222] = foot[2], m.results[223] = foot[3];
      work_normal = normal;
      const EdgeDeviation dev = edge_deviation(p, direction, nominal, foot, normal, edge, m.radius);
      // Cleared before the loop and set by the first point that finds an edge; later points of the
      // run do not clear it again.
      m.options[57] = 1;
      report.element = element;
      report.name = element_name(element);
      report.nominal = nominal;
      report.foot = foot;
      report.normal = normal;
      report.edge = edge;
      report.axis = dev.axis;
      report.dn = dev.dn;
      report.d = dev.d;
      t([&] { write_result("   ", false); });
      // Smaller deviations are still shown and counted but leave no stored point: 0.02 stores
      // nothing, 0.03 does.
      if (std::fabs(dev.dn) > 0.025) {
        auto& settings = frame::state().int_settings;
        // Errors of crea_punto end in the trap, so comparing the count before and after is what
        // tells whether a point was really stored.
        const int before = settings[frame::kStoredPointCount];
        std::string name;
        t([&] { geometry::crea_punto(nominal[1], nominal[2], nominal[3], dev.dn, 0, 0, 0, 0, 0, 0, 0, name); });
        report.stored = settings[frame::kStoredPointCount] > before;
        t([&] { mark_nominal(nominal); });
      }
      t([&] { show_readout(dev.d, dev.dn); });
      t([&] { count_point(); });
      if (source == PointSource::kPicked) {
        // texts: 1126 1127
        t([&] { write_result(frame::text(1126) + frame::text(1127) + frame::formato(dev.dn, "#####.### "), true); });
        if (c.current_command == cmd::kStoredPointReadout) st.highlighted_element = element > 0 ? element : -1;
      }
    }
    // Points without a usable edge are recorded too, with their error text, so the run holds one
    // report for each point processed.
    run.points.push_back(report);
    if (source != PointSource::kMachine) break;
  }
  // Each channel is closed in its own trap, so a failure on one does not leave the others open.
  for (int n : {7, 5, 4, 11}) t([&] { rt::files().close(n); });
}

}  // namespace measurement
