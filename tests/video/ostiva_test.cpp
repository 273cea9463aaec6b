// The video window: opening films, the clock at a sequence's end, the marks,
// transport, the language switch and the close question.

#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QWindow>

#include <fstream>
#include <map>

#include "forms/side_forms.h"
#include "frame/settings_files.h"
#include "platform/modal.h"
#include "video/video_fixture.h"

namespace {

using namespace video_test;
using platform::media::Player;
using frame::text;

QString qt(int n) { return rt::to_qstring(text(n)); }

TEST_F(VideoTest, TheSpeedSliderGivesRatesFromATenthToTwice) {
  ASSERT_TRUE(start());
  open(film("speed.mp4", "10", 4));
  const double rates[] = {0.1, 0.29, 0.48, 0.67, 0.86, 1.0, 1.24, 1.43, 1.62, 1.81, 2.0};
  for (int v = 10; v >= 0; --v) {
    o().Slider3->setValue(v);
    EXPECT_DOUBLE_EQ(video::player().rate(), rates[v]) << v;
    EXPECT_EQ(o().inici[9]->text(), qt(4865) + " " + QString::number(v * 20) + "%");
  }
  EXPECT_EQ(o().playback_speed, 100);
}

// A step no number can be is refused in one message and the last one kept;
// the compact bar's box, which mirrors it, is the same field.
TEST_F(VideoTest, AStepBoxValuePastEveryNumberIsRefusedAndTheStepKept) {
  ASSERT_TRUE(start());
  auto& s = video::state();
  o().Text1[1]->setText("2");
  ASSERT_EQ(s.position_step, 2);
  for (QLineEdit* box : {o().Text1[1], video::barraminima().Text1}) {
    const size_t from = drive.boxes().count();
    EXPECT_NO_THROW(box->setText("1e400"));
    const std::vector<std::string> told = messages(from);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(rt::trim(frame::text(5020))), std::string::npos) << told[0];
    EXPECT_EQ(s.position_step, 2);
    box->setText("2");
  }
}

// Lengths round to whole seconds, halves to even; the first film sets the
// step (5 % of its length, at least a second) and later films keep it.
TEST_F(VideoTest, TheLengthSetsTheSequenceTheRangesAndOnceTheStep) {
  ASSERT_TRUE(start());
  open(film("f100.mp4", "1", 100));
  auto& s = video::state();
  EXPECT_EQ(s.media_length, 100);
  EXPECT_EQ(s.position_step, 5);
  EXPECT_EQ(o().Text1[1]->text(), " 5");
  EXPECT_EQ(video::barraminima().Text1->text(), " 5");
  open(film("f12_5.mp4", "2", 12.5));
  EXPECT_EQ(s.media_length, 12);
  EXPECT_EQ(s.position_step, 5);
  EXPECT_EQ(o().inicial->text(), " 1");
  EXPECT_EQ(o().ultimo->text(), " 12");
  EXPECT_EQ(o().inici[1]->text(), "1");
  EXPECT_EQ(o().inici[4]->text(), " 12");
  EXPECT_EQ(o().Slider2->minimum(), 1);
  EXPECT_EQ(o().Slider2->maximum(), 12);
  EXPECT_EQ(video::barraminima().Slider1->maximum(), 12);
  open(film("f13_5.mp4", "2", 13.5));
  EXPECT_EQ(s.media_length, 14);
  EXPECT_EQ(s.film_open, 1);

  // 0.4 s: no length. One message naming the file and a clear no-film state.
  const size_t before = drive.boxes().count();
  const std::string short_film = film("f0_4.mp4", "10", 0.4);
  open(short_film);
  const auto said = messages(before);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find(text(4806)), std::string::npos);
  EXPECT_NE(said[0].find(short_film), std::string::npos);
  EXPECT_EQ(s.film_open, 0);
  EXPECT_TRUE(s.film_file_name.empty());
  EXPECT_FALSE(video::player().has_film());
  EXPECT_FALSE(o().Command3[15]->isEnabled());
  EXPECT_FALSE(o().Command3[16]->isEnabled());
}

TEST_F(VideoTest, AFirstShortFilmStillStepsBySecond) {
  ASSERT_TRUE(start());
  open(film("f9.mp4", "2", 9));
  EXPECT_EQ(video::state().position_step, 1);
  video::player().pause();
  double at = 3;
  video::player().set_position(at);
  o().cmdbackward_Click();
  EXPECT_DOUBLE_EQ(video::player().position(), 4);
  o().cmdforward_Click();
  o().cmdforward_Click();
  EXPECT_DOUBLE_EQ(video::player().position(), 2);
  EXPECT_EQ(video::player().state(), Player::kPaused);
  EXPECT_EQ(o().clock_interval(), 1);
}

// A file that cannot be played: one message naming it, no film, nothing to
// grab; a missing camera picture does not fail the next open.
TEST_F(VideoTest, AFailedOpenSaysSoOnceAndTheNextFilmOpens) {
  ASSERT_TRUE(start());
  const std::string good = film("good.mp4", "5", 4);
  open(good);
  const std::string garbage = film_folder() + "/garbage.mp4";
  std::ofstream(garbage) << "no film here";
  const size_t before = drive.boxes().count();
  open(garbage);
  const auto said = messages(before);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find(garbage), std::string::npos);
  EXPECT_EQ(o().load_failed, 1);
  EXPECT_EQ(video::state().film_open, 0);
  EXPECT_TRUE(video::state().film_file_name.empty());
  EXPECT_FALSE(video::barraminima().Command1[5]->isEnabled());
  video::capture(rt::Bytes(garbage), video::kPhoto);  // nothing to grab: nothing happens
  EXPECT_EQ(messages(before).size(), 1u);

  drive.remove("c:\\K_T_R\\data\\camara.bmp");
  open(good);
  EXPECT_EQ(o().load_failed, 0);
  EXPECT_EQ(video::state().film_open, 1);
  EXPECT_EQ(video::state().film_file_name, good);
  EXPECT_TRUE(o().Command3[15]->isEnabled());
  EXPECT_FALSE(o().Command3[15]->font().italic());
  EXPECT_EQ(messages(before).size(), 1u);
}

// The end of a sequence: one sequence plays again or stops by the repeat
// button; three play one after another.
TEST_F(VideoTest, TheClockDecidesAtTheEndOfASequence) {
  ASSERT_TRUE(start());
  open(film("seq.mp4", "10", 8));
  auto& s = video::state();
  auto& p = video::player();
  s.sequence_start = 2;
  s.sequence_end = 4;
  o().inicial->setText(" 2");
  o().ultimo->setText(" 4");
  // Repeat off: stopped, clock stopped, still at the end mark.
  double at = 4;
  p.set_position(at);
  o().Timer1_Timer();
  EXPECT_EQ(p.state(), Player::kRunning);  // equal to the end mark: not past it
  p.pause();
  at = 4.2;
  p.set_position(at);
  o().Timer1_Timer();
  EXPECT_EQ(p.state(), Player::kStopped);
  EXPECT_EQ(o().clock_interval(), 0);
  EXPECT_EQ(s.still_position, 4);
  EXPECT_EQ(o().Slider2->value(), 4);  // not back at the start
  EXPECT_EQ(o().cmdpause->text(), qt(4871));
  // Repeat on: back to the start mark, playing.
  o().repeat_Click();
  EXPECT_EQ(o().repeat->text(), qt(4870));
  at = 4.5;
  p.set_position(at);
  o().Timer1_Timer();
  EXPECT_EQ(p.state(), Player::kRunning);
  EXPECT_LT(p.position(), 2.5);
  // Three sequences, repeat off.
  o().repeat_Click();
  frame::state().sequence_count = 3;
  frame::state().current_sequence = 1;
  s.sequence_table[2] = {5, 6};
  s.sequence_table[3] = {6, 7};
  p.pause();
  at = 4.5;
  p.set_position(at);
  o().Timer1_Timer();
  EXPECT_EQ(frame::state().current_sequence, 2);
  EXPECT_EQ(s.sequence_table[1].start, 2);
  EXPECT_EQ(s.sequence_table[1].end, 4);
  EXPECT_EQ(o().inicial->text(), " 5");
  EXPECT_EQ(p.state(), Player::kRunning);
  p.pause();
  at = 6.5;
  p.set_position(at);
  o().Timer1_Timer();
  EXPECT_EQ(frame::state().current_sequence, 3);
  p.pause();
  at = 7.5;
  p.set_position(at);
  o().Timer1_Timer();
  EXPECT_EQ(frame::state().current_sequence, 1);
  EXPECT_EQ(s.sequence_start, 2);
  EXPECT_EQ(s.sequence_end, 4);
  EXPECT_EQ(p.state(), Player::kStopped);
  EXPECT_EQ(s.still_position, 4);
}

// An end mark at the film's end: the film's end passes it.
TEST_F(VideoTest, TheFilmsEndEndsASequenceMarkedAtOrPastIt) {
  ASSERT_TRUE(start());
  open(film("short.mp4", "10", 2));
  auto& p = video::player();
  video::state().sequence_end = 2;
  o().Timer1->stop();
  double at = 1.5;
  p.pause();
  p.set_position(at);
  p.play();
  ASSERT_TRUE(wait_for([&] { return p.at_end(); }, 5000));
  o().Timer1_Timer();
  EXPECT_EQ(p.state(), Player::kStopped);
  EXPECT_EQ(o().cmdpause->text(), qt(4871));
}

TEST_F(VideoTest, MarkButtonsSetMarksRangesAndTheBoxes) {
  ASSERT_TRUE(start());
  open(film("marks.mp4", "1", 500));
  auto& s = video::state();
  auto* film = o().Slider2;
  // Without a selection: message, marks kept, the bar gets the sequence.
  const size_t before = drive.boxes().count();
  o().Command3_Click(2);
  ASSERT_EQ(messages(before).size(), 1u);
  EXPECT_EQ(messages(before)[0], text(4827));
  // A selection from 200 to 300, as a Shift drag leaves it.
  film->setValue(200);
  o().Slider_MouseDown(film, 1);
  film->setValue(300);
  o().Slider_MouseUp(film, 1);
  EXPECT_EQ(film->SelStart, 200);
  EXPECT_EQ(film->SelLength, 100);
  o().Command3_Click(5);
  EXPECT_EQ(s.sequence_start, 200);
  EXPECT_EQ(s.sequence_end, 300);
  // The boxes follow, so that the next play keeps the marks.
  EXPECT_EQ(o().inicial->text(), " 200");
  EXPECT_EQ(o().ultimo->text(), " 300");
  EXPECT_EQ(o().Slider1->minimum(), 200);
  EXPECT_EQ(o().Slider1->maximum(), 300);
  EXPECT_EQ(film->SelLength, 0);
  // The loupe range takes the sequence in two passes: 100..200 to 300..400.
  o().Slider1->setRange(100, 200);
  s.sequence_start = 300;
  s.sequence_end = 400;
  o().Command4_Click();
  EXPECT_EQ(o().Slider1->minimum(), 300);
  EXPECT_EQ(o().Slider1->maximum(), 400);
  // The film slider takes the loupe's range, twice the same; Reset restores it.
  o().Command3_Click(9);
  o().Command3_Click(9);
  EXPECT_EQ(film->minimum(), 300);
  EXPECT_EQ(film->maximum(), 400);
  EXPECT_EQ(o().inici[3]->text(), " 300");
  o().Command3_Click(10);
  EXPECT_EQ(film->minimum(), 1);
  EXPECT_EQ(film->maximum(), 500);
  // Equal marks: message 4844.
  s.sequence_end = 300;
  o().Command4_Click();
  EXPECT_EQ(messages().back(), text(4844));
  // The loupe start at or past the loupe's end: message 4828.
  film->setValue(400);
  o().Command3_Click(3);
  EXPECT_EQ(messages().back(), text(4828));
  // A click on a label reads the marks and leaves the clock alone.
  o().inicial->setText(" 5000");
  o().inici_Click(0);
  EXPECT_EQ(s.sequence_start, 1);
  EXPECT_EQ(o().clock_interval(), 1);
}

// A release outside the sequence asks; Yes widens it. Inside, it seeks.
TEST_F(VideoTest, ASliderReleaseSeeksOrWidensTheSequence) {
  ASSERT_TRUE(start());
  open(film("release.mp4", "5", 20));
  auto& s = video::state();
  s.sequence_start = 5;
  s.sequence_end = 10;
  o().Slider2->setValue(7);
  o().Slider_MouseDown(o().Slider2, 0);
  o().Slider_MouseUp(o().Slider2, 0);
  EXPECT_EQ(s.still_position, 7);
  EXPECT_EQ(o().clock_interval(), 1);
  drive.boxes().queue(platform::kNo);
  o().Slider2->setValue(15);
  o().Slider_MouseUp(o().Slider2, 0);
  EXPECT_EQ(s.sequence_end, 10);
  drive.boxes().queue(platform::kYes);
  o().Slider_MouseUp(o().Slider2, 0);
  EXPECT_EQ(s.sequence_end, 15);
  EXPECT_EQ(o().ultimo->text(), " 15");
  EXPECT_EQ(video::barraminima().Slider1->maximum(), 15);
}

// Pause keeps the exact position; resume starts there, not at a whole second.
TEST_F(VideoTest, PauseAndResumeKeepTheExactPosition) {
  ASSERT_TRUE(start());
  open(film("pause.mp4", "25", 6));
  auto& p = video::player();
  p.pause();
  double at = 2.52;
  p.set_position(at);
  video::state().still_position = 2.52;
  o().cmdpause_Click();  // paused: resume
  EXPECT_EQ(p.state(), Player::kRunning);
  EXPECT_EQ(o().cmdpause->text(), qt(4812));
  EXPECT_GE(p.position(), 2.51);
  EXPECT_LT(p.position(), 2.9);
  o().cmdpause_Click();  // running: pause
  EXPECT_EQ(p.state(), Player::kPaused);
  EXPECT_EQ(o().clock_interval(), 0);
  EXPECT_EQ(video::state().still_position, p.position());
}

// Only line 12 of activo.prm changes, through the atomic rewrite; the help
// file's ending follows the language.
TEST_F(VideoTest, TheLanguageSwitchRewritesLineTwelveOnly) {
  ASSERT_TRUE(start());
  const std::string before = drive.read("c:\\K_T_R\\data\\activo.prm");
  frame::state().help_file = "c:\\K_T_R\\data\\Ostiva_sp.chm";
  const int first = frame::state().language;
  o().Command3_Click(13);
  EXPECT_NE(frame::state().language, first);
  EXPECT_EQ(frame::state().help_file, "c:\\K_T_R\\data\\Ostiva_en.chm");
  EXPECT_EQ(o().cmdopen->text(), qt(5011));
  const std::string switched = drive.read("c:\\K_T_R\\data\\activo.prm");
  auto lines = [](const std::string& all) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < all.size()) {
      const size_t end = all.find('\n', at);
      out.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return out;
  };
  const auto a = lines(before), b = lines(switched);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    if (i != 11) {
      EXPECT_EQ(a[i], b[i]) << "line " << i + 1;
    }
  }
  EXPECT_NE(a[11], b[11]);
  o().Command3_Click(13);
  const auto back = lines(drive.read("c:\\K_T_R\\data\\activo.prm"));
  ASSERT_EQ(back.size(), a.size());
  EXPECT_EQ(rt::read_number(back[11]), rt::read_number(a[11]));
  EXPECT_EQ(frame::state().help_file, "c:\\K_T_R\\data\\Ostiva_sp.chm");
}

// A switch captions the window afresh but keeps what the captions stand
// for: a looping sequence goes on looping, the range labels keep the film's
// numbers and the pause button says what the film is doing.
TEST_F(VideoTest, ALanguageSwitchKeepsRepeatTheRangesAndThePauseCaption) {
  ASSERT_TRUE(start());
  open(film("switch.mp4", "10", 8));
  o().repeat_Click();
  ASSERT_EQ(o().repeat->text(), qt(4870));
  o().inici[1]->setText(" 2");
  o().inici[2]->setText(" 6");
  o().caption_pause(4813);
  const QString ranges[] = {o().inici[1]->text(), o().inici[2]->text(), o().inici[3]->text(), o().inici[4]->text()};
  for (int pass = 1; pass <= 2; ++pass) {
    o().Command3_Click(13);
    EXPECT_EQ(o().repeat->text(), qt(4855)) << pass;
    EXPECT_EQ(o().cmdpause->text(), qt(4813)) << pass;
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(o().inici[i]->text(), ranges[i - 1]) << pass << " label " << i;
    }
  }
  // Still looping: past the end mark the sequence starts again.
  auto& s = video::state();
  s.sequence_start = 2;
  s.sequence_end = 4;
  double at = 4.5;
  video::player().set_position(at);
  o().Timer1_Timer();
  EXPECT_EQ(video::player().state(), Player::kRunning);
  EXPECT_LT(video::player().position(), 2.5);
}

// In both languages every caption of the video and series windows shows
// whole within its control, which keeps its place.
TEST_F(VideoTest, EveryCaptionShowsWholeInBothLanguages) {
  ASSERT_TRUE(start());
  std::map<QWidget*, QRect> places;
  for (QWidget* form : {static_cast<QWidget*>(&o()), static_cast<QWidget*>(&video::cienfotos())})
    for (QWidget* w : form->findChildren<QWidget*>()) places[w] = w->geometry();
  for (int pass = 0; pass < 2; ++pass) {
    // Captions the buttons take while the film runs.
    o().caption_pause(4819);
    o().Command3_Click(18);
    for (QWidget* form : {static_cast<QWidget*>(&o()), static_cast<QWidget*>(&video::cienfotos())}) {
      for (QWidget* w : form->findChildren<QWidget*>()) {
        auto* b = qobject_cast<QPushButton*>(w);
        auto* l = qobject_cast<QLabel*>(w);
        if ((!b && !l) || w->isHidden()) continue;
        const QString shown = b ? b->text() : l->text();
        const int needed = QFontMetrics(w->font()).horizontalAdvance(shown) + (b ? 6 : 0);
        EXPECT_LE(needed, w->width()) << pass << " " << shown.toStdString();
        EXPECT_FALSE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_EQ(w->geometry().topLeft(), places[w].topLeft()) << shown.toStdString();
      }
    }
    o().Command3_Click(13);
  }
}

// Help with no help file installed says so in the program's words, never
// as a run-time error.
TEST_F(VideoTest, HelpWithoutItsFileSaysSoInTheProgramsWords) {
  ASSERT_TRUE(start());
  const rt::Bytes missing = "c:\\K_T_R\\data\\Ostiva_en.chm";
  frame::state().help_file = missing;
  const size_t before = drive.boxes().count();
  o().Command3_Click(12);
  ASSERT_EQ(messages(before).size(), 1u);
  EXPECT_EQ(messages(before)[0], rt::error_text(rt::kFileNotFound, frame::state().language) + ": " + missing);
}

// About shows the program's About box, version line included, above the
// video window.
TEST_F(VideoTest, AboutShowsTheAboutBoxWithItsVersionAboveTheWindow) {
  ASSERT_TRUE(start());
  QString version, title;
  QWindow* owner = nullptr;
  platform::set_modal_hook([&](QDialog& d) {
    auto& about = dynamic_cast<forms::frmAboutForm&>(d);
    version = about.lblVersion->text();
    title = about.lblTitle->text();
    owner = about.windowHandle() ? about.windowHandle()->transientParent() : nullptr;
  });
  const size_t before = drive.boxes().count();
  o().Command3_Click(17);
  platform::set_modal_hook(nullptr);
  EXPECT_EQ(rt::from_qstring(version), frame::text(2658) + "v2.1.006");
  EXPECT_EQ(rt::from_qstring(title), frame::text(2657) + frame::state().about_title);
  EXPECT_EQ(owner, o().windowHandle());
  EXPECT_TRUE(messages(before).empty());
}

TEST_F(VideoTest, TheCloseQuestionKeepsTheWindowOnNoAndEndsTheRunOnYes) {
  ASSERT_TRUE(start());
  drive.boxes().queue(platform::kNo);
  EXPECT_FALSE(o().Form_Unload());
  EXPECT_EQ(messages().back(), text(4847));
  EXPECT_TRUE(o().isVisible());
  drive.boxes().queue(platform::kYes);
  EXPECT_THROW(o().Form_Unload(), rt::ProgramEnd);
}

TEST_F(VideoTest, TheFrameSizeButtonAlternates) {
  ASSERT_TRUE(start());
  EXPECT_EQ(o().Command3[18]->text(), qt(200));
  o().Command3_Click(18);
  EXPECT_EQ(video::state().frame_size_switch, 1);
  EXPECT_EQ(o().Command3[18]->text(), qt(217));
  o().Command3_Click(18);
  EXPECT_EQ(o().Command3[18]->text(), qt(200));
}

}  // namespace
