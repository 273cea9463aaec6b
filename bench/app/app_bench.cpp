// The main window's start-up per application (the load step with both
// caption passes and the application's set of menus) and a language switch,
// offscreen on a fresh installation.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "../offscreen_main.h"
#include "commands/options.h"
#include "commands/state.h"
#include "forms/forms.h"
#include "frame/errors.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "measurement/machine_config.h"
#include "platform/serial.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "startup/start.h"
#include "support/test_drive.h"
#include "view/state.h"

namespace {

std::unique_ptr<testing_support::TestDrive> drive;

void fresh_start(int mode) {
  rt::files().close_all();
  forms::unload_all_forms();
  frame::state() = {};
  geometry::model() = {};
  measurement::machine() = {};
  view::state() = {};
  commands::state() = {};
  platform::MSComm1().set_PortOpen(false);
  drive->write_text("c:\\K_T_R\\data\\lisdeapli.dat", std::to_string(mode) + " SI\n");
  try {
    startup::start_program();
  } catch (const rt::ProgramEnd&) {
  }
}

void prepare() {
  if (drive) return;
  drive = std::make_unique<testing_support::TestDrive>();
  frame::install_error_reporter();
  // No machine on port 1: the measuring applications say so once and go on.
  setenv("KTR_COM1", "/nonexistent/com1", 1);
}

void BM_StartUp(benchmark::State& state) {
  prepare();
  const int mode = int(state.range(0));
  for (auto _ : state) fresh_start(mode);
}
BENCHMARK(BM_StartUp)->Arg(2)->Arg(3)->Arg(14)->Arg(145)->Arg(15)->Arg(16)->Arg(17)->Arg(18)->Arg(20)->Arg(21)->Arg(22)
    ->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LanguageSwitch(benchmark::State& state) {
  prepare();
  fresh_start(int(state.range(0)));
  int language = 1;
  for (auto _ : state) {
    commands::verdost_Click(language);
    language = 1 - language;
  }
}
BENCHMARK(BM_LanguageSwitch)->Arg(17)->Arg(145)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  // The forms and the drive end before the application object, as in the program.
  return bench_main::run_offscreen(argc, argv, [] {
    rt::files().close_all();
    forms::unload_all_forms();
    drive.reset();
  });
}
