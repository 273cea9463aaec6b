#pragma once
// A fresh drive and program state with the message table open, the
// measurement state reset, and helpers for the boxes shown and the files
// written.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../view/view_fixture.h"
#include "commands/options.h"
#include "correction/state.h"
#include "frame/slots.h"
#include "measurement/machine_config.h"
#include "measurement/points_state.h"
#include "measurement/probe_link.h"
#include "templates/report_state.h"

class MeasurementTest : public ViewTest {
 protected:
  MeasurementTest() {
    frame::upcalls() = {};
    commands::options() = {};
    measurement::probe() = {};
    templates::report_state() = {};
    frame::state().app_mode = 2;
  }

  // Starts curve correction with its points' state fresh; true when it started.
  bool start_correction() {
    correction::state() = {};
    measurement::points_state() = {};
    const bool started = !start(17);
    frame::state().app_mode = 17;
    return started;
  }

  // The texts of the message boxes shown so far.
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& r : drive.boxes().records())
      if (r.kind == platform::ScriptedDialogs::Record::kMessage) out.push_back(r.message.text);
    return out;
  }
  // The lines of a file without their CR LF ends.
  std::vector<std::string> file_lines(const std::string& path) { return AppTest::lines(path); }
  // Writes bytes as they are (no line-end conversion).
  void put(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(drive.host(path).parent_path());
    std::ofstream(drive.host(path), std::ios::binary) << bytes;
  }
};
