/*
 * Keeps registry-style values in the program's settings store and collects facts about the machine
 * for a list in the main window. Reading and writing build the section name with the same
 * function, so a value saved under a root and subkey is found again under them. FillSysInfo reads
 * system files under /proc and /etc as text and hands that text to small parsers, which touch no
 * file themselves. A fact that cannot be found is shown as a fixed text.
 */
#include "app/system_info.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "forms/forms.h"
#include "frame/texts.h"
#include "platform/drive.h"
#include "platform/settings_store.h"
#include "runtime/trap.h"

namespace app {

using namespace frame;
using namespace forms;

namespace {
Bytes read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  // A file that cannot be opened adds nothing to the stream, so the result is empty and not an
  // error.
  ss << in.rdbuf();
  return ss.str();
}

Bytes section_of(unsigned root, const Bytes& subkey) {
  // The root becomes its distance from the first root: the first one with "Software\Calc" gives
  // "registry/0/Software/Calc".
  Bytes s = "registry/" + std::to_string(root - kRegistryRootFirst) + "/" + subkey;
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}
}  // namespace

Bytes RegGetValue(unsigned root, const Bytes& subkey, const Bytes& value_name) {
  // Tested before section_of, whose unsigned subtraction would wrap for a smaller root.
  if (root < kRegistryRootFirst || root > kRegistryRootLast) return {};
  rt::Trap t("RegGetValue$");
  Bytes value;
  t([&] { value = platform::get_setting(section_of(root, subkey), value_name); });
  // The buffer holds 254 characters and the terminating zero.
  if (value.size() >= 255) return {};
  return value;
}

void RegSetValue(unsigned root, const Bytes& subkey, const Bytes& value_name, const Bytes& value) {
  // There is no trap here, unlike in RegGetValue, so an error raised while saving reaches the
  // caller.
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
        // For "[ Boot ]" the closing bracket is at 7, so 6 characters are taken and trimmed to
        // "Boot". Without a closing bracket the count is huge and the rest of the line is the
        // name.
        in_section = rt::upper(rt::trim(l.substr(1, l.find(']') - 1))) == rt::upper(section);
        continue;
      }
      const auto eq = l.find('=');
      // The first matching key wins, and case is ignored for section and key.
      if (in_section && eq != Bytes::npos && rt::upper(rt::trim(l.substr(0, eq))) == rt::upper(key)) {
        found = rt::trim(l.substr(eq + 1));
        break;
      }
    }
  });
  if (found.size() > 254) found.resize(254);
  // A key present with an empty value gives the default text too, just like a missing key or file.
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
    // VERSION_ID="22.04" loses its quotes and gives major 22 and, from the "04" after the dot,
    // minor 4.
    r.major = int(rt::read_number(v));
    const auto dot = v.find('.');
    if (dot != Bytes::npos) r.minor = int(rt::read_number(v.substr(dot + 1)));
  }
  return r;
}

WindowsVersionRecord WindowsVersion() {
  rt::Trap t("WindowsVersion ");
  Bytes content;
  t([&] { content = read_file("/etc/os-release"); });
  return version_from_os_release(content);
}

long long meminfo_megabytes(const Bytes& meminfo, const Bytes& key) {
  std::istringstream in(meminfo);
  std::string line;
  while (std::getline(in, line)) {
    // The name must start the line and be followed by the colon. "MemTotal: 16384000 kB" gives
    // 16384000 / 1024 = 16000; -1 means the key was not found.
    if (line.rfind(key + ":", 0) != 0) continue;
    // The values are in kB.
    return static_cast<long long>(rt::read_number(rt::trim(line.substr(key.size() + 1)))) / 1024;
  }
  return -1;
}

Bytes cpu_model(const Bytes& cpuinfo) {
  std::istringstream in(cpuinfo);
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    // The names are padded with tabs.
    if (colon == Bytes::npos) continue;
    Bytes name = line.substr(0, colon);
    std::replace(name.begin(), name.end(), '\t', ' ');
    // The first processor's entry is returned; later ones are not looked at.
    if (rt::trim(name) == "model name") return rt::trim(line.substr(colon + 1));
  }
  return {};
}

void FillSysInfo() {
  rt::Trap t("FillSysInfo ");
  // texts: 3551-3567
  const Bytes none = text(3567);
  QListWidget* box = nullptr;
  t([&] {
    box = Vorlan().sysinfo;
    box->clear();
  });
  // Without the list there is nowhere to write. Past this point each fact has its own trap, so one
  // that fails costs only its own lines.
  if (!box) return;
  auto add = [&](const Bytes& line) { box->addItem(rt::to_qstring(line)); };
  auto or_none = [&](const Bytes& value) { return value.empty() ? none : value; };
  t([&] { add(text(3551)); });
  t([&] {
    Bytes cpu = cpu_model(read_file("/proc/cpuinfo"));
    if (cpu.empty()) cpu = rt::from_qstring(QSysInfo::currentCpuArchitecture());
    add(text(3552) + or_none(cpu));
  });
  t([&] {
    // hardware_concurrency returns 0 when the number is not known.
    const unsigned n = std::thread::hardware_concurrency();
    add(text(3553) + (n > 0 ? std::to_string(n) : none));
  });
  t([&] {
    const Bytes meminfo = read_file("/proc/meminfo");
    const int keys[2] = {3554, 3555};
    const char* names[2] = {"MemTotal", "MemAvailable"};
    for (int i = 0; i < 2; ++i) {
      const long long mb = meminfo_megabytes(meminfo, names[i]);
      add(text(keys[i]) + (mb >= 0 ? std::to_string(mb) + text(3558) : none));
    }
  });
  t([&] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the default QSize is empty, which selects the fixed text.
    const QSize size = screen ? screen->size() : QSize();
    add(text(3559) + (size.isEmpty() ? none
                                     : std::to_string(size.width()) + text(3560) + std::to_string(size.height()) +
                                           text(3561)));
  });
  t([&] {
    const WindowsVersionRecord v = WindowsVersion();
    add(text(3562) + (v.platform_id == 2 ? text(3563) : text(3564)) + text(3565) +
        (v.major > 0 ? std::to_string(v.major) + "." + std::to_string(v.minor) : none));
  });
  t([&] { add(text(3566) + GetSysIni(text(3556), text(3557))); });
}

}  // namespace app
