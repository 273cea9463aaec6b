#include "measurement/save_loop.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/slots.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"

namespace measurement {

bool file_read_only(const rt::Bytes& path) {
  std::error_code ec;
  const auto host = rt::host_path(path);
  if (!std::filesystem::exists(host, ec)) return false;
  const auto perms = std::filesystem::status(host, ec).permissions();
  return (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

rt::Bytes ask_save_path(const SaveDialogTexts& texts) {
  rt::Bytes proposed = texts.proposed;
  for (;;) {
    platform::FileDialog box;
    box.save = true;
    box.title = texts.title;
    box.filter = texts.filter;
    box.file_name = proposed;
    box.initial_folder = texts.folder;
    box.cancel_error = false;
    const rt::Bytes chosen = platform::dialogs().file(box);
    if (chosen.empty()) return {};
    proposed = chosen;
    if (!rt::file_exists(chosen)) return chosen;
    if (file_read_only(chosen)) {
      frame::show_message(texts.read_only_message);
      continue;
    }
    if (platform::msgbox(texts.question, platform::kYesNo + platform::kQuestion, texts.question_title + chosen) ==
        platform::kYes)
      return chosen;
  }
}

rt::Bytes read_whole_file(const rt::Bytes& path) {
  std::ifstream in(rt::host_path(path), std::ios::binary);
  if (!in) rt::raise(rt::file_exists(path) ? rt::kPathFileAccess : rt::kFileNotFound, path);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace measurement
