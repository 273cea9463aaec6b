/*
 * Exports a stored curve as a text block, has it sampled again into a point file and records how
 * many point lines came out. nuevacurvatrasmin drives the sequence: it reads the segments from the
 * geometry store, lets recoef sample the text, then calls verifcurmin, which counts the lines
 * recoef left. The curve in question travels through the shared integer settings, so these must be
 * set before each call. load_fitting_matrices stands apart and fills the two series of coefficient
 * matrices.
 */
#include "geometry/fitting.h"

#include <cmath>

#include "frame/formatting.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/evaluation.h"
#include "geometry/messages.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/sampling.h"
#include "geometry/store.h"
#include "geometry/transforms.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"

namespace geometry {

namespace {
constexpr int kPointFile = 55;
constexpr int kFittingParametersFile = 135;
constexpr int kContourDumpFile = 3;

rt::Bytes num(double v) { return number_text(v); }
}  // namespace

// The sign of the checked curve is dropped for indexing but kept in the message. Each step runs as
// its own trapped statement.
void verifcurmin(std::array<double, 101>&, std::array<int, 151>& settings, int&) {
  rt::Trap t("verifcurmin ", true);
  rt::FileTable& f = rt::files();
  Model& g = model();
  const int c = std::abs(settings[frame::kCheckedCurve]);
  auto no_points = [&] {
    t([&] {
      frame::state().message_text =
          frame::text(328) + frame::formato(double(settings[frame::kCheckedCurve]), " ####### ");
      frame::show_message(frame::state().message_text);
    });
  };
  // Curve 0 has no record in curvas.par.
  if (c == 0) return no_points();
  t([&] { f.close(kFittingParametersFile); });
  t([&] { f.open_random(kFittingParametersFile, kCurveParametersPath, kCurveParameterSlot); });
  t([&] { f.close(kPointFile); });
  t([&] { f.open_input(kPointFile, kSampledPath); });
  if (t.value([&] { return f.eof(kPointFile); })) {
    // A sampling that refused the curve has told why already.
    if (!sampling_refused()) no_points();
    t([&] { f.close(kPointFile); });
    t([&] { f.close(kFittingParametersFile); });
    return;
  }
  // The signed value is tested, so -1 leaves the dump alone although c is 1. No line is printed to
  // it before it is closed below.
  if (settings[frame::kCheckedCurve] == 1) {
    t([&] { f.close(kContourDumpFile); });
    t([&] { f.open_output(kContourDumpFile, kContourDumpPath); });
  }
  int lines = 0;
  while (t.value([&] { return !f.eof(kPointFile); })) {
    // A failed read must leave the loop, because the end of the file might then never be reached.
    if (!t([&] { f.line_input(kPointFile); })) break;
    ++lines;
  }
  // The rows must reach c before fields 5 and 6 are written. They are extended only when c lies
  // above both curve_count and the last row.
  t([&] {
    if (c > g.curve_count && c > g.curve_state_table.last_curve()) set_curve_rows(c);
  });
  t([&] { g.curve_state_table.at(5, c) = g.curve_state_table.at(6, c) = lines; });
  // The record is read, changed in one field and written back, so its other fields survive.
  t([&] {
    CurveParameterRecord rec = decode_curve_parameters(f.get(kFittingParametersFile, c));
    rec.head.last_segment = lines;
    f.put(kFittingParametersFile, c, encode_curve_parameters(rec));
  });
  t([&] { f.close(kFittingParametersFile); });
  t([&] { f.close(kPointFile); });
  t([&] { f.close(kContourDumpFile); });
}

// |n| names the curve written out. The sign decides where the result goes: a positive n records it
// under n itself, a negative one under a curve chosen from the counts, followed by an update of
// the newest curve's rows.
void nuevacurvatrasmin(int n) {
  rt::Trap t("nuevacurvatrasmin ");
  rt::FileTable& f = rt::files();
  frame::State& s = frame::state();
  Model& g = model();
  const int c = std::abs(n);

  t([&] { f.close(kTextBlockFile); });
  t([&] { f.open_output(kTextBlockFile, kTextBlockPath); });
  int base = 0, m = 0;
  // Field 10 gives the curve's base in the store. The segment count stands at base +
  // geo_header_length and the m segment positions follow it directly.
  t([&] { base = g.curve_table.at(10, c); });
  t([&] { m = geo_int(int64_t(base) + s.geo_header_length); });
  for (int i = 1; i <= m; ++i) {
    int nu = 0, nv = 0;
    CoefficientArray coefficients(1, 100, 1, 3);
    t([&] {
      const int r = geo_int(int64_t(base) + s.geo_header_length + i);
      nu = geo_int(r);
      nv = geo_int(int64_t(r) + 1);
      // The counter is raised before each read, so coefficients start at r + 8. With nu 4 and nv
      // 1, x fills r + 8 to r + 11, y r + 12 to r + 15 and z r + 16 to r + 19. Entries with b
      // above 1 are read too, only to keep the position right.
      int64_t rec = int64_t(r) + 7;
      for (int axis = 1; axis <= 3; ++axis)
        for (int a = 1; a <= nu; ++a)
          for (int b = 1; b <= nv; ++b) {
            const double v = geo_get(++rec);
            if (b <= 1) coefficients(1, a, b, axis) = v;  // v index 1 only
          }
    });
    t([&] { f.print(kTextBlockFile, "CURVA VDA"); });
    for (int j = 1; j <= nu; ++j)
      t([&] {
        f.print(kTextBlockFile, std::to_string(nu) + "," + num(coefficients(1, j, 1, 1)) + "," +
                                    num(coefficients(1, j, 1, 2)) + "," + num(coefficients(1, j, 1, 3)));
      });
  }
  // The closing block has -1 where the other lines carry nu.
  t([&] {
    f.print(kTextBlockFile, "CURVA VDA");
    f.print(kTextBlockFile, " -1    3.45   3.45   3.45  ");
    f.print(kTextBlockFile, "fin de curva");
  });
  // recoef expects the text block open for reading, so the output is closed and reopened first.
  t([&] { f.close(kTextBlockFile); });
  t([&] { f.open_input(kTextBlockFile, kTextBlockPath); });

  {
    // With the transform off, the samples stay in the store's own coordinates.
    const frame::ScopedValue untransformed(s.transform_active, 0);
    // The samples are filed in the cache under the curve that was written
    // out, whatever curve is current.
    const frame::ScopedValue filed_under(s.int_settings[frame::kCurrentCurve], c);
    t([&] { recoef(kSampledPath); });
  }

  auto& is = s.int_settings;
  {
    // The check runs on the refitted curve; the current and the checked
    // curve are put back after it.
    const frame::ScopedValue current(is[frame::kCurrentCurve]), checked(is[frame::kCheckedCurve]);
    // With curve_count 7 and a registered count of 5, the registered count rises to 7 and curve 8
    // is checked; with a registered count of 9, curve 9 is checked. A positive n overrides both.
    is[frame::kCurrentCurve] = g.curve_count + 1;
    if (is[frame::kRegisteredCurveCount] < g.curve_count) is[frame::kRegisteredCurveCount] = g.curve_count;
    if (is[frame::kRegisteredCurveCount] > g.curve_count) is[frame::kCurrentCurve] = is[frame::kRegisteredCurveCount];
    if (n > 0) is[frame::kCurrentCurve] = n;
    is[frame::kCheckedCurve] = is[frame::kCurrentCurve];
    int result = 0;
    t([&] { verifcurmin(s.real_settings, is, result); });
  }

  if (n < 0) {
    t([&] { set_curve_rows(g.curve_count); });
    // The verified curve lies above curve_count and was never registered, so
    // its row holds no ends; the newest curve's registration left its own in
    // fields 9..11 and 15..17.
    t([&] {
      if (g.curve_count >= 1) {
        // Fields 9 to 11 go to 1 to 3, and 15 to 17 go to 4 to 6.
        for (int k = 0; k < 3; ++k) {
          g.curve_end_table.at(1 + k, g.curve_count) = g.curve_end_table.at(9 + k, g.curve_count);
          g.curve_end_table.at(4 + k, g.curve_count) = g.curve_end_table.at(15 + k, g.curve_count);
        }
      }
    });
    t([&] {
      g.curve_state_table.at(1, g.curve_count) = 1;
      g.curve_state_table.at(11, g.curve_count) = 0;
      g.curve_state_table.at(12, g.curve_count) = 0;
    });
    t([&] { f.close(135); });
    t([&] { f.close(3); });
  }
  // The scope above has ended, so this tests the caller's current curve, not the checked one.
  if (is[frame::kCurrentCurve] == 0) {
    is[frame::kCurrentCurve] = 1;
    is[frame::kContourPointsCurrent] = 0;
    is[frame::kCurveFallbackValue] = 0;
  }
  t([&] { f.close(33); });
  t([&] { f.close(2); });
}

namespace {
constexpr int kMatricesFile = kMatricesPath.channel;
}  // namespace

void load_fitting_matrices(rt::Trap& t) {
  Model& g = model();
  t([&] { rt::files().close(kMatricesFile); });
  // Installation data: a missing file is reported, never created.
  t([&] { rt::files().open_random(kMatricesFile, kMatricesPath, matrix_value_layout.size, true); });
  rt::Bytes block;
  // If the read fails, the block stays empty and the matrices above order 1 keep their earlier
  // values.
  t([&] { block = rt::files().get_block(kMatricesFile, 1, kMatrixValueCount); });
  if (!block.empty()) {
    auto value = [&](int64_t record) {
      const size_t slot = matrix_value_layout.size;
      return matrix_value_layout.decode(std::string_view(block).substr(size_t(record - 1) * slot, slot)).value;
    };
    // Each order takes a full grid of 30 by 30, or 900 records, however small n is: order 2 starts
    // at record 1, order 3 at 901. The second series starts at 26101, and its last value (n, i and
    // j all 30) is record 52200, the end of the block.
    for (int n = 2; n <= 30; ++n) {
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) g.coefficient_matrices(n, i, j) = value(900 * (n - 2) + 30 * (i - 1) + j);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) g.coefficient_matrices_b(n, i, j) = value(900 * (n + 27) + 30 * (i - 1) + j);
    }
  }
  t([&] { rt::files().close(kMatricesFile); });
  // The file starts at order 2, so order 1 is set here, whether or not the read worked.
  g.coefficient_matrices(1, 1, 1) = 1.0f;
  g.coefficient_matrices_b(1, 1, 1) = 1.0f;
}

}  // namespace geometry
