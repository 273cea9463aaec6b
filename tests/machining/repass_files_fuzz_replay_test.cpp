// The re-pass files reader's fuzzing seeds and findings, replayed: each runs
// through without a fault.

#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/repass_files_input.h"
#include "support/file_bytes.h"
#include "support/test_drive.h"

namespace {

TEST(RepassFilesFuzzFindings, EveryStoredInputRunsCleanly) {
  testing_support::TestDrive drive;
  const std::filesystem::path dir = std::filesystem::path(MACHINING_FIXTURES) / "fuzz" / "repass_files";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    repass_files_fuzz::run(file_bytes(entry.path()));
  }
  EXPECT_GT(files, 0);
}

}  // namespace
