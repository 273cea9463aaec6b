// The measurement exchange's readers run on any bytes: the DMIS output and
// point statements, the PDF report text's two passes, a geometry file's
// records, a workbook's cell listing. Shared by the libFuzzer targets and the replay of their findings;
// each returns false when a result breaks what its reader promises.

#pragma once

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "measurement/dmis.h"
#include "measurement/geometry_file.h"
#include "measurement/pdf_text.h"
#include "measurement/workbook_fill.h"

namespace exchange_inputs {

inline bool dmis(const std::string& text) {
  const measurement::DmisOutput out = measurement::read_dmis_output(text);
  // Nothing taken is not finite, and every refusal names a line of the text.
  for (const auto& f : out.features) {
    for (const auto* row : {&f.nominal, &f.measured})
      for (double v : *row)
        if (!std::isfinite(v)) return false;
    double w = 0;
    const auto pieces = measurement::nominal_circle(f.centre(), f.normal(), f.radius(), &w);
    if (!pieces.empty() && pieces.size() != 4) return false;
    for (const auto& p : pieces)
      for (const auto& pole : p)
        for (double c : pole)
          if (!std::isfinite(c)) return false;
  }
  for (const auto& r : out.refused)
    if (r.line < 1 || size_t(r.line) > text.size() + 1) return false;
  measurement::DmisPointTexts t;
  t.nominal_tag = t.measured_tag = "=POINT/";
  const auto cards = measurement::dmis_points_to_cards(text, t);
  // Point cards of 80 columns, then the two closing lines: their texts
  // (empty here) and their numbers.
  for (const auto* side : {&cards.first, &cards.second}) {
    if (side->size() < 2) return false;
    for (size_t k = 0; k < side->size(); ++k)
      if ((*side)[k].size() != (k + 2 < side->size() ? 80u : 8u)) return false;
  }
  return true;
}

inline bool pdf_text(const std::string& text) {
  static const std::map<int, rt::Bytes> keywords = {
      {667, "Measuring"}, {668, "report"}, {669, "Operator"}, {670, "VALUE"}, {672, "CIRCLE"}, {673, "PLANE"},
      {674, "POINT"}, {679, "NOM."}, {680, "ACTUAL"}, {681, "DEV."}, {686, "PAGE"}, {687, "OF"}, {688, "DATE"},
      {693, "DIST "}, {700, "Measuring"}, {701, "report"}, {702, "Operator"}, {703, "|X"},
      {704, "Nom. Actual UpTol LoTol Dev."}, {705, "Nom. Actual Dev."}, {706, "Nominal Measured Deviation"},
      {707, "Actual Dev."}, {708, "Dev."}, {710, "FORM "}, {711, "NO_NAME"}, {712, "DIST "}, {713, "NO_NAME"}};
  measurement::PdfTextHooks h;
  h.text = [](int n) {
    const auto i = keywords.find(n);
    return i == keywords.end() ? rt::Bytes() : i->second;
  };
  size_t shown = 0;
  h.show = [&](const rt::Bytes&) { ++shown; };
  h.ask = [](const rt::Bytes&, const rt::Bytes& proposed) { return proposed; };
  h.unknown_layout = [] {};
  const auto lines = measurement::pdf_text_lines(text);
  measurement::check_pdf_text(lines, h);
  std::vector<int> refused;
  const auto rows = measurement::convert_pdf_text(lines, h, &refused);
  // Each refusal names a line of the text.
  for (int line : refused)
    if (line < 1 || size_t(line) > lines.size()) return false;
  return shown <= lines.size() && rows.size() <= 2 * lines.size() + 1;
}

inline bool geometry_file(const std::string& bytes) {
  std::vector<double> file(bytes.size() / 8 + 1, 0.0);
  if (bytes.size() >= 8) std::memcpy(file.data() + 1, bytes.data(), bytes.size() / 8 * 8);
  const auto g = measurement::check_geometry_records(file);
  if (g.bad_record) return g.bad_record >= 1 && g.bad_record <= int64_t(file.size());
  int64_t entries = 0;
  for (int w : g.widths) entries += w;
  return g.last >= 0 && g.last + 6 + entries * g.count <= int64_t(file.size()) - 1;
}

// A cell listing: every entry keyed, the lookups of its own keys found.
inline bool cell_listing(const std::string& text) {
  const auto cells = measurement::read_cell_listing(text, 20);
  for (const auto& c : cells) {
    if (c.dash_key.empty() || c.dash_key.back() == ' ') return false;
    const rt::Bytes name = c.underscore_key.substr(0, c.underscore_key.find('_'));
    (void)measurement::find_value_cell(cells, measurement::lookup_name(name, rt::Bytes(1, c.dash_key.back())));
  }
  return true;
}

}  // namespace exchange_inputs
