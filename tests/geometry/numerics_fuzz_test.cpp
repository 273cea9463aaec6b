// The readers of the curve numerics' hand-over files (curve text blocks,
// the IGES hand-over, the CIRCLE statement, contour point lines) fed with
// mutated and random input: each call ends, and what it cannot read is
// reported or refused. Run under the sanitizers in a separate build.
#include <random>

#include "cad_io/iges_hand_over.h"
#include "geo_fixture.h"
#include "geometry/arcs.h"
#include "geometry/contour_points.h"
#include "geometry/creation.h"
#include "geometry/fitting.h"
#include "geometry/numerics.h"
#include "runtime/files.h"

namespace {

// Makes one to six random edits: overwrite a character, erase up to eight, insert one, or repeat
// up to nineteen characters from the same place. The loop stops once the text is empty, since
// picking a position takes the remainder by its length, which must not be zero.
std::string mutate(std::string s, std::mt19937& gen) {
  // Only characters the formats themselves use, so many edits still look like numbers or keywords
  // and get past the first checks of a reader.
  static const std::string alphabet = "0123456789,.-+eE \n/;CODEIGS126VDA";
  std::uniform_int_distribution<int> op(0, 3), pick(0, int(alphabet.size()) - 1);
  const int edits = 1 + int(gen() % 6);
  for (int e = 0; e < edits && !s.empty(); ++e) {
    const size_t at = gen() % s.size();
    switch (op(gen)) {
      case 0: s[at] = alphabet[size_t(pick(gen))]; break;
      case 1: s.erase(at, 1 + gen() % 8); break;
      case 2: s.insert(at, 1, alphabet[size_t(pick(gen))]); break;
      default: s.insert(at, s.substr(at, gen() % 20)); break;
    }
  }
  return s;
}

// A new fixture is built for each test, so the generator restarts from the same seed and a test's
// input does not depend on which tests ran before it.
class NumericsFuzz : public GeoTest {
 protected:
  NumericsFuzz() { frame::state().real_settings[frame::kLongestPointStep] = 5.0; }
  std::mt19937 gen{20261217};
};

}  // namespace

TEST_F(NumericsFuzz, TextBlocksIntoPointFiles) {
  const std::string seeds[] = {
      text_block({{{0, 0, 0}, {30, 10, 0}, {0, -30, 0}, {0, 20, 0}}, {{30, 0, 0}, {5, 5, 5}}}),
      "CODE IGES 126\n3,4,7\n0,0,0,0,1,1,1,1\n1,1,1,1\n0,0,0\n1,1,0\n2,1,0\n3,0,0\n"
      "CURVA VDA\n -1    3.45   3.45   3.45  \nfin de curva\n"};
  // Even rounds mutate the coefficient block, odd rounds the B-spline block.
  for (int i = 0; i < 300; ++i) {
    block(mutate(seeds[i % 2], gen));
    // The checks here do not stop the loop, so a file left open by one round is closed before the
    // next opens the same number.
    rt::files().close(geometry::kTextBlockFile);
    rt::files().open_input(geometry::kTextBlockFile, geometry::kTextBlockPath);
    frame::state().int_settings[frame::kCurrentCurve] = 0;
    geometry::recoef(geometry::kSampledPath);
    EXPECT_FALSE(rt::files().is_open(geometry::kTextBlockFile));
  }
  // The mode is shared state; bad B-spline input must not leave it set for the next reader.
  EXPECT_EQ(geometry::numerics().bspline_mode, 0);
}

TEST_F(NumericsFuzz, IgesHandOverAndCircleStatement) {
  fitpack::SplineCurve curve;
  curve.k = 3, curve.idim = 3;
  // Nine knots of degree 3 make 9 - 3 - 1 = 5 poles. The coefficients lie axis after axis at a
  // stride of nine, the knot count, so y starts at 9 and z at 18 and the last four of each stay
  // zero. Pole i is (i, i * i, 1).
  curve.t = {0, 0, 0, 0, 5, 18, 18, 18, 18};
  curve.c.assign(27, 0.0);
  for (int i = 0; i < 5; ++i) curve.c[size_t(i)] = i, curve.c[size_t(9 + i)] = i * i, curve.c[size_t(18 + i)] = 1;
  std::string hand_over;
  for (const auto& l : geometry::iges_hand_over_lines(curve)) hand_over += l + "\n";
  drive.write_text(geometry::kIgesHandOverPath, hand_over);
  // The unchanged text has to convert first; otherwise the mutations would start from input that
  // is refused anyway.
  ASSERT_TRUE(cad_io::convert_iges_entity(126, 1));
  for (int i = 0; i < 300; ++i) {
    drive.write_text(geometry::kIgesHandOverPath, mutate(hand_over, gen));
    // The result is ignored on purpose: a mutated file may still be valid, so both answers are
    // right as long as the call returns.
    cad_io::convert_iges_entity(126, 1);
  }
  const std::string circle = " ARC1 = CIRCLE / 0.0,0.0,0.0,\n 10.0, 1.0,0.0,0.0,0.0,1.0,0.0,0.0,\n 271.5\n";
  commands::state().current_command = 31;
  for (int i = 0; i < 150; ++i) {
    drive.write_text(geometry::kArcPath, mutate(circle, gen));
    rt::files().open_input(geometry::kArcFile, geometry::kArcPath);
    geometry::Vec3 s{}, e{};
    geometry::circle_con_tres_ptos(0, s, 0, e);
    rt::files().close(geometry::kArcFile);
  }
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 500; ++i) {
    std::string line = "G01 X 1.5 Y -2 Z 1E-20 C 3 I .6 J .8 K 0 S -4 R 12.25 U -.5 W 7";
    line = mutate(line, gen);
    // Every fifth line also ends in an arbitrary byte, including zero and values above 127, which
    // the alphabet never yields.
    if (i % 5 == 0) line.push_back(char(byte(gen)));
    // A number too large for its whole-number field is the overflow error,
    // which the reader's trap reports.
    try {
      geometry::parse_contour_line(line);
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.number(), rt::kOverflow);
    }
  }
}
