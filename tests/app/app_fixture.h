#pragma once
// A fresh drive, fresh program state and scripted dialogs for every test.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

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
#include "platform/serial.h"
#include "platform/modal.h"
#include "runtime/files.h"
#include "commands/state.h"
#include "correction/correction_menus.h"
#include "correction/state.h"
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
    // The correction list and its options, as a fresh run has them: a list
    // left by an earlier test is drawn by every later repaint and print.
    correction::state() = {};
    correction::menu_state() = {};
    rt::trap_globals() = {};
    frame::install_error_reporter();
    // No office is started unless a test asks for the real one: the stand-in
    // creates nothing and never fails.
    app::set_spreadsheet_factory([](const std::string&) { return std::shared_ptr<platform::SpreadsheetApp>(); });
    // The measuring applications open port 1 at start-up: a pseudo-terminal
    // that nobody answers stands in for the machine, unless a test binary's
    // own peer holds the port.
    if (!quiet_port().name.empty()) setenv("KTR_COM1", quiet_port().name.c_str(), 0);
  }
  // A pseudo-terminal kept open for the whole test binary; its master end
  // takes what the program sends.
  struct QuietPort {
    int master = -1;
    std::string name;
  };
  static const QuietPort& quiet_port() {
    static const QuietPort port = [] {
      QuietPort p;
      p.master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
      if (p.master < 0 || grantpt(p.master) != 0 || unlockpt(p.master) != 0) return QuietPort{};
      const char* name = ptsname(p.master);
      p.name = name ? name : "";
      return p;
    }();
    return port;
  }
  // What the program has sent on port 1 since the last call.
  static std::string port_output() {
    std::string out;
    char buffer[512];
    for (ssize_t n; quiet_port().master >= 0 && (n = read(quiet_port().master, buffer, sizeof buffer)) > 0;)
      out.append(buffer, size_t(n));
    return out;
  }
  ~AppTest() override {
    platform::set_modal_hook(nullptr);
    platform::MSComm1().set_PortOpen(false);
    port_output();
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
