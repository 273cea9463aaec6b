#pragma once
// A fresh temporary drive c: with a minimal installation made by the same
// code as the real one, mapped for the run time's file channels, and scripted
// dialogs that record every box.

#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dialogs.h"

namespace testing_support {

class TestDrive {
 public:
  TestDrive();
  ~TestDrive();
  TestDrive(const TestDrive&) = delete;
  TestDrive& operator=(const TestDrive&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // The host path of a program path such as "c:\K_T_R\temp\aborrar.dat".
  std::filesystem::path host(const std::string& program_path) const;
  // Writes a text file: UTF-8 content, stored as Windows-1252 with CR LF ends.
  void write_text(const std::string& program_path, const std::string& utf8) const;
  // The bytes of a file, empty when missing.
  std::string read(const std::string& program_path) const;
  bool exists(const std::string& program_path) const;
  void remove(const std::string& program_path) const;

  platform::ScriptedDialogs& boxes() { return *boxes_; }

 private:
  QTemporaryDir dir_;
  std::filesystem::path root_;
  platform::ScriptedDialogs* boxes_ = nullptr;
  std::unique_ptr<platform::Dialogs> previous_dialogs_;
};

}  // namespace testing_support
