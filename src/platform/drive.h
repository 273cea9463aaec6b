#pragma once
// Drive mapping. The program keeps Windows paths such as
// "c:\K_T_R\temp\geo.boe" as its own text everywhere (they are written into
// working files); only when a file is touched is drive c: turned into a host
// folder: $KTR_DRIVE_C, by default ~/.local/share/ktr-workbench/drive_c.
// Each component matches an existing entry without regard to case. Host
// paths (a file the user picked in a dialog) pass through unchanged.

#include <filesystem>
#include <string>

class QString;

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

// The program's own form ("c:\K_T_R\temp\p1.rtf", Windows-1252 text) of a
// host path inside the drive folder, as a file dialog gives it; any other
// path, or one whose names could not be written back, comes back as it is.
std::string drive_path_of(const QString& host);

// Makes the run time's file channels use this mapping.
void install_path_mapping();

}  // namespace platform
