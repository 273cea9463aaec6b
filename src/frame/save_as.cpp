#include "frame/save_as.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "frame/file_chooser.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "platform/dialogs.h"
#include "runtime/files.h"

namespace frame {

bool read_only_file(const rt::Bytes& path) {
  std::error_code ec;
  const auto host = rt::host_path(path);
  const auto st = std::filesystem::status(host, ec);
  if (ec || !std::filesystem::exists(st)) return false;
  if ((st.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none) return true;
  // A file the user may not write for another reason (owner, a read-only
  // mount) is refused just the same.
  return ::access(host.c_str(), W_OK) != 0;
}

bool same_file(const rt::Bytes& a, const rt::Bytes& b) {
  std::error_code ec;
  const auto ha = rt::host_path(a), hb = rt::host_path(b);
  if (std::filesystem::equivalent(ha, hb, ec)) return true;
  return ha.lexically_normal() == hb.lexically_normal();
}

namespace {
rt::Bytes with_extension(rt::Bytes path, const rt::Bytes& extension) {
  if (extension.empty()) return path;
  const size_t slash = path.find_last_of("\\/");
  if (path.find('.', slash == rt::Bytes::npos ? 0 : slash + 1) == rt::Bytes::npos) path += extension;
  return path;
}
}  // namespace

rt::Bytes save_as(SaveAs& q) {
  // Asked for only when a message shows: the caption may build the window.
  const auto title = [&] { return q.message_title.empty() ? main_caption() : q.message_title; };
  for (;;) {
    // An open kind of dialog also takes a name not written yet.
    rt::Bytes chosen = choose_file(q.filter, q.folder, q.name, !q.open_kind, q.title, false);
    if (chosen.empty()) return {};
    chosen = with_extension(chosen, q.default_extension);
    q.name = chosen;
    if (std::any_of(q.kept.begin(), q.kept.end(), [&](const rt::Bytes& k) { return same_file(k, chosen); })) {
      platform::msgbox(q.kept_message + chosen, platform::kOkOnly + platform::kExclamation, title());
      continue;
    }
    if (!rt::file_exists(chosen)) return chosen;
    if (read_only_file(chosen)) {
      platform::msgbox(q.read_only_message, platform::kOkOnly, title());
      continue;
    }
    state().message_text = q.overwrite_title + chosen;
    if (platform::msgbox(q.overwrite_prompt, platform::kYesNo + platform::kQuestion + platform::kDefault2,
                         state().message_text) == platform::kYes)
      return chosen;
  }
}

}  // namespace frame
