// libFuzzer target of the previous re-pass's link list reader (see
// link_points_input.h), on a drive of its own in a temporary folder.

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/drive.h"

#include "link_points_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string root = std::filesystem::temp_directory_path() / "link_points_fuzz_XXXXXX";
  if (!mkdtemp(root.data())) std::abort();
  std::filesystem::create_directories(std::filesystem::path(root) / "K_T_R" / "temp");
  setenv("KTR_DRIVE_C", root.c_str(), 1);
  platform::install_path_mapping();
  // The message boxes take the main window's caption, a widget.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "link_points_fuzz";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  link_points_fuzz::run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
