#pragma once
// The video application started on a fresh drive, with scripted dialogs, and
// films made once per test binary.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "frame/errors.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "platform/media/player.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "startup/start.h"
#include "support/test_drive.h"
#include "video/barraminima.h"
#include "video/capture.h"
#include "video/films.h"
#include "video/ostiva.h"
#include "measurement/list_files.h"
#include "measurement/sequence_panel.h"
#include "video/state.h"

namespace video_test {

// One folder of films for the whole binary.
inline const std::string& film_folder() {
  static QTemporaryDir dir;
  static const std::string path = dir.path().toStdString();
  return path;
}

// Runs the event loop until `done` or `ms` pass.
inline bool wait_for(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

class VideoTest : public ::testing::Test {
 protected:
  VideoTest() {
    forms::unload_all_forms();
    frame::state() = {};
    video::state() = {};
    measurement::points_state() = {};
    rt::trap_globals() = {};
    frame::install_error_reporter();
  }
  ~VideoTest() override {
    video::player().release();
    rt::files().close_all();
    forms::unload_all_forms();
    rt::set_reporter(nullptr);
  }

  // Starts the video application; false when the start ended the program.
  bool start() {
    drive.write_text("c:\\K_T_R\\data\\lisdeapli.dat", "19 SI\n");
    try {
      startup::start_program();
    } catch (const rt::ProgramEnd&) {
      return false;
    }
    return video::ostiva_loaded();
  }

  video::OstivaForm& o() { return video::Ostiva(); }

  // Opens a film through the open button, the dialog answering its path.
  void open(const std::string& film) {
    drive.boxes().queue(rt::Bytes(film));
    o().cmdopen_Click();
  }

  // The texts of the message boxes shown from box `from` on.
  std::vector<std::string> messages(size_t from = 0) {
    std::vector<std::string> out;
    for (size_t i = from; i < drive.boxes().count(); ++i)
      if (drive.boxes().asked(i).kind == platform::ScriptedDialogs::Record::kMessage)
        out.push_back(drive.boxes().asked(i).message.text);
    return out;
  }

  // A film of `seconds` at `rate` frames a second.
  static std::string film(const char* name, const char* rate, double seconds) {
    return make_film(film_folder(), {name, rate, seconds, "-c:v libx264 -pix_fmt yuv420p -g 50"});
  }

  testing_support::TestDrive drive;
};

}  // namespace video_test
