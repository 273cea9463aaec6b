// The shared popup menu: every opener clears what a dismissed popup left,
// the sheet grid's names list, and the saving of grabbed frames.

#include <QMenu>
#include <filesystem>
#include <fstream>

#include "app/app_fixture.h"
#include "frame/texts.h"
#include "measurement/points_state.h"
#include "measurement/template_list.h"
#include "templates/grid_state.h"
#include "templates/popup_actions.h"
#include "templates/report_state.h"
#include "video/frame_save.h"
#include "video/state.h"

namespace {

// Drives the main form's shared popup menu by calling its click and mouse handlers directly, with
// dialogs answered from a script and files kept on the fixture's drive. Whose action a choice runs
// depends on shared state: an owner number in the frame state, and a separate context for the list
// panel. A test sets these through an opener or by hand, clicks an item, then checks the files,
// the boxes shown and that the selector is back at zero. The constructor resets the shared states
// before starting the application, so nothing carries over between tests.
class PopupActions : public AppTest {
 protected:
  PopupActions() {
    templates::grid_state() = {};
    templates::report_state() = {};
    measurement::points_state() = {};
    video::state() = {};
    // start() gives zero on success. ASSERT macros cannot be used in a constructor, so the result
    // is kept and each test asserts it first.
    started = !start(14);
  }
  static forms::VorlanForm& v() { return forms::Vorlan(); }
  // Counts message boxes only, not file dialogs, and the total grows through a test; later checks
  // therefore compare it with a count taken beforehand.
  size_t messages() const {
    size_t n = 0;
    for (const auto& r : const_cast<testing_support::TestDrive&>(drive).boxes().records())
      n += r.kind == platform::ScriptedDialogs::Record::kMessage;
    return n;
  }
  // A file of exactly these bytes.
  void put(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(drive.host(path).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the code under test reads them.
    std::ofstream(drive.host(path), std::ios::binary) << bytes;
  }
  bool started = false;
};

TEST_F(PopupActions, AnOpenerClearsWhatADismissedPopupLeft) {
  ASSERT_TRUE(started);
  // No selector: a choice does nothing.
  v().contextual_Click(0);
  EXPECT_EQ(messages(), 0u);

  // The bar button's popup dismissed, then the list panel's chosen: only the
  // panel's action runs (no question about emptying the button).
  frame::state().app_mode = 145;
  forms::FlexGrid& g = *forms::misco().flex1;
  g.set_rows(4);
  g.set_cols(7);
  // This cell is the witness: the panel's action empties it, so its text tells whether that action
  // ran.
  g.set_text(2, 1, "CIR1");
  v().dos_MouseDown(3, Qt::RightButton);
  EXPECT_EQ(frame::state().popup_menu_owner, templates::kBarButtonOwner);
  v().contextual1->hide();
  g.set_current(2, 1);
  measurement::open_list_popup(145);
  // Owner and context are two separate selectors. The panel's opener has to zero the owner the bar
  // button left, or the next click could still serve the button.
  EXPECT_EQ(frame::state().popup_menu_owner, 0);
  EXPECT_EQ(measurement::points_state().misco_popup_context, 4);
  v().contextual1->hide();
  v().contextual_Click(0);
  EXPECT_EQ(g.text(2, 1), "");
  EXPECT_EQ(messages(), 0u);
  EXPECT_EQ(measurement::points_state().misco_popup_context, 0);

  // And the other way round: a panel popup dismissed leaves nothing for the
  // results grid's.
  g.set_text(2, 1, "CIR1");
  measurement::open_list_popup(145);
  v().contextual1->hide();
  templates::open_shared_popup(templates::kSheetNamesOwner, 0, {{0, frame::text(2619)}});
  EXPECT_EQ(measurement::points_state().misco_popup_context, 0);
  // Separators and hidden items as the opener says.
  EXPECT_TRUE(v().contextual1_items[0]->isVisible());
  // The opener was given one item only, so the second must be hidden even if an earlier popup
  // showed it.
  EXPECT_FALSE(v().contextual1_items[1]->isVisible());
  v().contextual1->hide();
}

TEST_F(PopupActions, TheNamesListRunsDownEachColumnOfTheSelection) {
  ASSERT_TRUE(started);
  forms::FlexGrid& sheet = *v().Flex2;
  sheet.set_rows(8);
  sheet.set_cols(6);
  // Each text carries its own row and column, so "c24" is row 2, column 4, and the order in the
  // written list can be read off directly.
  for (int r = 1; r < 8; ++r)
    for (int c = 1; c < 6; ++c) sheet.set_text(r, c, "c" + std::to_string(r) + std::to_string(c));
  struct Case {
    int col1, col2, row1, row2;
    bool message;
    std::string lines;
  };
  const std::string head = frame::text(4557) + "\r\n";
  // The second case covers columns 2 to 3 and rows 5 to 6: column 2 gives c52 and c62 before
  // column 3 gives c53 and c63. Its two columns bring one message, the single column of the first
  // case none.
  const Case cases[] = {
      {4, 4, 2, 3, false, head + ";c24;\r\n;c34;\r\n"},
      {2, 3, 5, 6, true, head + ";c52;\r\n;c62;\r\n;c53;\r\n;c63;\r\n"},
  };
  for (const Case& c : cases) {
    const size_t before = messages();
    auto& gs = templates::grid_state();
    gs.sheet_sel_col1 = c.col1, gs.sheet_sel_col2 = c.col2, gs.sheet_sel_row1 = c.row1, gs.sheet_sel_row2 = c.row2;
    // Put back to 0 on each pass, so that the 1 checked below comes from this click and not the
    // previous one. The owner is set again too, since a click clears it.
    templates::grid_state().names_reorder_state = 0;
    frame::state().popup_menu_owner = templates::kSheetNamesOwner;
    v().contextual_Click(0);
    EXPECT_EQ(messages() - before, c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(drive.boxes().asked(drive.boxes().count() - 1).message.text, frame::text(4555, 4556));
    }
    EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\lista_de_nom.txt"), c.lines);
    EXPECT_EQ(templates::grid_state().names_reorder_state, 1);
    EXPECT_EQ(frame::state().popup_menu_owner, 0);
  }
}

TEST_F(PopupActions, GrabbedFramesAreSavedOneOrAllWithoutOverwritingUnasked) {
  ASSERT_TRUE(started);
  // The contents name the file they came from, so a copy shows which frame was taken.
  for (int n = 1; n <= 4; ++n) put("c:\\K_T_R\\temp\\output" + std::to_string(n) + ".bmp", "frame" + std::to_string(n));
  std::filesystem::create_directories(drive.host("c:\\work"));
  const auto save = [&](int picture, int caption) {
    v().contextual1_items[0]->setText(rt::to_qstring(frame::text(28)));
    v().contextual1_items[1]->setText(rt::to_qstring(frame::text(29)));
    // The picture index is subtracted from the base owner and counts from 0, while the files count
    // from 1: picture 3 saves output4.bmp.
    frame::state().popup_menu_owner = templates::kFramePictureOwner - picture;
    v().contextual_Click(caption == 28 ? 0 : 1);
    EXPECT_EQ(frame::state().popup_menu_owner, 0);
  };
  // Picture 3 to a new file: copied, no question.
  drive.boxes().queue(rt::Bytes("c:\\work\\clip.bmp"));
  save(3, 28);
  EXPECT_EQ(drive.read("c:\\work\\clip.bmp"), "frame4");
  EXPECT_EQ(messages(), 0u);
  // Again: asked; No keeps the file and shows the dialog again (here
  // cancelled), Yes replaces it.
  drive.boxes().queue(rt::Bytes("c:\\work\\clip.bmp"));
  // Two answers are queued for what becomes three boxes: the file name, the No, and the file
  // dialog shown again, which finds no answer left.
  drive.boxes().queue(platform::kNo);
  save(0, 28);
  EXPECT_EQ(drive.read("c:\\work\\clip.bmp"), "frame4");
  // The last box is the repeated file dialog, so the question stands one before it.
  EXPECT_EQ(drive.boxes().asked(drive.boxes().count() - 2).message.text, frame::text(2730));
  EXPECT_EQ(drive.boxes().asked(drive.boxes().count() - 1).kind, platform::ScriptedDialogs::Record::kFile);
  drive.boxes().queue(rt::Bytes("c:\\work\\clip.bmp"));
  drive.boxes().queue(platform::kYes);
  save(0, 28);
  EXPECT_EQ(drive.read("c:\\work\\clip.bmp"), "frame1");
  // Read-only: told, the dialog again, nothing copied.
  std::filesystem::permissions(drive.host("c:\\work\\clip.bmp"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  // Taken once for both the read-only and the cancelled save: the difference stays at 1 after the
  // second, which shows that cancelling adds no message.
  const size_t before = messages();
  drive.boxes().queue(rt::Bytes("c:\\work\\clip.bmp"));
  save(2, 28);
  EXPECT_EQ(messages() - before, 1u);
  EXPECT_EQ(drive.boxes().asked(drive.boxes().count() - 2).message.text, frame::text(2728, 2729));
  EXPECT_EQ(drive.read("c:\\work\\clip.bmp"), "frame1");
  // Cancel: nothing, silently.
  drive.boxes().queue(rt::Bytes());
  save(1, 28);
  EXPECT_EQ(messages() - before, 1u);

  // All: exactly the frames grabbed, a taken name numbered and told once.
  video::state().photo_count = 3;
  put("c:\\work\\shot2.bmp", "old");
  drive.boxes().queue(rt::Bytes("c:\\work\\shot.bmp"));
  save(0, 29);
  EXPECT_EQ(drive.read("c:\\work\\shot1.bmp"), "frame1");
  EXPECT_EQ(drive.read("c:\\work\\shot2.bmp"), "old");
  // shot2.bmp was already there, so the second frame goes to shot2(1).bmp, and the third still
  // gets its own number, 3.
  EXPECT_EQ(drive.read("c:\\work\\shot2(1).bmp"), "frame2");
  EXPECT_EQ(drive.read("c:\\work\\shot3.bmp"), "frame3");
  EXPECT_FALSE(drive.exists("c:\\work\\shot4.bmp"));
  EXPECT_EQ(drive.boxes().asked(drive.boxes().count() - 1).message.text, frame::text(443, 444));
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(PopupActions, AFrameStemLosesOnlyARealExtension) {
  ASSERT_TRUE(started);
  // The dot in the folder name is the trap: a stem cut at the last dot of the whole path would
  // turn "v1.2\take" into "v1".
  std::filesystem::create_directories(drive.host("c:\\work\\v1.2"));
  struct Case {
    const char* chosen;
    const char* name;
  };
  for (const Case& c : {Case{"c:\\work\\clip.bmp", "c:\\work\\clip1.bmp"}, Case{"c:\\work\\clip", "c:\\work\\clip1.bmp"},
                        Case{"c:\\work\\v1.2\\take", "c:\\work\\v1.2\\take1.bmp"},
                        Case{" c:\\work\\a.jpeg ", "c:\\work\\a1.bmp"}}) {
    bool numbered = false;
    EXPECT_EQ(video::numbered_frame_name(c.chosen, 1, numbered), c.name) << c.chosen;
    // None of these names is taken on the drive, so no "(1)" is added and the flag stays false.
    EXPECT_FALSE(numbered);
  }
}

}  // namespace
