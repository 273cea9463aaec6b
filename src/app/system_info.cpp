#include "app/system_info.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/texts.h"
#include "platform/drive.h"
#include "platform/settings_store.h"
#include "runtime/trap.h"

namespace app {

namespace {
Bytes section_of(unsigned root, const Bytes& subkey) {
  Bytes s = "registry/" + std::to_string(root - kRegistryRootFirst) + "/" + subkey;
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}
}  // namespace

Bytes RegGetValue(unsigned root, const Bytes& subkey, const Bytes& value_name) {
  if (root < kRegistryRootFirst || root > kRegistryRootLast) return {};
  rt::Trap t("RegGetValue$");
  Bytes value;
  t([&] { value = platform::get_setting(section_of(root, subkey), value_name); });
  // The buffer holds 254 characters and the terminating zero.
  if (value.size() >= 255) return {};
  return value;
}

void RegSetValue(unsigned root, const Bytes& subkey, const Bytes& value_name, const Bytes& value) {
  platform::save_setting(section_of(root, subkey), value_name, value);
}

Bytes GetSysIni(const Bytes& section, const Bytes& key) {
  rt::Trap t("GetSysIni ");
  // texts: 1347 1348
  const Bytes file = text(1347);
  Bytes found;
  t([&] {
    std::ifstream in(platform::map_path(file), std::ios::binary);
    std::string line;
    bool in_section = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const Bytes l = rt::trim(line);
      if (!l.empty() && l.front() == '[') {
        in_section = rt::upper(rt::trim(l.substr(1, l.find(']') - 1))) == rt::upper(section);
        continue;
      }
      const auto eq = l.find('=');
      if (in_section && eq != Bytes::npos && rt::upper(rt::trim(l.substr(0, eq))) == rt::upper(key)) {
        found = rt::trim(l.substr(eq + 1));
        break;
      }
    }
  });
  if (found.size() > 254) found.resize(254);
  return found.empty() ? text(1348) : found;
}

WindowsVersionRecord version_from_os_release(const Bytes& text) {
  WindowsVersionRecord r;
  r.platform_id = 2;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VERSION_ID=", 0) != 0) continue;
    Bytes v = line.substr(11);
    v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
    r.major = int(rt::read_number(v));
    const auto dot = v.find('.');
    if (dot != Bytes::npos) r.minor = int(rt::read_number(v.substr(dot + 1)));
  }
  return r;
}

WindowsVersionRecord WindowsVersion() {
  rt::Trap t("WindowsVersion ");
  Bytes content;
  t([&] {
    std::ifstream in("/etc/os-release", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    content = ss.str();
  });
  return version_from_os_release(content);
}

}  // namespace app
