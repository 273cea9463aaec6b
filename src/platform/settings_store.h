#pragma once
// The per-user settings store (window placement and the like), by section and
// key under the program's own name.

#include <filesystem>
#include <string>

namespace platform {

std::string get_setting(const std::string& section, const std::string& key, const std::string& fallback = {});
// False when the store could not be written (a file or folder the user may
// not write, a disk that is full): the value is then not kept.
bool save_setting(const std::string& section, const std::string& key, const std::string& value);
void delete_setting(const std::string& section, const std::string& key);
// Where the store is kept, for a message about it.
std::string settings_store_place();

// Keeps the store in a folder of the caller's (tests); empty restores the
// user's own store.
void set_settings_folder(const std::filesystem::path& folder);

}  // namespace platform
