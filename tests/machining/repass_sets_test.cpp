// Saved re-pass sets: a set saved from the working files and restored into
// them again, the refusals that leave the working files alone, and the
// texts that name the set's files and its marker.

#include <gtest/gtest.h>

#include <string>

#include "frame/command_state.h"
#include "frame/working_files.h"
#include "machining/repass_sets.h"
#include "nc_output_fixture.h"

namespace {

const std::string kRepassTemp = "c:\\K_T_R\\temp\\";

class RepassSets : public ::testing::Test, public nc_test::Fixture {
 protected:
  // Two zones: the second one's zone file empty; and the zone lines.
  void working_files() {
    drive.write_text(kRepassTemp + "repasu.1", " 12 \n .5 \n 30 \n .25 \n");
    drive.write_text(kRepassTemp + "entrer.1", "1.5,2,0,1,-30000\n3,4,0,2,7\n");
    drive.write_text(kRepassTemp + "repasu.2", "");
    drive.write_text(kRepassTemp + "entrer.2", "5,6,-1,1,1\n");
    drive.write_text(kRepassTemp + "zonasmec.1", "1,2,3\n4,5,6\n");
  }
  std::string files() {
    std::string out;
    for (const char* n : {"repasu.1", "entrer.1", "repasu.2", "entrer.2", "zonasmec.1"})
      out += std::string(n) + ":" + (drive.exists(kRepassTemp + n) ? drive.read(kRepassTemp + n) : "<none>") + "|";
    return out;
  }
};

TEST_F(RepassSets, ASavedSetComesBackAsTheFilesItWasMadeFrom) {
  auto& m = machining::state();
  working_files();
  rt::files().open_append(frame::kDeletionList.channel, frame::kDeletionList);
  frame::deletion_list_started({});
  geometry::model().current_radius = 5.2;
  m.machining_allowance_a = 0.2;
  m.machining_allowance_b = 0;
  m.tool_side = 2;
  frame::command_state().current_command = 39;
  machining::guardarepas(2);
  EXPECT_EQ(m.repass_set_count, 1);
  EXPECT_EQ(nc_test::lines_of(drive.read(kRepassTemp + "rpsguard.1")),
            (std::vector<std::string>{
                frame::text(1094), "2", "5.2", ".2", "0", "2", "0", frame::text(1095),
                "repasu.1  12 ", "repasu.1  .5 ", "repasu.1  30 ", "repasu.1  .25 ", "entrer.1 1.5,2,0,1,-30000",
                "entrer.1 3,4,0,2,7", "entrer.2 5,6,-1,1,1", "zonasmec.1 1,2,3", "zonasmec.1 4,5,6"}));
  rt::files().close(frame::kDeletionList.channel);
  EXPECT_NE(drive.read(frame::kDeletionList).find("rpsguard.1"), std::string::npos);

  // Stale files, a stale count and radius: every file of the set is
  // rewritten, the empty zone file too, and the blanks round a line go.
  drive.write_text(kRepassTemp + "repasu.2", "stale\n");
  drive.write_text(kRepassTemp + "entrer.1", "stale\n");
  m.repass_count = 0;
  geometry::model().current_radius = 1;
  int set = 1;
  machining::restore_repass_set(set);
  EXPECT_EQ(set, 1);
  EXPECT_EQ(m.repass_count, 2);
  EXPECT_DOUBLE_EQ(geometry::model().current_radius, 5.2);
  EXPECT_EQ(files(), "repasu.1:12\r\n.5\r\n30\r\n.25\r\n|entrer.1:1.5,2,0,1,-30000\r\n3,4,0,2,7\r\n|repasu.2:|"
                     "entrer.2:5,6,-1,1,1\r\n|zonasmec.1:1,2,3\r\n4,5,6\r\n|");
  EXPECT_EQ(drive.boxes().count(), 0u);

  // A set of no zone holds the header and the zone lines alone; a re-pass
  // job names its kind.
  frame::command_state().current_command = 45;
  machining::guardarepas(0);
  const auto second = nc_test::lines_of(drive.read(kRepassTemp + "rpsguard.2"));
  ASSERT_EQ(second.size(), 10u);
  EXPECT_EQ(second[7], frame::text(1096));
  EXPECT_EQ(second[8], "zonasmec.1 1,2,3");
}

TEST_F(RepassSets, ARefusedSetLeavesTheWorkingFilesAsTheyWere) {
  const std::string marker = frame::text(1094);
  struct Case {
    const char* what;
    std::string set;  // empty: no set file
    std::string message;
  } cases[] = {
      {"no set file", "", frame::text(1103)},
      {"not a set", "SOMETHING ELSE\n1\n5\n0\n0\n1\n0\nx\nrepasu.1 9\n", frame::text(1102)},
      {"count no number", marker + "\ntwo\n5\n0\n0\n1\n0\nx\nrepasu.1 9\n",
       frame::text(1103) + "\n" + frame::text(7460) + kRepassTemp + "rpsguard.3" + frame::text(7461) + "2"},
      {"line without a blank after good ones", marker + "\n1\n5\n0\n0\n1\n0\nx\nrepasu.1 9\nbad\n",
       frame::text(1103) + "\n" + frame::text(7460) + kRepassTemp + "rpsguard.3" + frame::text(7461) + "10"},
      {"a name outside the folder", marker + "\n1\n5\n0\n0\n1\n0\nx\n..\\x 9\n",
       frame::text(1103) + "\n" + frame::text(7460) + kRepassTemp + "rpsguard.3" + frame::text(7461) + "9"},
      {"cut header", marker + "\n1\n5\n",
       frame::text(1103) + "\n" + frame::text(7460) + kRepassTemp + "rpsguard.3" + frame::text(7461) + "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    working_files();
    std::remove(drive.host(kRepassTemp + "rpsguard.3").c_str());
    if (!c.set.empty()) drive.write_text(kRepassTemp + "rpsguard.3", c.set);
    machining::state().repass_count = 4;
    const std::string before = files();
    const size_t boxes = drive.boxes().count();
    int set = 3;
    machining::restore_repass_set(set);
    EXPECT_EQ(set, -1);
    ASSERT_EQ(drive.boxes().count(), boxes + 1);
    EXPECT_EQ(drive.boxes().asked(boxes).text(), c.message);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(machining::state().repass_count, 4);
  }
}

// The set's content lines name the working files, and the marker a set is
// saved with is the one it is restored and listed by, in both languages.
TEST_F(RepassSets, TheSetTextsAgreeInEveryLanguage) {
  for (int language : {1, 2}) {
    rt::Trap t("test ");
    frame::open_message_table(t, language);
    EXPECT_EQ(frame::text(1097), "repasu.");
    EXPECT_EQ(frame::text(1098), "entrer.");
    EXPECT_EQ(frame::text(1099), "zonasmec.1");
    EXPECT_EQ(rt::trim(frame::text(1094)), rt::trim(frame::text(1101)));
    EXPECT_EQ(rt::trim(frame::text(1094)), rt::trim(frame::text(4139)));
    EXPECT_FALSE(rt::trim(frame::text(1094)).empty());
  }
}

}  // namespace
