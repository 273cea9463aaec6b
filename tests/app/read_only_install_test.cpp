// An installation on a read-only share: the program starts, pages through
// its command panel and reads a file with one message in all, that the
// settings of the run cannot be saved.
#include <algorithm>
#include <fstream>

#include "app_fixture.h"
#include "commands/panel.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "measurement/dmis_menu.h"
#include "support/read_only.h"

namespace {

class ReadOnlyInstall : public AppTest {
 protected:
  // Starts the general application, pages through the panel and reads a
  // DMIS file; the boxes shown meanwhile.
  std::vector<std::string> run() {
    const size_t before = drive.boxes().count();
    EXPECT_EQ(run_main(), std::nullopt);
    for (int16_t page = 0; page <= 17; ++page) commands::menuactivo(page);
    commands::uno_Click(2);
    commands::uno_Click(6);
    const int curves = geometry::model().curve_count;
    measurement::read_dmis_file("c:\\K_T_R\\temp\\part.dmo");
    EXPECT_EQ(geometry::model().curve_count, curves + 1);
    std::vector<std::string> shown;
    for (size_t i = before; i < drive.boxes().count(); ++i) shown.push_back(drive.boxes().asked(i).text());
    return shown;
  }
  void prepare() {
    drive.write_text(kApplicationList, "2 SI\n");
    std::ofstream(drive.host("c:\\K_T_R\\temp\\part.dmo"), std::ios::binary)
        << "F(C1)=FEAT/CIRCLE,INNER,CART,10,20,0,0,0,1,8\r\nFA(C1)=FEAT/CIRCLE,INNER,CART,10.1,20,0,0,0,1,8\r\n";
  }
};

TEST_F(ReadOnlyInstall, StartPagesAndAReadGiveOneMessageInAll) {
  prepare();
  const std::vector<std::string> writable = run();
  rt::files().close_all();
  forms::unload_all_forms();
  frame::state() = {};
  geometry::model() = {};
  commands::state() = {};
  prepare();
  std::vector<std::string> read_only;
  {
    testing_support::ReadOnlyTree tree(drive.host("c:\\K_T_R\\data"));
    testing_support::WritesAsPermitted as_permitted;
    read_only = run();
  }
  EXPECT_TRUE(error_reports().empty());
  const auto said = std::find(read_only.begin(), read_only.end(), frame::text(8358));
  ASSERT_NE(said, read_only.end());
  read_only.erase(said);
  EXPECT_EQ(read_only, writable);
}

}  // namespace
