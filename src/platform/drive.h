#pragma once
// Drive mapping. The program keeps Windows paths such as
// "c:\K_T_R\temp\geo.boe" as its own text everywhere (they are written into
// working files); only when a file is touched is drive c: turned into a host
// folder: $KTR_DRIVE_C, by default ~/.local/share/ktr-workbench/drive_c.
// Each component matches an existing entry without regard to case. Host
// paths (a file the user picked in a dialog) pass through unchanged.

#include <filesystem>
#include <string>

namespace platform {

// The host folder that stands for drive c:.
std::filesystem::path drive_c_root();
// Overrides the drive folder for the rest of the run (tests); empty restores
// the environment's choice.
void set_drive_c_root(const std::filesystem::path& root);

// True for a path of the program's own form ("c:\..." or "C:/...").
bool is_drive_path(const std::string& path);
// The host path of a program path (Windows-1252 text).
std::filesystem::path map_path(const std::string& path);

// Makes the run time's file channels use this mapping.
void install_path_mapping();

}  // namespace platform
