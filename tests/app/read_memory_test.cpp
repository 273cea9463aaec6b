// Reading a VDA-FS file again and again in one run leaves no memory behind
// but what the store keeps of the curves read: 200 reads of a one-curve file
// end within 1 MB of the heap in use after the first.
#include <malloc.h>

#include "app_fixture.h"
#include "cad_io/file_menu.h"
#include "geometry/model.h"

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

}  // namespace
