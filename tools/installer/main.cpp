// make-installation <drive_c folder> [--data <data dir>]
// Lays the installation data out under <drive_c folder>/K_T_R.

#include <QGuiApplication>
#include <filesystem>
#include <iostream>
#include <string>

#include "installer/installer.h"
#include "platform/drive.h"

namespace {

int usage() {
  std::cerr << "usage: make-installation [<drive_c folder>] [--data <data dir>]\n"
               "  drive folder default: $KTR_DRIVE_C, else ~/.local/share/ktr-workbench/drive_c\n";
  return 2;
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
  if (drive.empty()) drive = platform::drive_c_root();
  try {
    installer::make_installation(drive, data);
  } catch (const std::exception& e) {
    std::cerr << "make-installation: " << e.what() << "\n";
    return 1;
  }
  std::cout << "installation data written to " << (drive / "K_T_R").string() << "\n";
  return 0;
}
