#pragma once
// The compact control bar barraminima: a borderless strip under the video
// window with play, pause, step back, the step box, step forward, the
// position slider over the current sequence, the volume slider, photo, hide
// or show the video window, and close. Dragged by its background.

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

#include <map>

namespace video {

class BarraminimaForm : public QWidget {
  Q_OBJECT
 public:
  explicit BarraminimaForm(QWidget* owner);

  std::map<int, QPushButton*> Command1;  // 0 to 8
  QSlider *Slider1, *Slider4;
  QLineEdit* Text1;
  QWidget* Frame1;
  int video_window_hidden = 0;

  void Command1_Click(int index);
  void Command1_MouseMove(int index);
  void Slider1_MouseDown();
  void Slider1_MouseMove();
  void Slider1_MouseUp();
  void Slider4_Change();
  void Text1_Change();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool dragging_ = false;
  QPoint drag_start_;
};

BarraminimaForm& barraminima();
bool barraminima_loaded();

}  // namespace video
