// The inputs that fuzzing found troublesome, replayed through every reader
// of the measurement exchange.

#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/exchange_inputs.h"
#include "support/file_bytes.h"

namespace {

// Feeds each regular file lying directly in the fuzz fixture directory, README aside, as raw bytes
// to all four exchange checks. Subdirectories are not entered, and EXPECT lets the remaining
// checks and files run after a failure.
TEST(ExchangeFuzzFindings, EveryStoredInputReadsCleanly) {
  const std::filesystem::path dir = std::filesystem::path(MEASUREMENT_FIXTURES) / "fuzz";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = file_bytes(entry.path());
    EXPECT_TRUE(exchange_inputs::dmis(bytes));
    EXPECT_TRUE(exchange_inputs::pdf_text(bytes));
    EXPECT_TRUE(exchange_inputs::geometry_file(bytes));
    EXPECT_TRUE(exchange_inputs::cell_listing(bytes));
  }
  // An empty directory would otherwise pass without checking anything.
  EXPECT_GT(files, 0);
}

}  // namespace
