// The NC output readers' fuzzing seeds and findings, replayed: each runs
// through without a fault.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fuzz/nc_files_input.h"
#include "support/file_bytes.h"

namespace {

// Feeds the bytes of each stored file to the fuzz entry point paired with its folder's name; the
// entry points return nothing, so an input fails only by crashing or throwing.
TEST(NcFilesFuzzFindings, EveryStoredInputRunsCleanly) {
  const std::pair<const char*, std::function<void(std::string_view)>> readers[] = {
      {"process_catalogue", nc_files_fuzz::process_catalogue},
      {"continued_program", nc_files_fuzz::continued_program},
      {"counter", nc_files_fuzz::counter}};
  for (const auto& [name, run] : readers) {
    const std::filesystem::path dir = std::filesystem::path(MACHINING_FIXTURES) / "fuzz" / name;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
      ++files;
      SCOPED_TRACE(entry.path().string());
      run(file_bytes(entry.path()));
    }
    // Without this count, a folder empty but for its README would pass with nothing replayed; a
    // missing folder already throws from directory_iterator.
    EXPECT_GT(files, 0) << name;
  }
}

}  // namespace
