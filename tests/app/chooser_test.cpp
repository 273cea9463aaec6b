/*
 * Drives the chooser form directly: the fixture sets the language, marks entries as offered and
 * reopens the text tables, and each test calls the form's load, click and move handlers as plain
 * methods. Results are read back from the widgets, the shared frame state, the files on the
 * fixture's drive and the collected error reports. Form_Load has to come first wherever a test
 * looks at filled boxes or captions, since it applies the flags and the language to the widgets.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "forms/chooser.h"
#include "frame/texts.h"
#include "app_fixture.h"

class Chooser : public AppTest {
 protected:
  // The chooser member is built before this body runs, so the language, flags and tables set here
  // reach the boxes through the later Form_Load. A test can therefore still change a flag before
  // it loads the form.
  Chooser() {
    frame::state().language = 1;
    frame::state().chooser_entry_flags.fill(1);
    rt::Trap t("test ");
    frame::reopen_text_tables(t, 1);
  }
  std::string box(int i) { return chooser.Text1[i]->text(); }
  // The box texts that the installed tables give, written out.
  static std::string expected_box(int i, int language = 1) {
    // Accented letters are single bytes. The literal for box 5 is split because a hex escape takes
    // in all hex digits that follow, and the d and e after \xed would count as such.
    static const char* const spanish[] = {"Correcciones", "Compensaci\xf3n", "Contorneado", "Plantillas", "General",
                                          "V\xed" "deo",   "Punzonado",       "Verificaci\xf3n", "Medici\xf3n"};
    static const char* const english[] = {"Corrections", "Compensation", "Contouring", "Templates", "General",
                                          "Video",       "Punches",      "Data check", "Measurement"};
    // A box text is a line of two blanks, the name and a line end; box 4 alone has a further blank
    // line. For i = 0 in language 1 this gives "  \r\nCorrecciones\r\n".
    return std::string("  \r\n") + (language == 1 ? spanish : english)[i] + "\r\n" + (i == 4 ? "          \r\n" : "");
  }
  forms::frmdemo chooser;
};

TEST_F(Chooser, LoadFillsTheOfferedBoxesAndHidesTheOthers) {
  frame::state().chooser_entry_flags[2] = 0;
  chooser.Form_Load();
  for (int i : {0, 1, 3, 5, 8}) EXPECT_EQ(box(i), expected_box(i)) << i;
  EXPECT_TRUE(chooser.Text1[2]->isHidden());
  EXPECT_FALSE(chooser.Text1[0]->isHidden());
  EXPECT_TRUE(chooser.Text1[7]->font().italic());
  EXPECT_FALSE(chooser.Text1[0]->font().italic());
  EXPECT_EQ(rt::from_qstring(chooser.Command2->text()), frame::text(5093));
  // The boxes are ovals of the design size: 105 x 33 pixels.
  EXPECT_FALSE(chooser.Text1[0]->mask().contains(QPoint(0, 0)));
  // Half of 105 and of 33, rounded down, is the centre, which the oval covers while the corner at
  // (0, 0) stays outside. The bounding rectangle then shows that the oval reaches all four edges.
  EXPECT_TRUE(chooser.Text1[0]->mask().contains(QPoint(52, 16)));
  EXPECT_EQ(chooser.Text1[0]->mask().boundingRect(), QRect(0, 0, 105, 33));
  EXPECT_EQ(drive.boxes().count(), 0u);
}

TEST_F(Chooser, OnlyTheFirstSixBoxesChoose) {
  chooser.Form_Load();
  for (int i = 0; i <= 8; ++i) {
    // Reset in every round, so that boxes 6 to 8 are seen to leave 0 and not the value of an
    // earlier click. Box 0 gives 1 and box 5 gives 6.
    chooser.OK = 0;
    chooser.Text1_Click(i);
    EXPECT_EQ(chooser.OK, i <= 5 ? i + 1 : 0) << i;
  }
  chooser.Text1_MouseMove(7);
  EXPECT_EQ(chooser.tooltip(7), frame::text(260));
  chooser.Text1_MouseMove(0);
  EXPECT_EQ(chooser.tooltip(0), frame::text(251, 252));
}

// On a screen larger than the design, the boxes keep their designed places
// and sizes around the middle of the form, not in its top left corner; a box
// that cannot be chosen here says why, while the pointer is on it.
TEST_F(Chooser, TheDesignSitsCentredAndABoxThatCannotBeChosenSaysWhy) {
  chooser.Form_Load();
  // Clears a maximised or full-screen state first, as a window in such a state need not keep the
  // size given by resize.
  chooser.setWindowState(Qt::WindowNoState);
  chooser.resize(1600, 1200);
  chooser.show();
  // Lets the show and resize events arrive, so that the geometry read next is the final one.
  QCoreApplication::processEvents();
  const QRect area = chooser.design_area()->geometry();
  EXPECT_EQ(area.size(), QSize(904, 675));
  // The sum of the x and y distances may be 2, which leaves room for rounding: 1200 - 675 = 525 is
  // odd and cannot be split evenly above and below.
  EXPECT_LE((area.center() - chooser.rect().center()).manhattanLength(), 2) << area.x() << "," << area.y();
  // Geometry is relative to the parent, so the box keeps these numbers wherever the area sits in
  // the form.
  EXPECT_EQ(chooser.Text1[0]->geometry(), QRect(128, 72, 105, 33));
  EXPECT_TRUE(chooser.why_not->isHidden());
  chooser.Text1_Click(7);
  EXPECT_FALSE(chooser.why_not->isHidden());
  EXPECT_EQ(rt::from_qstring(chooser.why_not->text()), frame::text(8710));
  chooser.Text1_MouseMove(0);
  EXPECT_TRUE(chooser.why_not->isHidden());
  chooser.Text1_MouseMove(8);
  EXPECT_FALSE(chooser.why_not->isHidden());
  // A move over the area's background is a move over the form: the logo.
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), chooser.design_area()->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  // sendEvent delivers the event before it returns, so the effects can be checked at once.
  QApplication::sendEvent(chooser.design_area(), &move);
  EXPECT_TRUE(chooser.why_not->isHidden());
  EXPECT_NE(chooser.picture_file().find("logo"), std::string::npos) << chooser.picture_file();
  chooser.hide();
}

TEST_F(Chooser, HoverShowsTheApplicationPictureAndTheBackgroundTheLogo) {
  chooser.Form_Load();
  // The expected names follow the width of the screen the test runs on, so the test holds for both
  // picture sizes.
  const bool large = forms::frmdemo::large_screen(QGuiApplication::primaryScreen()->geometry().width());
  chooser.Text1_MouseMove(0);
  EXPECT_EQ(chooser.picture_file(), large ? "c:\\K_T_R\\data\\correcciones.jpg" : "c:\\K_T_R\\data\\correcciones_peq.jpg");
  chooser.Form_MouseMove();
  EXPECT_EQ(chooser.picture_file(), large ? "c:\\K_T_R\\data\\logo.jpg" : "c:\\K_T_R\\data\\logo_peq.jpg");
  // The general box leaves the picture as it was.
  chooser.Text1_MouseMove(4);
  EXPECT_EQ(chooser.picture_file(), large ? "c:\\K_T_R\\data\\logo.jpg" : "c:\\K_T_R\\data\\logo_peq.jpg");
  EXPECT_TRUE(forms::frmdemo::large_screen(1024));
  EXPECT_FALSE(forms::frmdemo::large_screen(1000));
}

TEST_F(Chooser, AMissingPictureIsReportedAndThePreviousOneStays) {
  chooser.Form_Load();
  chooser.Form_MouseMove();
  const auto logo = chooser.picture_file();
  // Both sizes are removed, so the picture is missing whichever one the screen width selects.
  drive.remove("c:\\K_T_R\\data\\plantillas.jpg");
  drive.remove("c:\\K_T_R\\data\\plantillas_peq.jpg");
  chooser.Text1_MouseMove(3);
  const auto reports = error_reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], rt::error_text(53, 1) + " en Text1_MouseMove ");
  EXPECT_EQ(chooser.picture_file(), logo);
}

TEST_F(Chooser, TheLanguageSwitchRewritesTheSettingAndRetitlesTheBoxes) {
  const std::string activo = "c:\\K_T_R\\data\\activo.prm";
  const auto before = lines(activo);
  // Box 4 must still be hidden after two switches, which shows that retitling does not bring back
  // an entry that is not offered.
  frame::state().chooser_entry_flags[4] = 0;
  chooser.Form_Load();
  chooser.Command2_Click();
  EXPECT_EQ(frame::state().language, 2);
  EXPECT_EQ(rt::files().path(frame::kMessageTableFile), "c:\\K_T_R\\data\\text_gen_i.dat");
  EXPECT_EQ(rt::files().path(frame::kHelpTableFile), "c:\\K_T_R\\data\\textinfo_i.dat");
  EXPECT_EQ(rt::files().path(frame::kPanelHelpTableFile), "c:\\K_T_R\\data\\textvari_eng.dat");
  for (int i : {0, 1, 5}) EXPECT_EQ(box(i), expected_box(i, 2)) << i;
  EXPECT_EQ(rt::from_qstring(chooser.Command2->text()), frame::text(5094));
  auto after = lines(activo);
  // Equal line counts are required before the loop below uses one index for both lists.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[11], " 2  '");
  // Every other line stays as it was, comment included.
  for (size_t k = 0; k < after.size(); ++k) {
    if (k != 11) {
      EXPECT_EQ(after[k], before[k]) << k;
    }
  }
  chooser.Command2_Click();
  EXPECT_EQ(frame::state().language, 1);
  EXPECT_EQ(lines(activo)[11], " 1  '");
  EXPECT_EQ(box(0), expected_box(0));
  EXPECT_TRUE(chooser.Text1[4]->isHidden());
  EXPECT_EQ(drive.boxes().count(), 0u);
}

TEST_F(Chooser, AnyOtherLanguageSwitchesToSpanish) {
  // Language 1 switches to 2, and 2 back to 1; 3 stands for a value outside the pair and must also
  // end at 1.
  frame::state().language = 3;
  chooser.Form_Load();
  chooser.Command2_Click();
  EXPECT_EQ(frame::state().language, 1);
}

TEST_F(Chooser, ABoxTextWithoutALineEndAfterTheNameIsReported) {
  // Form_Load is left out, since it would replace this text with one that has the line ends.
  chooser.Text1[6]->setText("   Punzonado");
  chooser.text1_InitProperties(6);
  const auto reports = error_reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], rt::error_text(5, 1) + " en text1_InitProperties ");
}

TEST_F(Chooser, TheShownPictureIsStillCheckedOnEveryMove) {
  chooser.Form_Load();
  chooser.Form_MouseMove();
  chooser.Form_MouseMove();
  EXPECT_TRUE(error_reports().empty());
  const auto logo = chooser.picture_file();
  // A file that changed under the shown picture is read again...
  drive.write_text(logo, "not a picture");
  chooser.Form_MouseMove();
  ASSERT_EQ(error_reports().size(), 1u);
  EXPECT_EQ(error_reports()[0], rt::error_text(rt::kInvalidPicture, 1) + " en Form_MouseMove ");
  // ...and one that went away is missed at the next move, every time.
  drive.remove(logo);
  chooser.Form_MouseMove();
  chooser.Form_MouseMove();
  // Reports add up over the test: one for the unreadable picture and one for each of the two moves
  // after the removal.
  ASSERT_EQ(error_reports().size(), 3u);
  EXPECT_EQ(error_reports()[2], rt::error_text(53, 1) + " en Form_MouseMove ");
}
