#pragma once
// The run of a test tool: a Qt application (offscreen unless a platform is
// named), a fresh temporary drive laid out with the installation, scripted
// dialogs that answer what a tool queues and every other box with its safe
// default, and the program started in one application. The session ends the
// run in the order the program does (files closed, forms unloaded, then the
// application object), on every return path.
//
//   int main(int argc, char** argv) {
//     toolkit::Session run(argc, argv);
//     if (!run.start(2, startup::start_program)) return 1;
//     run.boxes().queue(rt::Bytes(frame::temp_path("input.vda")));
//     ...
//   }

#include <QApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace toolkit {

class Session {
 public:
  Session(int& argc, char** argv);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Enables application `mode` alone in the application list and runs the
  // program's start `entry` (startup::start_program). False, with a line on
  // stderr, when the program ended during its start.
  bool start(int mode, const std::function<void()>& entry);
  // Runs one step of the program (a menu entry, a command); false, with a
  // line on stderr naming `what`, when the step ended the program.
  bool run(const char* what, const std::function<void()>& step);

  // The host path of a program path such as "c:\K_T_R\temp\input.vda".
  std::filesystem::path host(const std::string& program_path) const;
  // Copies a host file to a program path (overwriting).
  void put_file(const std::filesystem::path& from, const std::string& program_path) const;
  // Copies the working files of the temp folder into the host folder `dir`
  // (made when missing); false when a copy failed.
  bool keep_temp_files(const std::filesystem::path& dir) const;

  platform::ScriptedDialogs& boxes() { return *boxes_; }
  // The texts (UTF-8) of the message boxes shown from box number `from` on.
  std::vector<std::string> messages_since(size_t from) const;

 private:
  // Declared first: destroyed last, after the forms that live on it.
  std::unique_ptr<QApplication> qt_;
  QTemporaryDir dir_;
  std::filesystem::path root_;
  platform::ScriptedDialogs* boxes_ = nullptr;
};

// The first bytes of a host file (up to `size`); nothing when it cannot be read.
std::optional<std::string> file_head(const std::filesystem::path& file, size_t size = 8192);

}  // namespace toolkit
