#pragma once
// The per-user settings store (window placement and the like), by section and
// key under the program's own name.

#include <filesystem>
#include <string>

namespace platform {

std::string get_setting(const std::string& section, const std::string& key, const std::string& fallback = {});
void save_setting(const std::string& section, const std::string& key, const std::string& value);
void delete_setting(const std::string& section, const std::string& key);

// Keeps the store in a folder of the caller's (tests); empty restores the
// user's own store.
void set_settings_folder(const std::filesystem::path& folder);

}  // namespace platform
