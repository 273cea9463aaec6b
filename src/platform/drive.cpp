#include "platform/drive.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>
#include <optional>

#include "runtime/files.h"
#include "runtime/text.h"

namespace fs = std::filesystem;

namespace platform {

namespace {
std::optional<fs::path>& override_root() {
  static std::optional<fs::path> r;
  return r;
}

fs::path to_host(const QString& s) { return fs::path(s.toStdString()); }
}  // namespace

fs::path drive_c_root() {
  if (override_root()) return *override_root();
  if (const char* env = std::getenv("KTR_DRIVE_C"); env && *env) return fs::path(env);
  return to_host(QDir::homePath()) / ".local" / "share" / "ktr-workbench" / "drive_c";
}

void set_drive_c_root(const fs::path& root) {
  if (root.empty()) override_root().reset();
  else override_root() = root;
}

bool is_drive_path(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' && (path[0] == 'c' || path[0] == 'C');
}

namespace {

bool ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether an entry's name matches a wanted part without regard to case.
// Two plain-ASCII names fold letter by letter as Qt folds them; any other
// name is folded by Qt.
bool same_name(std::string_view name, std::string_view wanted, const QString& wanted_text) {
  if (ascii(name) && ascii(wanted)) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return name.size() == wanted.size() &&
           std::equal(name.begin(), name.end(), wanted.begin(), [&](char a, char b) { return lower(a) == lower(b); });
  }
  return QString::fromUtf8(name.data(), qsizetype(name.size())).compare(wanted_text, Qt::CaseInsensitive) == 0;
}

// Folders met under their own names, by drive folder and the parts leading
// to them: every file opened in the temp folder would otherwise look each
// folder up again. Only folders that existed as written are kept, so what
// is kept is the very path the walk would give while they stay.
struct KnownFolder {
  std::string key;
  fs::path host;
};
std::vector<KnownFolder>& known_folders() {
  static std::vector<KnownFolder> k;
  return k;
}

std::string folder_key(const fs::path& root, const std::vector<std::string>& parts, size_t count) {
  std::string key = root.native();
  for (size_t k = 0; k < count; ++k) key += '\0' + parts[k];
  return key;
}

// The host path under the drive folder of the parts of a program path, each
// matching an existing entry without regard to case while the folders exist.
fs::path walk_parts(const std::vector<std::string>& parts) {
  const fs::path root = drive_c_root();
  fs::path host = root;
  size_t from = 0;
  const size_t folders = parts.empty() ? 0 : parts.size() - 1;
  std::string key;
  bool last_missing = false;  // the last part is known to be missing under `host`, a folder
  if (folders > 0) {
    key = folder_key(root, parts, folders);
    std::error_code ec;
    for (const KnownFolder& f : known_folders())
      if (f.key == key) {
        // The file as written inside the folder kept is what the walk would
        // give: the folder exists under its own name then. Only when it is
        // missing does one look at the folder itself keep a folder deleted
        // (and perhaps made again under another case) from being taken from
        // memory.
        fs::path file = f.host / fs::path(parts.back());
        if (fs::exists(file, ec)) return file;
        if (fs::is_directory(f.host, ec)) {
          host = f.host;
          from = folders;
          last_missing = true;
        }
        break;
      }
  }
  bool walking = true;  // while the folders exist, match existing entries
  bool as_written = true;  // every folder so far existed under its own name
  for (size_t k = from; k < parts.size(); ++k) {
    const std::string& part = parts[k];
    fs::path next = host / fs::path(part);
    std::error_code ec;
    if (walking && (last_missing || !fs::exists(next, ec))) {
      as_written = false;
      bool found = false;
      const QString wanted = QString::fromUtf8(part.data(), qsizetype(part.size()));
      if (last_missing || fs::is_directory(host, ec)) {
        for (const auto& entry : fs::directory_iterator(host, ec)) {
          if (same_name(entry.path().filename().native(), part, wanted)) {
            next = entry.path();
            found = true;
            break;
          }
        }
      }
      if (!found) walking = false;
    }
    host = next;
    if (k + 1 == folders && as_written) {
      auto& known = known_folders();
      // A handful of folders is all a run uses; a drive folder changed
      // often only pushes the oldest out.
      if (known.size() >= 16) known.erase(known.begin());
      known.push_back({key, host});
    }
  }
  return host;
}

}  // namespace

fs::path map_path(const std::string& path) {
  if (!is_drive_path(path)) return to_host(rt::to_qstring(path));
  // The parts in UTF-8, split at the separators: no byte of a multi-byte
  // letter is one. The program's own plain-ASCII names are the same text in
  // every code page and need no conversion.
  const std::string text = ascii(path) ? path : rt::to_qstring(path).toStdString();
  // ".." is resolved on the text first, so that no path climbs above the
  // drive folder however that folder is written.
  std::vector<std::string> parts;
  for (size_t at = 2; at <= text.size();) {
    size_t end = text.find_first_of("\\/", at);
    if (end == std::string::npos) end = text.size();
    const std::string_view part(text.data() + at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
  return walk_parts(parts);
}

std::string drive_path_of(const QString& host) {
  const QString path = QDir::cleanPath(host);
  const QString root = QString::fromStdString(drive_c_root().string());
  // The drive folder as written and as the file system resolves it: a
  // dialog may give either.
  for (QString folder : {QDir::cleanPath(root), QFileInfo(root).canonicalFilePath()}) {
    if (folder.isEmpty()) continue;
    if (!folder.endsWith('/')) folder += '/';
    if (path + '/' != folder && !path.startsWith(folder)) continue;
    QString inside = path.mid(folder.size());
    // A name with a backslash would read back as two names.
    if (inside.contains('\\')) break;
    const QString drive = "c:\\" + inside.replace('/', '\\');
    // Only a name the code page holds keeps its file.
    const std::string text = rt::from_qstring(drive);
    if (rt::to_qstring(text) != drive) break;
    return text;
  }
  return rt::from_qstring(host);
}

void install_path_mapping() { rt::set_path_resolver(&map_path); }

}  // namespace platform
