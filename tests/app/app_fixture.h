#pragma once
// A fresh drive, fresh program state and scripted dialogs for every test.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/errors.h"
#include "forms/forms.h"
#include "app/office.h"
#include "app/startup.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "measurement/machine_config.h"
#include "platform/modal.h"
#include "runtime/files.h"
#include "commands/state.h"
#include "runtime/trap.h"
#include "support/test_drive.h"
#include "view/mouse.h"
#include "view/state.h"

class AppTest : public ::testing::Test {
 protected:
  AppTest() {
    forms::unload_all_forms();
    frame::state() = {};
    geometry::model() = {};
    geometry::numerics() = {};
    measurement::machine() = {};
    view::state() = {};
    commands::state() = {};
    rt::trap_globals() = {};
    frame::install_error_reporter();
    // No office is started unless a test asks for the real one: the stand-in
    // creates nothing and never fails.
    app::set_spreadsheet_factory([](const std::string&) { return std::shared_ptr<platform::SpreadsheetApp>(); });
  }
  ~AppTest() override {
    platform::set_modal_hook(nullptr);
    rt::files().close_all();
    forms::unload_all_forms();
    rt::set_reporter(nullptr);
    app::set_spreadsheet_factory(nullptr);
  }

  // Runs the start-up; returns the exit code when it ended the program.
  std::optional<int> run_main() {
    try {
      app::Main();
    } catch (const rt::ProgramEnd& end) {
      return end.exit_code;
    }
    return std::nullopt;
  }

  // Enables only application `mode` in the application list and runs the
  // start-up.
  std::optional<int> start(int mode) {
    drive.write_text(kApplicationList, std::to_string(mode) + " SI\n");
    return run_main();
  }

  // A left click at (x, y) of the drawing surface: the pointer moves there,
  // presses and releases. The screen snap is on, so a point-taking command
  // takes its point on the base plane of the view.
  static void click_on_surface(double x, double y) {
    frame::state().snap_screen = 1;
    view::Picture1_MouseMove(0, 0, float(x), float(y));
    view::Picture1_MouseDown(1, 0, float(x), float(y));
    view::Picture1_MouseUp(1, 0, float(x), float(y));
  }

  static constexpr const char* kApplicationList = "c:\\K_T_R\\data\\lisdeapli.dat";

  // The messages of the error boxes shown so far.
  std::vector<std::string> error_reports() {
    std::vector<std::string> out;
    for (const auto& r : drive.boxes().records()) {
      if (r.kind == platform::ScriptedDialogs::Record::kMessage && r.message.buttons == platform::kAbortRetryIgnore)
        out.push_back(r.message.text);
    }
    return out;
  }

  std::vector<std::string> lines(const std::string& program_path) {
    std::vector<std::string> out;
    std::string all = drive.read(program_path), line;
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') {
        out.push_back(line);
        line.clear();
        ++i;
      } else {
        line.push_back(all[i]);
      }
    }
    if (!line.empty()) out.push_back(line);
    return out;
  }

  testing_support::TestDrive drive;
};
