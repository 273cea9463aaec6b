#include "cad_io/save_dialog.h"

#include <filesystem>

#include "cad_io/file_menu.h"
#include "frame/slots.h"
#include "platform/dialogs.h"
#include "runtime/files.h"

namespace cad_io {

bool read_only_file(const rt::Bytes& path) {
  std::error_code ec;
  const auto st = std::filesystem::status(rt::host_path(path), ec);
  if (ec || !std::filesystem::exists(st)) return false;
  return (st.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

rt::Bytes ask_save_path(const SaveQuestion& q) {
  for (;;) {
    rt::Bytes path = choose_file(q.filter, q.folder, q.name, !q.open_kind, q.title, /*must_exist=*/false);
    if (path.empty()) return {};
    const size_t name = path.find_last_of("\\/") + 1;  // npos + 1: the whole path is the name
    if (!q.extension.empty() && path.find('.', name) == rt::Bytes::npos) path += q.extension;
    if (!rt::file_exists(path)) return path;
    if (read_only_file(path)) {
      frame::show_message(q.read_only_message);
      continue;
    }
    if (platform::msgbox(q.overwrite_prompt, platform::kYesNo + platform::kQuestion, q.overwrite_title + path) ==
        platform::kYes)
      return path;
  }
}

}  // namespace cad_io
