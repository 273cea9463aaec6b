// make-installation <drive_c folder> [--data <data dir>]
// Lays the installation data out under <drive_c folder>/K_T_R.

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "installer/installer.h"

namespace {

int usage() {
  std::cerr << "usage: make-installation [<drive_c folder>] [--data <data dir>]\n"
               "  drive folder default: $KTR_DRIVE_C, else ~/.local/share/ktr-workbench/drive_c\n";
  return 2;
}

std::filesystem::path default_drive() {
  if (const char* drive = std::getenv("KTR_DRIVE_C"); drive && *drive) return drive;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : ".") / ".local/share/ktr-workbench/drive_c";
}

}  // namespace

int main(int argc, char** argv) {
  // Text is drawn into the pictures, which needs a GUI application but no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  std::filesystem::path drive, data = KTR_DATA_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (arg == "-h" || arg == "--help" || (!arg.empty() && arg[0] == '-') || !drive.empty()) {
      return usage();
    } else {
      drive = arg;
    }
  }
  if (drive.empty()) drive = default_drive();
  try {
    installer::make_installation(drive, data);
  } catch (const std::exception& e) {
    std::cerr << "make-installation: " << e.what() << "\n";
    return 1;
  }
  std::cout << "installation data written to " << (drive / "K_T_R").string() << "\n";
  return 0;
}
