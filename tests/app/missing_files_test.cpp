// Missing or damaged installation files are reported once and do no harm.
#include "app/menu_help.h"
#include "app/presets.h"
#include "app_fixture.h"
#include "frame/texts.h"

TEST_F(AppTest, AMissingTextTableIsReportedOnceDuringTheStartUp) {
  const char* tables[] = {"text_gen.dat", "text_gen_i.dat", "textinfo.dat", "textinfo_i.dat"};
  for (const char* table : tables) drive.remove(std::string("c:\\K_T_R\\data\\") + table);
  ASSERT_FALSE(start(2));
  // One report for each table the start-up opens, not one for each text.
  const auto reports = error_reports();
  EXPECT_GE(reports.size(), 2u);
  EXPECT_LE(reports.size(), std::size(tables));
  for (const auto& r : reports)
    EXPECT_TRUE(r.rfind(rt::error_text(53, 1), 0) == 0 || r.rfind(rt::error_text(53, 2), 0) == 0) << r;
  // A hover over the menus asks the missing help table no more.
  app::textos(1, 0);
  EXPECT_EQ(error_reports().size(), reports.size());
}

TEST_F(AppTest, AMissingPresetIsReportedOnceAndLeavesTheProfile) {
  rt::Trap t("test ");
  frame::open_message_table(t, 1);
  drive.remove("c:\\K_T_R\\data\\menuacti.tnc");
  drive.write_text("c:\\K_T_R\\data\\menuacti.tad", std::string(648, '\x02'));
  const std::string before = drive.read("c:\\K_T_R\\data\\menuacti.tad");
  app::opcion3();
  EXPECT_EQ(error_reports().size(), 1u);
  EXPECT_EQ(drive.read("c:\\K_T_R\\data\\menuacti.tad"), before);
}

TEST_F(AppTest, AnUnreadableApplicationLineIsPassedOverAfterIgnore) {
  drive.write_text(kApplicationList, "1e300 SI 'too large a number\n17 SI 'curve correction\n");
  ASSERT_FALSE(run_main());
  EXPECT_EQ(error_reports().size(), 1u);
  EXPECT_EQ(frame::state().app_mode, 17);
}
