// Files whose numbers are no values ("inf", "NaN", 1e999, a centre that
// cannot be read), kept with each reader's fuzz inputs, through every reader
// that takes such numbers: each refusal names its line, and nothing that is
// kept is not finite or was built from a refused value.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cad_io/lines.h"
#include "cad_io/nc_read.h"
#include "measurement/dmis.h"
#include "measurement/pdf_text.h"
#include "support/file_bytes.h"
#include "templates/cmm_reports.h"
#include "templates/pcdmis_rtf.h"
#include "templates/run_reader.h"

namespace {

using rt::Bytes;

// What a read told and whether all it kept holds values only.
struct Told {
  // Line numbers in the order the reader told them; the test compares the whole list, so a line
  // told twice, left out or out of order fails as well.
  std::vector<int> lines;
  // Starts true, and every wrapper but pdf only ands into it, so one bad value turns it false for
  // good. A read that keeps nothing leaves it true.
  bool kept_values = true;
};

bool finite(const std::array<double, 3>& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

Told dmis(const std::string& text) {
  Told t;
  const measurement::DmisOutput out = measurement::read_dmis_output(text);
  for (const auto& r : out.refused) t.lines.push_back(r.line);
  for (const auto& f : out.features) {
    t.kept_values = t.kept_values && finite(f.centre()) && finite(f.measured_centre());
    // The one feature kept is C3, on its own nominal.
    t.kept_values = t.kept_values && f.label == "C3" && f.centre() == measurement::Vec3{1, 2, 0};
  }
  return t;
}

Told tnc(const std::string& text) {
  Told t;
  cad_io::LineReader in = cad_io::LineReader::from_text(text);
  const cad_io::NcProgram p = cad_io::read_tnc(in, {});
  for (const auto& m : p.messages) t.lines.push_back(int(m.line));
  for (const auto& m : p.moves) {
    // A kept move must also have no text of its own, besides two points that are finite in all
    // three coordinates.
    t.kept_values = t.kept_values && finite(m.xyz) && finite(m.centre) && p.text(m).empty();
    // No arc is kept: its only centre was refused.
    t.kept_values = t.kept_values && m.code < 2;
  }
  return t;
}

// Cells before first are not looked at. When the row has no more cells than that, the loop does
// not run and the answer is true.
bool values_only(const std::vector<Bytes>& cells, size_t first) {
  for (size_t i = first; i < cells.size(); ++i)
    if (!templates::is_report_value(cells[i])) return false;
  return true;
}

Told rtf_grid(const std::string& text) {
  Told t;
  templates::ReportFilters f;
  const templates::PcdmisRead r = templates::read_pcdmis_report(text, templates::value_column_positions(f), f, 2);
  // The rows left out are told in one message: the first line and how many.
  for (int k = 0; k < r.skipped_lines; ++k) t.lines.push_back(r.first_skipped_line + k);
  // Row 0 and the first three cells of each later row are left out of the check. Stepping three
  // cells in needs every such row to have at least three.
  for (size_t i = 1; i < r.rows.size(); ++i)
    t.kept_values = t.kept_values && values_only(std::vector<Bytes>(r.rows[i].begin() + 3, r.rows[i].end()), 0);
  return t;
}

Told rtf_run(const std::string& text) {
  Told t;
  templates::RunTable table;
  templates::RunReaderState st;
  // Prepares the table and the state before the reading fills them, so both calls must be given
  // the same pair.
  templates::begin_report(table, st, true, "*none*");
  for (const auto& s : templates::read_run_report(text, {}, st, table)) t.lines.push_back(s.line);
  for (int d = 1; d <= table.rows_in_use; ++d)
    for (int a = 1; a <= 7; ++a)
      for (int c = templates::kRunMeasured; c <= templates::kRunOutTol; ++c)
        t.kept_values = t.kept_values && templates::is_report_value(table.at(a, c, d));
  return t;
}

const std::vector<Bytes> kTitles = {"Nom. Elem.", "Nom. elem.", "Nome da Car.", "Feat. Name"};

Told metrolog_grid(const std::string& text) {
  Told t;
  const templates::GridTable g = templates::metrolog_grid_table(text, {}, {"V", "N", "T-", "T+", "F"}, kTitles);
  // The table gives only the first broken line and a count, so the numbers are rebuilt as a run:
  // first 3 and count 2 give 3 and 4. Broken lines with a good one between them would come out
  // wrong here.
  for (int k = 0; k < g.broken_lines; ++k) t.lines.push_back(g.first_broken_line + k);
  for (size_t i = 1; i < g.rows.size(); ++i) t.kept_values = t.kept_values && values_only(g.rows[i], 2);
  return t;
}

Told metrolog_run(const std::string& text) {
  Told t;
  templates::CmmRunTable table;
  table.reset(false, {});
  const templates::RunSkips k = templates::metrolog_run_table(text, kTitles, table);
  for (int i = 0; i < k.count; ++i) t.lines.push_back(k.first + i);
  // Rows count from 1. Of each entry only cells 3 to 8 are looked at, so it must hold at least
  // nine.
  for (int r = 1; r <= table.rows(); ++r)
    for (const auto& cells : table.row(r))
      t.kept_values = t.kept_values && values_only(std::vector<Bytes>(cells.begin() + 3, cells.begin() + 9), 0);
  return t;
}

Told pdf(const std::string& text) {
  Told t;
  measurement::PdfTextHooks h;
  // Only texts 704 and 705 are answered; any other number gives an empty text.
  h.text = [](int n) {
    static const std::map<int, Bytes> k = {{704, "Nom. Actual UpTol LoTol Dev."}, {705, "Nom. Actual Dev."}};
    const auto i = k.find(n);
    return i == k.end() ? Bytes() : i->second;
  };
  // Accepts whatever is proposed, so the conversion runs on without a person to answer.
  h.ask = [](const Bytes&, const Bytes& proposed) { return proposed; };
  h.unknown_layout = [] {};
  // The refused lines go straight into the list through the last argument; the other wrappers copy
  // them from the result.
  const auto rows = measurement::convert_pdf_text(measurement::pdf_text_lines(text), h, &t.lines);
  // The size is tested first, so the second row is read only when there is one. Comparing that row
  // as a whole also fixes its label, axis and number format.
  t.kept_values = rows.size() == 2 && rows[1] == "Pnt. Sup.;CIR3;Y;0;0;-0.010;0;0;0;";
  return t;
}

// Each wrapper turns its reader's own way of reporting into the same two facts, so one loop serves
// all seven cases. The two report files are each read twice, once for the grid and once for the
// run.
TEST(HostileValues, EveryReaderTellsTheLinesItRefusesAndKeepsValuesOnly) {
  const std::string root = KTR_SOURCE_DIR "/tests/";
  const struct {
    const char* reader;
    std::string file;
    std::function<Told(const std::string&)> read;
    std::vector<int> lines;
  } cases[] = {
      {"DMIS output", "measurement/fixtures/fuzz/hostile_values.dmo", dmis, {1, 2, 4}},
      {"TNC program", "cad_io/fixtures/fuzz/hostile-values", tnc, {3, 4, 5}},
      {"RTF report, results grid", "templates/fixtures/fuzz/rtf/hostile_values.rtf", rtf_grid, {4, 5}},
      {"RTF report, template run", "templates/fixtures/fuzz/rtf/hostile_values.rtf", rtf_run, {4, 5}},
      {"Metrolog report, results grid", "templates/fixtures/fuzz/metrolog_report/hostile_values.txt", metrolog_grid,
       {3, 4}},
      {"Metrolog report, template run", "templates/fixtures/fuzz/metrolog_report/hostile_values.txt", metrolog_run,
       {3, 4}},
      {"PDF report text", "measurement/fixtures/fuzz/hostile_values_pdf.txt", pdf, {3, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reader);
    const std::string bytes = file_bytes(root + c.file);
    // An empty input would refuse nothing and keep nothing, so it is stopped here with the file's
    // name. That ends the whole test, and the cases after it are not run.
    ASSERT_FALSE(bytes.empty()) << c.file;
    const Told t = c.read(bytes);
    EXPECT_EQ(t.lines, c.lines);
    EXPECT_TRUE(t.kept_values);
  }
}

}  // namespace
