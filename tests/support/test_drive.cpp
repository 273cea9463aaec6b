/*
 * Lays out a temporary drive c: and swaps in scripted dialogs, then undoes both when the object
 * goes. The dialogs, drive mapping and settings folder are process-wide state, so two live objects
 * would disturb each other. File methods reach the disk through host(), and so follow whichever
 * mapping is current.
 */
#include "support/test_drive.h"

#include <fstream>
#include <stdexcept>

#include "installer/installer.h"
#include "platform/drive.h"
#include "platform/settings_store.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "support/file_bytes.h"

namespace testing_support {

TestDrive::TestDrive() {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
  root_ = installer::lay_out_fresh_drive(dir_.path().toStdString());
  auto boxes = std::make_unique<platform::ScriptedDialogs>();
  // The raw pointer must be taken before the move below, which leaves `boxes` null.
  boxes_ = boxes.get();
  previous_dialogs_ = platform::set_dialogs(std::move(boxes));
}

TestDrive::~TestDrive() {
  rt::files().close_all();
  platform::set_dialogs(std::move(previous_dialogs_));
  platform::set_settings_folder({});
  platform::set_drive_c_root({});
}

std::filesystem::path TestDrive::host(const std::string& program_path) const {
  return platform::map_path(program_path);
}

void TestDrive::write_text(const std::string& program_path, const std::string& utf8) const {
  std::string bytes;
  // Pass bare \n: "a\nb" is stored as the four bytes a, CR, LF, b, and the binary stream adds
  // nothing.
  for (char c : rt::from_utf8(utf8)) {
    if (c == '\n') bytes += "\r\n";
    else bytes.push_back(c);
  }
  std::ofstream out(host(program_path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TestDrive::read(const std::string& program_path) const { return file_bytes(host(program_path)); }

bool TestDrive::exists(const std::string& program_path) const {
  std::error_code ec;
  return std::filesystem::exists(host(program_path), ec);
}

void TestDrive::remove(const std::string& program_path) const {
  std::error_code ec;
  std::filesystem::remove(host(program_path), ec);
}

}  // namespace testing_support
