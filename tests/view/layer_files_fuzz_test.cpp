// Mangled copies of the text files that the passes, the zones and the
// printout read: every run must end, draw only finite values and leave the
// view as it found it. Run under the sanitizer build as well.

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "commands/execution.h"
#include "machining/state.h"
#include "view/elements.h"
#include "view/printing.h"
#include "view_fixture.h"

namespace {

// One working file: where it goes on the test drive and its undamaged text. The text is never
// altered, so damage does not add up from run to run.
struct Seed {
  const char* path;
  const char* text;
};

// The two repasu files match the repass_count of 2 set below; the second names its segments in
// reverse, 3 before 1.
const Seed kSeeds[] = {
    {"c:\\K_T_R\\temp\\curv1.1mm", " 0 0 0 1 0 0 0 0 0\n 10 0 5 1 0 0 0 0 0\n 20,5,0,1,0,0,0,0,0\n 30 1 1 2 0 0 0 0 0\n"},
    {"c:\\K_T_R\\temp\\repasu.1", "1\n0.5\n3\n0.25\n"},
    {"c:\\K_T_R\\temp\\repasu.2", "3\n0.5\n1\n0.25\n"},
    {"c:\\K_T_R\\temp\\zonasmec.1", "1 0 2\n3 0 4\n5,0,6\n"},
    {"c:\\K_T_R\\temp\\laslind.dat", "(2)\n1,5 2\n3 4\n(1e9)\n5 6\n"},
    {"c:\\K_T_R\\temp\\lasline.dat", "1 2\n3 4\n"},
    {"c:\\K_T_R\\temp\\puntos.dib", "1 2 3 4\n5 6 7 0\n"},
    {"c:\\K_T_R\\temp\\paradib.num", "G01 X 1 Y 2 Z 3 C 1\nG01 X 4,5 Y 2 Z 3\n"},
};

// Applies one to six random edits to its own copy. A cut may empty the text, after which only an
// insertion changes it.
std::string mangle(std::string s, std::mt19937& rng) {
  static const std::string pieces[] = {"(", ")", ",", " ", "\n", "\r", "X", "Y", "Z", "-", "1e308", "-1e308",
                                       "99999999999", "nan", "inf", "\"", "(2147483648)", "0", "."};
  const int edits = 1 + int(rng() % 6);
  for (int e = 0; e < edits; ++e) {
    // The position may equal the length: with 5 characters it runs from 0 to 5, where 5 appends or
    // cuts nothing, while erasing and overwriting fall back to index 4.
    const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 4) {
      case 0: s.insert(at, pieces[rng() % std::size(pieces)]); break;
      case 1:
        if (!s.empty()) s.erase(std::min(at, s.size() - 1), 1 + rng() % 8);
        break;
      case 2:
        if (!s.empty()) s[std::min(at, s.size() - 1)] = char(rng() % 256);
        break;
      default: s = s.substr(0, at); break;
    }
  }
  return s;
}

class LayerFilesFuzz : public ViewTest {};

TEST_F(LayerFilesFuzz, MangledFilesNeverHangNorDrawWhatIsNotFinite) {
  auto& s = frame::state().int_settings;
  s[81] = s[62] = s[65] = 1;
  s[19] = 1;
  front_view_at_scale_1();
  // The fixed seed makes each run's files repeatable, so the run number in a failure message
  // identifies its input.
  std::mt19937 rng(20261217);
  // KTR_FUZZ_RUNS asks for a longer run.
  const int runs = qEnvironmentVariableIsSet("KTR_FUZZ_RUNS") ? qEnvironmentVariableIntValue("KTR_FUZZ_RUNS") : 60;
  for (int run = 0; run < runs; ++run) {
    for (const Seed& seed : kSeeds) drive.write_text(seed.path, mangle(seed.text, rng));
    machining::state().repass_count = 2;
    canvas.ops.clear();
    view::dibrepaso();
    view::dibmecanizado();
    // A copy taken after both layers are drawn, so the comparisons measure what print_scene alone
    // leaves changed.
    const view::State before = view::state();
    view::print_scene(canvas, 210, 297);
    EXPECT_EQ(view::state().view_scale_y, before.view_scale_y);
    EXPECT_EQ(view::state().view_origin_x, before.view_origin_x);
    // Covers everything recorded since the clear; the first coordinate that is not finite ends the
    // test.
    for (const auto& p : canvas.ops)
      ASSERT_TRUE(std::isfinite(p.x1) && std::isfinite(p.y1) && std::isfinite(p.x2) && std::isfinite(p.y2)) << run;
  }
}

}  // namespace
