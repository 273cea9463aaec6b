// The saved re-pass sets reader's fuzzing seeds and findings, replayed: each
// runs through without a fault and a refused set changes nothing.

#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/repass_set_input.h"
#include "support/file_bytes.h"
#include "support/test_drive.h"

namespace {

TEST(RepassSetFuzzFindings, EveryStoredInputRunsCleanly) {
  testing_support::TestDrive drive;
  std::filesystem::create_directories(drive.host("c:\\K_T_R\\temp"));
  const std::filesystem::path dir = std::filesystem::path(MACHINING_FIXTURES) / "fuzz" / "repass_set";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    repass_set_fuzz::run(file_bytes(entry.path()));
  }
  EXPECT_GT(files, 0);
}

}  // namespace
