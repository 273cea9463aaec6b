#include "platform/drive.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>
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

// The host path under the drive folder of the parts of a program path, each
// matching an existing entry without regard to case while the folders exist.
fs::path walk_parts(const std::vector<std::string>& parts) {
  fs::path host = drive_c_root();
  bool walking = true;  // while the folders exist, match existing entries
  for (const std::string& part : parts) {
    fs::path next = host / fs::path(part);
    std::error_code ec;
    if (walking && !fs::exists(next, ec)) {
      bool found = false;
      const QString wanted = QString::fromUtf8(part.data(), qsizetype(part.size()));
      if (fs::is_directory(host, ec)) {
        for (const auto& entry : fs::directory_iterator(host, ec)) {
          const QString name = QString::fromStdString(entry.path().filename().string());
          if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            next = entry.path();
            found = true;
            break;
          }
        }
      }
      if (!found) walking = false;
    }
    host = next;
  }
  return host;
}

}  // namespace

fs::path map_path(const std::string& path) {
  if (!is_drive_path(path)) return to_host(rt::to_qstring(path));
  // ".." is resolved on the text first, so that no path climbs above the
  // drive folder however that folder is written.
  std::vector<std::string> parts;
  const bool ascii = std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    // The program's own names, split as they stand: their text is the same
    // in every code page.
    size_t at = 2;
    while (at <= path.size()) {
      size_t end = path.find_first_of("\\/", at);
      if (end == std::string::npos) end = path.size();
      const std::string_view part(path.data() + at, end - at);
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
  static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
  for (const QString& part : rt::to_qstring(path).mid(2).split(separators, Qt::SkipEmptyParts)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part.toStdString());
  }
  return walk_parts(parts);
}

void install_path_mapping() { rt::set_path_resolver(&map_path); }

}  // namespace platform
