// The general application's main window with a small scene of curves, for
// looking at the drawing surface by hand or under a virtual X server: the
// same start-up as the program (KTR_DRIVE_C names a laid-out drive), then
// twelve curves stored through their text blocks, zoomed to fit.

#include <cmath>
#include <string>

#include "startup/application.h"
#include "startup/start.h"
#include "view/zoom.h"
#include "forms/forms.h"
#include "frame/errors.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "platform/drive.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "view/painting.h"
#include "view/surface.h"
#include "commands/state.h"

namespace {

// One curve of cubic segments through points of a wave, as a text block.
std::string wave(double y0, double amplitude, double phase) {
  std::string s;
  auto num = [](double v) { return rt::trim(rt::print_number(v)); };
  for (int k = 0; k < 4; ++k) {
    const double x0 = 100.0 * k;
    // Power basis of a segment: p(t) = a + b t + c t^2 + d t^3 in x and y.
    const double y1 = y0 + amplitude * std::sin(phase + k), y2 = y0 + amplitude * std::sin(phase + k + 1);
    s += "CURVA VDA\n";
    s += "4," + num(x0) + "," + num(y1) + ",0\n";
    s += "4,100," + num(y2 - y1) + ",0\n";
    s += "4,0," + num(amplitude * 0.5) + ",0\n";
    s += "4,0," + num(-amplitude * 0.5) + ",0\n";
  }
  return s + "CURVA VDA\n -1    3.45   3.45   3.45  \nfin de curva\n";
}

}  // namespace

int main(int argc, char** argv) {
  startup::Application application(argc, argv);
  platform::install_path_mapping();
  frame::install_error_reporter();
  try {
    startup::start_program();
  } catch (const rt::ProgramEnd& end) {
    return end.exit_code;
  }
  frame::State& s = frame::state();
  for (int i = 0; i < 12; ++i) {
    rt::files().close(90);
    rt::files().open_output(90, geometry::kTextBlockPath);
    rt::files().print_part(90, wave(40.0 * i, 15, 0.5 * i));
    rt::files().close(90);
    s.int_settings[frame::kRegisteredCurveCount] = i + 1;
    if (!geometry::store_text_block()) return 3;
    geometry::nuevacurva(-geometry::model().curve_count);
  }
  s.int_settings[frame::kRegisteredCurveCount] = geometry::model().curve_count;
  // "arm=CODE" arms a command as the command panel would, in add mode.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("arm=", 0) == 0) {
      commands::state().current_command = std::stoi(a.substr(4));
      commands::state().selection_mode = 1;
    }
  }
  forms::Vorlan().Picture1->clear();
  view::painting();
  view::encuadrar();
  forms::Vorlan().Picture1->clear();
  view::painting();
  const int rc = application.exec();
  try {
    forms::unload_main_window();
  } catch (const rt::ProgramEnd&) {
  }
  return rc;
}
