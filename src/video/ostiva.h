#pragma once
// The video window Ostiva: the film's transport, its position, loupe, speed
// and volume sliders, the marks of the current sequence, the photo and series
// buttons, and the playback clock Timer1 that keeps them in step with the
// film. Its handlers are its methods, named after control and event, so that
// tests and the test tool call them as a click would.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>

#include <map>

#include "forms/designed_captions.h"
#include "runtime/text.h"
#include "video/mark_slider.h"

namespace video {

using rt::Bytes;

// A label that reports its clicks.
class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent*) override { emit clicked(); }
};

// A box that reports when it takes the focus.
class FocusEdit : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;
 signals:
  void got_focus();

 protected:
  void focusInEvent(QFocusEvent* e) override;
};

class OstivaForm : public QWidget {
  Q_OBJECT
 public:
  OstivaForm();

  QPushButton *cmdopen, *cmdexit, *cmdclose, *cmdplay, *cmdpause, *cmdbackward, *cmdforward;
  QPushButton *cmdfastforward, *cmdfastbackward, *cmdincreasespeed, *cmddecreasespeed;
  QPushButton *repeat, *Command4;
  std::map<int, QPushButton*> Command3;  // 0 to 13, 15 to 18
  MarkSlider *Slider1, *Slider2;         // loupe, film
  QSlider *Slider3, *Slider4;            // speed, volume
  std::map<int, QLineEdit*> Text1;       // 0 read-out, 1 step
  FocusEdit *inicial, *ultimo;
  std::map<int, ClickLabel*> inici;      // 0 to 11
  ClickLabel* fina;
  QTimer* Timer1;

  // 0 after a successful load, 1 after a failed one.
  int load_failed = 0;
  // The playback rate in thousandths.
  int playback_speed = 1000;

  // The clock: 0 stops it, any other interval (ms) runs it.
  void set_clock(int interval_ms);
  int clock_interval() const { return clock_interval_; }

  void Form_Load();
  // The closing question; true when the window may close (the program ends).
  bool Form_Unload();
  void apply_captions();

  // Opening a film: the dialog, then the load; the film's name given
  // directly when the dialog was answered.
  void cmdopen_Click();
  void open_film(const Bytes& path);

  void Timer1_Timer();
  void Slider_MouseDown(MarkSlider* s, int shift);
  void Slider_MouseMove(MarkSlider* s);
  void Slider_MouseUp(MarkSlider* s, int shift);
  void Slider3_Click();
  void Slider3_MouseMove();
  void Slider4_Change();
  void Text1_Change(int index);

  void cmdplay_Click();
  void cmdpause_Click();
  void cmdbackward_Click();  // step forward ("Avance")
  void cmdforward_Click();   // step back ("Retroceso")
  void cmdexit_Click();

  void Command3_Click(int index);
  void Command4_Click();
  void inici_Click(int index);
  void repeat_Click();
  void inicial_GotFocus();
  // Puts a stretch of the film in force (the sequence list plays one): its
  // start and end in the boxes, and the film placed at its start as the
  // start box takes the focus.
  void choose_stretch(double start, double end);

  // Enables or disables Photo, series and the bar's camera.
  void enable_photo_controls(bool on);
  // Sets the pause button's caption to a text record.
  void caption_pause(int record);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  // Puts the compact bar under the window's frame.
  void place_bar();
  bool bar_placed_ = false;
  void end_of_sequence();
  void step_by(double signed_step);
  // The shared start of play and resume (the compact bar's twins too).
  void resume_at_still(int caption);
  void clear_selections();
  void range_copy(QSlider* s, int m, int n);
  void no_film_state();
  void hide_main_window();
  int clock_interval_ = 0;
  // The clock's two label texts, fetched once per language.
  Bytes loupe_value_text_, film_value_text_;
  bool loaded_ = false;
  // The captions at their designed places, fitted in both languages.
  forms::DesignedCaptions captions_;
};

// The video window, made on first use.
OstivaForm& Ostiva();
bool ostiva_loaded();

// Speed slider value (0 to 10) to the playback rate in thousandths; 5 is
// exactly normal speed at an open and on a click.
int playback_speed_of(int slider_value);

}  // namespace video
