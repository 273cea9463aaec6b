#pragma once
// The view fixture (fresh drive and state, a recording Picture1) with the
// state the commands keep reset too, and helpers for the boxes shown.

#include <string>
#include <vector>

#include "../view/view_fixture.h"
#include "commands/execution.h"
#include "commands/options.h"
#include "commands/state.h"
#include "correction/state.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "machining/state.h"
#include "view/state.h"

class CommandsTest : public ViewTest {
 protected:
  CommandsTest() {
    // The main window is not loaded here; nothing reaches up to it.
    frame::upcalls() = {};
    commands::options() = {};
    machining::state() = {};
    correction::state() = {};
    geometry::model().view_max_scale = 4000.0;
    auto& v = view::state();
    v.view_screen_width = 2000;
    v.view_screen_height = 1636;
    v.view_aspect_ratio = 1.0;
    frame::state().view_rotation_step = 5.0;
  }

  // The texts of the message boxes shown so far (not the input boxes).
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& r : drive.boxes().records())
      if (r.kind == platform::ScriptedDialogs::Record::kMessage) out.push_back(r.message.text);
    return out;
  }
  void answer(const std::string& typed) { drive.boxes().queue(typed); }
  void run(int code) {
    commands::state().current_command = code;
    commands::tratamiento();
  }
};
