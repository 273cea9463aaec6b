#pragma once
// Small readers of the platform: a value of the settings store standing for
// the registry, a key of an initialisation file, and the system's version.

#include "runtime/text.h"

namespace app {

// The predefined roots by handle value, 0x80000000 to 0x80000006.
inline constexpr unsigned kRegistryRootFirst = 0x80000000u;
inline constexpr unsigned kRegistryRootLast = 0x80000006u;
inline constexpr unsigned kLocalMachine = 0x80000002u;

// The value as text, or the empty text (a root outside the predefined ones,
// a missing key or value, a text of 255 characters or more). Values live in
// the settings store under "registry/<root>/<subkey>".
rt::Bytes RegGetValue(unsigned root, const rt::Bytes& subkey, const rt::Bytes& value_name);
// Stores a value where RegGetValue finds it (installation and tests).
void RegSetValue(unsigned root, const rt::Bytes& subkey, const rt::Bytes& value_name, const rt::Bytes& value);

// The key's value in the initialisation file of text 1348's sibling 1347, or
// text 1348 when the key, the section or the file is missing.
rt::Bytes GetSysIni(const rt::Bytes& section, const rt::Bytes& key);

struct WindowsVersionRecord {
  int major = 0;
  int minor = 0;
  int platform_id = 0;
};
// The system's version from /etc/os-release (VERSION_ID "12.4" gives 12 and
// 4); the platform identifier is 2, the family with the current API.
WindowsVersionRecord WindowsVersion();
// The same from the text of an os-release file.
WindowsVersionRecord version_from_os_release(const rt::Bytes& text);

// Fills the main window's system-information box: processor, memory, screen
// size, system version and the shell of the initialisation file.
void FillSysInfo();
// A value of /proc/meminfo ("MemTotal") in whole megabytes; -1 when absent.
long long meminfo_megabytes(const rt::Bytes& meminfo, const rt::Bytes& key);
// The processor's name from /proc/cpuinfo; empty when it has none.
rt::Bytes cpu_model(const rt::Bytes& cpuinfo);

}  // namespace app
