#include "platform/drive.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <QString>
#include <cstdlib>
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

fs::path map_path(const std::string& path) {
  const QString text = rt::to_qstring(path);
  if (!is_drive_path(path)) return to_host(text);
  // ".." is resolved on the text first, so that no path climbs above the
  // drive folder however that folder is written.
  static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
  QStringList parts;
  for (const QString& part : text.mid(2).split(separators, Qt::SkipEmptyParts)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.isEmpty()) parts.removeLast();
      continue;
    }
    parts << part;
  }
  fs::path host = drive_c_root();
  bool walking = true;  // while the folders exist, match existing entries
  for (const QString& part : parts) {
    fs::path next = host / to_host(part);
    std::error_code ec;
    if (walking && !fs::exists(next, ec)) {
      bool found = false;
      if (fs::is_directory(host, ec)) {
        for (const auto& entry : fs::directory_iterator(host, ec)) {
          const QString name = QString::fromStdString(entry.path().filename().string());
          if (name.compare(part, Qt::CaseInsensitive) == 0) {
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

void install_path_mapping() { rt::set_path_resolver(&map_path); }

}  // namespace platform
