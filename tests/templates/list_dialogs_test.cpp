// The list files' choosers: the open chooser proposes the current template,
// leaves the path alone on a cancel and can keep the last open dialog's
// flags; the save chooser refuses a
// read-only file, asks before replacing one with No first, and starts from
// the name chosen last.

#include <filesystem>

#include "app/app_fixture.h"
#include "frame/texts.h"
#include "templates/grid_state.h"
#include "templates/list_dialogs.h"
#include "templates/template_commands.h"

namespace {

namespace fs = std::filesystem;

class ListDialogs : public AppTest {
 protected:
  ListDialogs() {
    templates::grid_state() = {};
    EXPECT_EQ(start(14), std::nullopt);
  }
  std::vector<std::string> messages() {
    std::vector<std::string> m;
    for (const auto& r : drive.boxes().records())
      if (r.kind == platform::ScriptedDialogs::Record::kMessage) m.push_back(r.message.text);
    return m;
  }
};

TEST_F(ListDialogs, TheOpenChooserProposesTheTemplateAndACancelKeepsThePath) {
  templates::grid_state().template_path = "c:\\K_T_R\\temp\\t.plt";
  rt::Bytes path = "before";
  drive.boxes().queue(rt::Bytes());
  templates::cogefile(path, frame::text(38), 0);
  EXPECT_EQ(path, "before");
  ASSERT_EQ(drive.boxes().count(), 1u);
  EXPECT_EQ(drive.boxes().asked(0).file.file_name, "c:\\K_T_R\\temp\\t.plt");
  EXPECT_EQ(drive.boxes().asked(0).file.filter, frame::text(38));
  EXPECT_FALSE(drive.boxes().asked(0).file.save);
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\alias.txt"));
  templates::cogefile(path, frame::text(38), 0);
  EXPECT_EQ(path, "c:\\K_T_R\\temp\\alias.txt");
}

// Keeping the flags shows the chooser as the report list's chooser left the
// shared dialog, several files included; otherwise it takes one file.
TEST_F(ListDialogs, KeptFlagsAreThoseTheLastOpenDialogWasShownWith) {
  rt::Bytes path;
  drive.boxes().queue(rt::Bytes());
  templates::cogemult_Click();  // the report list's chooser, cancelled
  ASSERT_TRUE(drive.boxes().records().back().file.multiple);
  for (int keep : {1, 0}) {
    SCOPED_TRACE(keep);
    drive.boxes().queue(rt::Bytes());
    templates::cogefile(path, frame::text(38), keep);
    EXPECT_EQ(drive.boxes().records().back().file.multiple, keep == 1);
    EXPECT_TRUE(drive.boxes().records().back().file.must_exist);
  }
  // A save dialog leaves the open dialog's flags alone.
  drive.boxes().queue(rt::Bytes());
  templates::cogemult_Click();
  drive.boxes().queue(rt::Bytes());
  templates::guardafile(path, frame::text(38));
  drive.boxes().queue(rt::Bytes());
  templates::cogefile(path, frame::text(38), 1);
  EXPECT_TRUE(drive.boxes().records().back().file.multiple);
  EXPECT_TRUE(path.empty());
}

TEST_F(ListDialogs, TheSaveChooserRefusesReadOnlyAsksBeforeReplacingAndKeepsTheName) {
  const std::string locked = "c:\\K_T_R\\temp\\locked.txt", kept = "c:\\K_T_R\\temp\\kept.txt";
  drive.write_text(locked, "old");
  drive.write_text(kept, "old");
  fs::permissions(drive.host(locked), fs::perms::owner_read);
  rt::Bytes path;
  drive.boxes().queue(rt::Bytes(locked));
  drive.boxes().queue(rt::Bytes(kept));
  drive.boxes().queue(platform::kNo);
  drive.boxes().queue(rt::Bytes(kept));
  drive.boxes().queue(platform::kYes);
  templates::guardafile(path, frame::text(38));
  fs::permissions(drive.host(locked), fs::perms::owner_all);
  EXPECT_EQ(path, kept);
  EXPECT_EQ(messages(), (std::vector<std::string>{frame::text(2728, 2729), frame::text(2730), frame::text(2730)}));
  // The overwrite question has No as its default.
  for (const auto& r : drive.boxes().records()) {
    if (r.kind == platform::ScriptedDialogs::Record::kMessage && r.message.text == frame::text(2730)) {
      EXPECT_EQ(r.message.default_button, 2);
    }
  }
  EXPECT_EQ(drive.read(kept), drive.read(locked));  // the chooser writes nothing
  // The next save starts from the name chosen last; a cancel keeps the path.
  drive.boxes().queue(rt::Bytes());
  templates::guardafile(path, frame::text(38));
  EXPECT_EQ(path, kept);
  EXPECT_EQ(drive.boxes().records().back().file.file_name, kept);
}

}  // namespace
