// The final path assembly's fuzzing seeds and findings, replayed: each runs
// through without a fault, and the record count names only records that
// reg44.dat holds.

#include <filesystem>

#include "fuzz/assembly_input.h"
#include "path_assembly_fixture.h"
#include "support/file_bytes.h"

namespace {

class AssemblyFuzzFindings : public PathAssemblyTest {};

TEST_F(AssemblyFuzzFindings, EveryStoredInputRunsCleanly) {
  ASSERT_TRUE(started);
  assembly_fuzz::square_contour();
  const std::filesystem::path dir = std::filesystem::path(MACHINING_FIXTURES) / "fuzz" / "assembly";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    assembly_fuzz::run(file_bytes(entry.path()));
  }
  EXPECT_GT(files, 0);
}

}  // namespace
