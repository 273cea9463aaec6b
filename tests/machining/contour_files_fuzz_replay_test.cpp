// The contour files check's fuzzing seeds and findings, replayed: each runs
// through without a fault.

#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/contour_files_input.h"
#include "support/file_bytes.h"

namespace {

TEST(ContourFilesFuzzFindings, EveryStoredInputRunsCleanly) {
  const std::filesystem::path dir = std::filesystem::path(MACHINING_FIXTURES) / "fuzz" / "contour_files";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    contour_files_fuzz::run(file_bytes(entry.path()));
  }
  EXPECT_GT(files, 0);
}

}  // namespace
