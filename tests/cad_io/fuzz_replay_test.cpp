// The inputs that fuzzing found troublesome, replayed through every reader:
// each must be read to its end without a fault and give finite records.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "cad_io/iso_to_vda.h"
#include "cad_io/nc_read.h"
#include "cad_io/vda_convert.h"
#include "support/file_bytes.h"

namespace {

using namespace cad_io;

TEST(FuzzFindings, EveryStoredInputReadsCleanly) {
  const std::filesystem::path dir = std::filesystem::path(CAD_IO_FIXTURES) / "fuzz";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = file_bytes(entry.path());
    {
      LineReader in = LineReader::from_text(bytes);
      std::string e;
      int64_t l = 0;
      const auto st = read_vda_statements(in, e, l);
      const auto r = convert_vda(st, index_vda(st, {}), {});
      for (double v : r.records) ASSERT_TRUE(std::isfinite(v));
    }
    for (int dialect = 0; dialect < 2; ++dialect) {
      LineReader in = LineReader::from_text(bytes);
      const NcProgram p = dialect ? read_tnc(in, {}) : read_iso(in, {});
      for (const auto& run : iso_runs(p)) ASSERT_GE(run.size(), 2u);
      // No move keeps a point or centre that is not finite.
      for (const NcMove& m : p.moves)
        for (size_t a = 0; a < 3; ++a) ASSERT_TRUE(std::isfinite(m.xyz[a]) && std::isfinite(m.centre[a]));
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
