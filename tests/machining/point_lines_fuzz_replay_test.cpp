// The contour point-line readers' fuzzing seeds and findings, replayed: each
// runs through without a fault.

#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/point_lines_input.h"
#include "support/file_bytes.h"

namespace {

TEST(PointLinesFuzzFindings, EveryStoredInputRunsCleanly) {
  const std::filesystem::path dir = std::filesystem::path(MACHINING_FIXTURES) / "fuzz" / "point_lines";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    point_lines_fuzz::run(file_bytes(entry.path()));
  }
  EXPECT_GT(files, 0);
}

}  // namespace
