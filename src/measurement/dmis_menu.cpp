#include "measurement/dmis_menu.h"

#include <cmath>
#include <string>

#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/file_chooser.h"
#include "frame/numbered_settings.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "cad_io/file_menu.h"
#include "geometry/model.h"
#include "geometry/registration.h"
#include "geometry/segments.h"
#include "geometry/store.h"
#include "measurement/dmis.h"
#include "measurement/exchange_state.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/report_state.h"

namespace cmd = frame::cmd;

// texts: 738 741 743-747 4955-4958 6909 6910 8203 8350-8353

namespace measurement {

using rt::Bytes;

namespace {

// A file with no measured circle or slot in it.
constexpr int kDmisNothingRead = 8350;

Bytes at_line(const Bytes& path, int line) {
  return frame::text(6909) + frame::file_name_of(path) + frame::text(6910) + std::to_string(line);
}

// The four Bezier pieces as power-basis segments.
geometry::CurveSegments circle_segments(const std::vector<std::array<Vec3, 4>>& pieces) {
  geometry::CurveSegments segments;
  for (const auto& p : pieces) {
    geometry::SegmentCoefficients s(4);
    for (size_t a = 0; a < 3; ++a) {
      s[0][a] = p[0][a];
      s[1][a] = 3 * (p[1][a] - p[0][a]);
      s[2][a] = 3 * (p[0][a] - 2 * p[1][a] + p[2][a]);
      s[3][a] = -p[0][a] + 3 * p[1][a] - 3 * p[2][a] + p[3][a];
    }
    segments.push_back(std::move(s));
  }
  return segments;
}

// The segments as the store step reads them from their text block: one
// group of coefficients a segment, then the terminating group.
geometry::TextBlockRead circle_block(const geometry::CurveSegments& segments) {
  geometry::TextBlockRead block;
  for (const geometry::SegmentCoefficients& s : segments) {
    geometry::TextBlockGroup g;
    g.n = int(s.size());
    for (const auto& c : s) g.c.push_back({c[0], c[1], c[2]});
    block.read.push_back(std::move(g));
  }
  geometry::TextBlockGroup end;
  end.n = -1;
  end.c.push_back({3.45, 3.45, 3.45});
  block.read.push_back(std::move(end));
  block.groups = int(block.read.size());
  return block;
}

}  // namespace

void lee_dmo() {
  const Bytes path = frame::choose_file(frame::text(738), {}, templates::report_state().current_report_path);
  if (path.empty()) return;
  read_dmis_file(path);
}

void read_dmis_file(const Bytes& path) {
  ExchangeState& x = exchange();
  templates::report_state().current_report_path = path;
  rt::Trap t("lee_dmo ");
  Bytes text;
  bool read = false;
  t([&] {
    if (!rt::file_exists(path)) rt::raise(rt::kFileNotFound, path);
    text = rt::file_bytes(path);
    read = true;
  });
  if (!read) return;
  const DmisOutput out = read_dmis_output(text);
  geometry::Model& g = geometry::model();
  frame::State& s = frame::state();
  int& command = frame::command_state().current_command;
  if (x.dmis_feature_count == 0) x.dmis_feature_labels.assign(11, {});
  // Each circle goes to the store straight from memory and the curves are
  // registered together at the end: a thousand circles would otherwise
  // write and read the hand-over file and curvas.par a thousand times each.
  // The hand-over file is left holding the last circle, as it would be.
  Bytes last_block;
  int first_stored = 0, last_stored = 0;
  // Measured features without a nominal one: their deviation is their
  // distance from the origin, which the user must know.
  Bytes unmatched;
  {
    // Storing and registering make a new curve the current one; the read
    // leaves the current curve as it was.
    const frame::ScopedValue kept_curve(s.int_settings[frame::kCurrentCurve]);
    for (const DmisFeature& f : out.features) {
      if (!f.matched) unmatched += (unmatched.empty() ? "" : ", ") + f.label;
      const Vec3 c = f.centre(), m = f.measured_centre(), n = f.normal(), mn = f.measured_normal();
      const double r = f.radius();
      g.current_radius = r;
      const double dist = std::sqrt((m[0] - c[0]) * (m[0] - c[0]) + (m[1] - c[1]) * (m[1] - c[1]) +
                                    (m[2] - c[2]) * (m[2] - c[2]));
      command = cmd::kPopupStoredPoint;
      std::string name;
      t([&] { geometry::crea_punto(m[0], m[1], m[2], dist, 1, c[0], c[1], c[2], mn[0], mn[1], mn[2], name); });
      command = 0;
      x.punch_labels[s.int_settings[frame::kStoredPointCount]] = f.label;
      // A circle no text block can write (a diameter of 1e300) is reported
      // and passed over; the features after it are still read.
      geometry::CurveSegments segments;
      Bytes block;
      const bool built = t([&] {
        const auto pieces = nominal_circle(c, n, r, nullptr);
        if (pieces.empty()) return;
        segments = circle_segments(pieces);
        block = geometry::curve_text_block(segments);
      });
      if (built && !block.empty()) {
        bool stored = false;
        last_block = block;
        {
          const frame::ScopedValue splitting(command, cmd::kSplitCurve);
          t([&] { stored = geometry::store_text_block(circle_block(segments)); });
        }
        // Only a stored curve is registered; a refusal leaves the last one be.
        if (stored) {
          if (first_stored == 0) first_stored = g.curve_count;
          last_stored = g.curve_count;
        }
      }
      ++x.dmis_feature_count;
      if (x.dmis_feature_count >= int(x.dmis_feature_labels.size()))
        x.dmis_feature_labels.resize(x.dmis_feature_labels.size() + 10);
      x.dmis_feature_labels[size_t(x.dmis_feature_count)] = f.label;
    }
    if (!last_block.empty())
      t([&] {
        rt::FileTable& f = rt::files();
        f.close(geometry::kTextBlockFile);
        f.open_output(geometry::kTextBlockFile, geometry::kTextBlockPath);
        f.print_part(geometry::kTextBlockFile, last_block);
        f.close(geometry::kTextBlockFile);
      });
    if (first_stored > 0) t([&] { geometry::nuevacurvas(first_stored, last_stored); });
  }
  // One box: each refused statement by its line, or that the file holds
  // nothing this read takes.
  if (!out.refused.empty()) {
    std::vector<cad_io::VdaMessage> notes;
    for (const DmisRefusal& r : out.refused) notes.push_back({r.text, {}, r.line});
    cad_io::report(notes, path);
  } else if (out.features.empty()) {
    frame::show_message(frame::text(kDmisNothingRead) + " " + frame::file_name_of(path));
  }
  if (!unmatched.empty()) frame::show_message(frame::text(8203) + unmatched);
}

void demis_a_ascii() {
  rt::FileTable& files = rt::files();
  const int mode = frame::state().app_mode;
  const bool no_output = mode == 17 || mode == 18 || mode == 20;
  rt::Trap t("demis_a_ascii ");
  Bytes text;
  Bytes path;
  t([&] {
    path = files.path(kResultInputFile);
    while (!files.eof(kResultInputFile)) text += files.line_input(kResultInputFile) + "\r\n";
  });
  if (!no_output) {
    DmisPointTexts texts;
    texts.nominal_tag = frame::text(741);
    texts.measured_tag = frame::text(743);
    texts.first_closing[0] = frame::text(744, 745);
    texts.second_closing[0] = frame::text(746, 747);
    texts.first_closing[1] = frame::text(4955, 4956);
    texts.second_closing[1] = frame::text(4957, 4958);
    const DmisPointCards cards = dmis_points_to_cards(text, texts);
    t([&] {
      for (const Bytes& l : cards.first) files.print(kNominalOutputFile, l);
      for (const Bytes& l : cards.second) files.print(kMeasuredOutputFile, l);
    });
    if (cards.fault.line) frame::show_message(at_line(path, cards.fault.line));
  }
  // The point files are put in place by the routine that opened them.
  files.close(kResultInputFile);
}

}  // namespace measurement
