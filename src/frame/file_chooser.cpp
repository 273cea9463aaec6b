/*
 * Fills in a file dialog request, hands it to the platform's dialogs and returns the answer as one
 * string or, for a multiple choice, split into full paths. Two helpers cut a path at its last
 * separator, of either kind.
 */
#include "frame/file_chooser.h"

#include "platform/dialogs.h"

namespace frame {

namespace {

platform::FileDialog dialog(const rt::Bytes& filter, const rt::Bytes& folder) {
  platform::FileDialog d;
  d.filter = filter;
  d.initial_folder = folder;
  d.cancel_error = false;
  return d;
}

}  // namespace

rt::Bytes choose_file(const rt::Bytes& filter, const rt::Bytes& folder, const rt::Bytes& name, bool save,
                      const rt::Bytes& title, bool must_exist, bool keep_open_flags) {
  platform::FileDialog d = dialog(filter, folder);
  d.file_name = name;
  d.save = save;
  d.title = title;
  d.must_exist = must_exist;
  // For an open dialog the last one's flags replace the `must_exist` passed in; if `multiple`
  // comes along, the answer is still returned unsplit.
  if (keep_open_flags && !save) {
    d.multiple = platform::last_open_dialog_flags().multiple;
    d.must_exist = platform::last_open_dialog_flags().must_exist;
  }
  return platform::dialogs().file(d);
}

std::vector<rt::Bytes> choose_files(const rt::Bytes& filter, const rt::Bytes& folder) {
  platform::FileDialog d = dialog(filter, folder);
  d.multiple = true;
  const rt::Bytes answer = platform::dialogs().file(d);
  if (answer.empty()) return {};
  // Several come back as the folder, then the names, NUL between them; one
  // as its path.
  std::vector<rt::Bytes> parts;
  // "C:\nc", "a.nc" and "b.nc" joined by NULs give three parts, and from them C:\nc\a.nc and
  // C:\nc\b.nc.
  for (size_t at = 0;;) {
    const size_t nul = answer.find('\0', at);
    parts.push_back(answer.substr(at, nul == rt::Bytes::npos ? rt::Bytes::npos : nul - at));
    if (nul == rt::Bytes::npos) break;
    at = nul + 1;
  }
  if (parts.size() == 1) return parts;
  const rt::Bytes& base = parts[0];
  // A slash joins only when the folder has slashes and no backslash.
  const char sep = base.find('\\') == rt::Bytes::npos && base.find('/') != rt::Bytes::npos ? '/' : '\\';
  const rt::Bytes in = !base.empty() && (base.back() == '\\' || base.back() == '/') ? base : base + sep;
  std::vector<rt::Bytes> paths;
  // An empty part would otherwise come out as the bare folder.
  for (size_t k = 1; k < parts.size(); ++k)
    if (!parts[k].empty()) paths.push_back(in + parts[k]);
  return paths;
}

rt::Bytes file_name_of(const rt::Bytes& path) {
  const size_t s = path.find_last_of("\\/");
  return s == rt::Bytes::npos ? path : path.substr(s + 1);
}

// Keeps the separator, so this plus `file_name_of` gives the path back, even without a folder.
rt::Bytes folder_of(const rt::Bytes& path) {
  const size_t s = path.find_last_of("\\/");
  return s == rt::Bytes::npos ? rt::Bytes() : path.substr(0, s + 1);
}

}  // namespace frame
