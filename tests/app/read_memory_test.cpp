// Reading a VDA-FS file again and again in one run leaves no memory behind
// but what the store keeps of the curves read: 200 reads of a one-curve file
// end within 1 MB of the heap in use after the first. A long ISO program's
// read peaks within four times the file.
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app_fixture.h"
#include "cad_io/file_menu.h"
#include "frame/numbered_settings.h"
#include "geometry/model.h"
#include "runtime/memory.h"
#include "support/long_iso_program.h"

namespace {

TEST_F(AppTest, TwoHundredVdaReadsEndWithinAMegabyteOfTheFirst) {
  ASSERT_EQ(start(2), std::nullopt);
  constexpr const char* kFile = "c:\\K_T_R\\temp\\line.vda";
  drive.write_text(kFile, "LINE = HEADER / 1\none straight curve\nC1 = CURVE / 1, 0., 1., 2, 0., 100., 0., 0., 0., 0.\n");
  size_t first = 0;
  for (int i = 0; i < 200; ++i) {
    drive.boxes().queue(rt::Bytes(kFile));
    cad_io::gesvdb_new();
    if (i == 0) first = mallinfo2().uordblks;
  }
  EXPECT_EQ(geometry::model().curve_count, 200);
  const size_t last = mallinfo2().uordblks;
  EXPECT_LT(last, first + (size_t(1) << 20)) << "heap in use after the first read " << first << ", after 200 " << last;
}

// A line of /proc/self/status in bytes (0 when it cannot be read).
size_t status_bytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return size_t(std::stoull(line.substr(std::string(field).size()))) * 1024;
  return 0;
}

// The read holds the program it keeps once (a copy of it doubled the peak)
// and its moves small: 300,000 lines peak within four times the file.
TEST_F(AppTest, ALongIsoProgramsReadPeaksWithinFourTimesTheFile) {
  ASSERT_EQ(start(2), std::nullopt);
  constexpr const char* kFile = "c:\\K_T_R\\temp\\long.iso";
  constexpr int kLines = 300000;
  testing_support::write_long_iso_program(drive.host(kFile), kLines);
  const size_t file = size_t(std::filesystem::file_size(drive.host(kFile)));
  rt::give_back_free_memory();
  // Writing 5 starts the peak afresh from what is resident now.
  if (!(std::ofstream("/proc/self/clear_refs") << "5") || status_bytes("VmHWM:") == 0)
    GTEST_SKIP() << "this system does not let a process reset or read its peak memory";
  const size_t before = status_bytes("VmRSS:");
  drive.boxes().queue(rt::Bytes(kFile));
  cad_io::leeiso_Click();
  const size_t peak = status_bytes("VmHWM:");
  EXPECT_GT(frame::state().int_settings[frame::kToolPathRecordCount], kLines);
  EXPECT_EQ(cad_io::state().last_program.moves.size(), size_t(kLines));
  EXPECT_LE(peak - before, 4 * file) << "file " << file << " bytes, resident before " << before << ", peak " << peak;
}

}  // namespace
