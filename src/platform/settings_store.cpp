/*
 * Reads, writes and removes single text settings in an INI file. Each call opens its own QSettings
 * through open_store() and drops it on return, so the folder path is the one state kept between
 * calls and a change of it takes effect from the next call.
 */
#include "platform/settings_store.h"

#include <QSettings>
#include <QString>
#include <memory>

#include "runtime/text.h"

namespace platform {

namespace {
std::filesystem::path& folder() {
  static std::filesystem::path f;
  return f;
}

std::unique_ptr<QSettings> open_store() {
  if (!folder().empty()) {
    return std::make_unique<QSettings>(QString::fromStdString((folder() / "ktr-workbench.ini").string()),
                                       QSettings::IniFormat);
  }
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ktr-workbench"),
                                     QStringLiteral("workbench"));
}

// The slash is QSettings' group separator: "serial" and "COM1" give "serial/COM1", the entry COM1
// under [serial].
QString key_of(const std::string& section, const std::string& key) {
  return rt::to_qstring(section) + '/' + rt::to_qstring(key);
}
}  // namespace

std::string get_setting(const std::string& section, const std::string& key, const std::string& fallback) {
  auto s = open_store();
  QVariant v = s->value(key_of(section, key));
  // Only a missing key gives the fallback; a value stored as empty text comes back empty.
  return v.isValid() ? rt::from_qstring(v.toString()) : fallback;
}

bool save_setting(const std::string& section, const std::string& key, const std::string& value) {
  auto s = open_store();
  if (!s->isWritable()) return false;
  s->setValue(key_of(section, key), rt::to_qstring(value));
  // setValue() only caches the value; without this write the status below could not show a full
  // disk.
  s->sync();
  return s->status() == QSettings::NoError;
}

void delete_setting(const std::string& section, const std::string& key) {
  auto s = open_store();
  s->remove(key_of(section, key));
  s->sync();
}

std::string settings_store_place() { return open_store()->fileName().toStdString(); }

void set_settings_folder(const std::filesystem::path& f) { folder() = f; }

}  // namespace platform
