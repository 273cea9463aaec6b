/*
 * Sets up, drives and takes down one run of the program inside a test tool. The constructor builds
 * the Qt application, the temporary drive and the scripted dialogs; start() and run() then execute
 * program code, turning the exception that ends the program into a false return. Program paths go
 * through host() to reach real files. The destructor closes files and unloads forms while the
 * members are still alive, and these then go in reverse order of declaration.
 */
#include "toolkit/session.h"

#include <cstdio>
#include <fstream>

#include "forms/forms.h"
#include "frame/errors.h"
#include "frame/settings_files.h"
#include "frame/state.h"
#include "frame/working_files.h"
#include "installer/installer.h"
#include "platform/drive.h"
#include "platform/settings_store.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/text.h"

namespace toolkit {

namespace {
// QApplication must exist before any widget; the platform is read when it is built.
std::unique_ptr<QApplication> make_application(int& argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return std::make_unique<QApplication>(argc, argv);
}
}  // namespace

Session::Session(int& argc, char** argv) : qt_(make_application(argc, argv)) {
  root_ = installer::lay_out_fresh_drive(dir_.path().toStdString());
  auto boxes = std::make_unique<platform::ScriptedDialogs>();
  // The raw pointer is taken before ownership moves to the platform layer; boxes() and
  // messages_since() rely on that object staying installed.
  boxes_ = boxes.get();
  platform::set_dialogs(std::move(boxes));
  frame::install_error_reporter();
}

Session::~Session() {
  std::fflush(stdout);
  std::fflush(stderr);
  rt::files().close_all();
  // The office a template application started quits now, while the run's
  // objects it relies on still exist.
  frame::state().excel_app.reset();
  // The forms are widgets: they go before the application object does.
  forms::unload_all_forms();
}

bool Session::start(int mode, const std::function<void()>& entry) {
  {
    // The inner block closes the stream, so the list is written out before the entry reads it.
    // Mode 2 leaves the single line "2 SI".
    std::ofstream list(host(frame::kApplicationListPath.path()), std::ios::binary | std::ios::trunc);
    list << mode << " SI\r\n";
  }
  return run("the program's start", entry);
}

bool Session::run(const char* what, const std::function<void()>& step) {
  try {
    step();
    // Only the program's own end is caught; another exception passes on to the caller.
    return true;
  } catch (const rt::ProgramEnd&) {
    std::fprintf(stderr, "the program ended in %s\n", what);
    return false;
  }
}

std::filesystem::path Session::host(const std::string& program_path) const {
  return platform::map_path(program_path);
}

void Session::put_file(const std::filesystem::path& from, const std::string& program_path) const {
  std::filesystem::copy_file(from, host(program_path), std::filesystem::copy_options::overwrite_existing);
}

bool Session::keep_temp_files(const std::filesystem::path& dir) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path temp = host(std::string(frame::kTempFolder));
  // Takes the regular files directly in the folder and does not enter subfolders.
  for (const auto& entry : fs::directory_iterator(temp, ec))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), dir / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
  return !ec;
}

std::vector<std::string> Session::messages_since(size_t from) const {
  std::vector<std::string> out;
  for (size_t i = from; i < boxes_->count(); ++i) {
    // Box numbers count every kind of box, so `from` is an earlier boxes().count(), not a number
    // of messages.
    const auto& rec = boxes_->asked(i);
    if (rec.kind == platform::ScriptedDialogs::Record::kMessage) out.push_back(rt::to_utf8(rec.text()));
  }
  return out;
}

std::optional<std::string> file_head(const std::filesystem::path& file, size_t size) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string head(size, '\0');
  in.read(head.data(), std::streamsize(head.size()));
  // A 100-byte file gives 100 bytes and an empty one an empty string, which still differs from the
  // nothing of an unreadable file.
  head.resize(size_t(in.gcount()));
  return head;
}

}  // namespace toolkit
