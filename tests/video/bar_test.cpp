// The compact control bar: its buttons, hover texts, position and volume
// sliders, step box, the hiding of the video window, the drag and close.

#include <QCoreApplication>
#include <QMouseEvent>

#include "video/video_fixture.h"

namespace {

using namespace video_test;
using frame::text;
using platform::media::Player;

class BarTest : public VideoTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start());
    open(film("bar20.mp4", "5", 20));
    ASSERT_EQ(video::state().media_length, 20);
  }
  video::BarraminimaForm& bar() { return video::barraminima(); }
  Player& p() { return video::player(); }
  void paused_at(double t) {
    p().pause();
    p().set_position(t);
  }
};

TEST_F(BarTest, HoverTextsAreTheButtonsWordsAndTheBarCarriesATitle) {
  const std::map<int, int> tips = {{0, 5019}, {1, 5014}, {3, 5015}, {4, 5013}, {5, 4765}, {7, 5017}};
  for (int i = 0; i <= 8; ++i) {
    bar().Command1_MouseMove(i);
    const auto t = tips.find(i);
    EXPECT_EQ(bar().Command1[i]->toolTip(), t == tips.end() ? QString() : rt::to_qstring(text(t->second))) << i;
  }
  EXPECT_EQ(bar().windowTitle(), o().windowTitle());
  EXPECT_NE(bar().windowTitle(), QStringLiteral("form1"));
}

// Play reads the sequence boxes and mends them as the window's play does.
TEST_F(BarTest, PlayStartsTheSequenceMendingBoxesPastTheFilm) {
  auto& s = video::state();
  o().inicial->setText("30");
  o().ultimo->setText("0");
  bar().Command1_Click(0);
  EXPECT_EQ(o().inicial->text(), " 1");
  EXPECT_EQ(o().ultimo->text(), " 20");  // 1 + 100, cut to the film
  EXPECT_EQ(s.sequence_start, 1);
  EXPECT_EQ(s.sequence_end, 20);
  EXPECT_EQ(p().state(), Player::kRunning);
  EXPECT_EQ(o().cmdpause->text(), rt::to_qstring(text(4819)));
  EXPECT_EQ(o().clock_interval(), 1);
}

// Pause saves the position; two steps later the resume goes back to it.
TEST_F(BarTest, PauseStepsAndResumeAtTheSavedPosition) {
  auto& s = video::state();
  o().Text1[1]->setText("2");
  ASSERT_EQ(bar().Text1->text(), "2");
  double at = 6;
  p().set_position(at);
  bar().Command1_Click(1);
  ASSERT_EQ(p().state(), Player::kPaused);
  const double saved = s.still_position;
  EXPECT_EQ(o().cmdpause->text(), rt::to_qstring(text(4813)));
  EXPECT_EQ(o().clock_interval(), 0);
  bar().Command1_Click(3);
  bar().Command1_Click(3);
  EXPECT_NEAR(p().position(), saved + 4, 1e-9);
  bar().Command1_Click(4);
  EXPECT_NEAR(p().position(), saved + 2, 1e-9);
  EXPECT_EQ(s.still_position, saved);
  bar().Command1_Click(1);
  EXPECT_EQ(p().state(), Player::kRunning);
  EXPECT_EQ(o().cmdpause->text(), rt::to_qstring(text(4812)));
  EXPECT_LT(p().position(), saved + 1);
  // Stepping back near the start stops at 0.
  paused_at(1);
  bar().Command1_Click(4);
  EXPECT_EQ(p().position(), 0);
}

TEST_F(BarTest, HideAndShowTheVideoWindowInTurn) {
  o().show();
  bar().Command1_Click(6);
  EXPECT_EQ(bar().video_window_hidden, 1);
  EXPECT_FALSE(o().isVisible());
  bar().Command1_Click(6);
  EXPECT_EQ(bar().video_window_hidden, 0);
  EXPECT_TRUE(o().isVisible());
}

// A release inside the sequence places the film (a stopped one paused there);
// outside it asks, No leaves all as it was, Yes widens the sequence.
TEST_F(BarTest, ASliderReleaseSeeksOrWidensTheSequence) {
  auto& s = video::state();
  o().inicial->setText("5");
  o().ultimo->setText("12");
  o().inici_Click(0);
  s.sequence_end = 12;
  bar().Slider1->setRange(1, 20);
  p().stop();
  bar().Slider1->setValue(8);
  bar().Slider1_MouseDown();
  EXPECT_EQ(o().clock_interval(), 0);
  bar().Slider1_MouseUp();
  EXPECT_EQ(p().state(), Player::kPaused);
  EXPECT_EQ(p().position(), 8);
  EXPECT_EQ(s.still_position, 8);
  EXPECT_EQ(o().clock_interval(), 1);

  bar().Slider1->setValue(15);
  drive.boxes().queue(platform::kNo);
  bar().Slider1_MouseUp();
  EXPECT_EQ(s.sequence_end, 12);
  EXPECT_EQ(p().position(), 8);
  EXPECT_EQ(o().clock_interval(), 1);

  bar().Slider1->setValue(3);
  drive.boxes().queue(platform::kYes);
  bar().Slider1_MouseUp();
  EXPECT_EQ(s.sequence_start, 3);
  EXPECT_EQ(o().inicial->text(), " 3");
  EXPECT_EQ(bar().Slider1->minimum(), 3);
  EXPECT_EQ(p().position(), 3);
  bar().Slider1->setValue(16);
  drive.boxes().queue(platform::kYes);
  bar().Slider1_MouseUp();
  EXPECT_EQ(s.sequence_end, 16);
  EXPECT_EQ(o().ultimo->text(), " 16");
  EXPECT_EQ(bar().Slider1->maximum(), 16);
}

// The volume and the step are one each: either control moves the other.
TEST_F(BarTest, VolumeAndStepMirrorTheVideoWindow) {
  bar().Slider4->setValue(10);
  EXPECT_EQ(p().volume(), 0);
  EXPECT_EQ(o().Slider4->value(), 10);
  o().Slider4->setValue(3);
  EXPECT_EQ(bar().Slider4->value(), 3);
  EXPECT_EQ(p().volume(), -1400);
  bar().Text1->setText("3");
  EXPECT_EQ(o().Text1[1]->text(), "3");
  EXPECT_EQ(video::state().position_step, 3);
}

// The bar follows the pointer by its background and keeps a corner that
// would leave the screen where it was.
TEST_F(BarTest, ADragMovesTheBarButNeverPastTheScreensEdge) {
  bar().move(200, 300);
  const auto send = [&](QEvent::Type type, QPoint global) {
    QMouseEvent e(type, QPointF(global - bar().pos()), QPointF(global), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar().Frame1, &e);
  };
  send(QEvent::MouseButtonPress, {210, 305});
  send(QEvent::MouseMove, {260, 345});
  EXPECT_EQ(bar().pos(), QPoint(250, 340));
  send(QEvent::MouseMove, {5, 100});  // left would be -5: kept
  EXPECT_EQ(bar().pos(), QPoint(250, 95));
  send(QEvent::MouseButtonRelease, {5, 100});
  send(QEvent::MouseMove, {400, 400});
  EXPECT_EQ(bar().pos(), QPoint(250, 95));
}

// Close asks the closing question: No keeps the program and the film.
TEST_F(BarTest, CloseAsksAndNoKeepsTheFilm) {
  const size_t from = drive.boxes().count();
  drive.boxes().queue(platform::kNo);
  bar().Command1_Click(7);
  ASSERT_EQ(messages(from), std::vector<std::string>{text(4847)});
  EXPECT_TRUE(p().has_film());
  EXPECT_TRUE(video::ostiva_loaded());
}

}  // namespace
