// The element checks' fuzzing seeds and findings, replayed: each runs
// through without a fault.

#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/trajectory_input.h"
#include "support/file_bytes.h"

namespace {

TEST(TrajectoryFuzzFindings, EveryStoredInputRunsCleanly) {
  const std::filesystem::path dir = std::filesystem::path(MACHINING_FIXTURES) / "fuzz" / "trajectory";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    trajectory_fuzz::run(file_bytes(entry.path()));
  }
  EXPECT_GT(files, 0);
}

}  // namespace
