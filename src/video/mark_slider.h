#pragma once
// A horizontal slider of whole seconds with a selected range (SelStart,
// SelLength) drawn under its groove, and its mouse press, move and release
// handed on with the shift state (1 Shift, 2 Ctrl, 4 Alt, added).

#include <QSlider>

#include <functional>

namespace video {

class MarkSlider : public QSlider {
  Q_OBJECT
 public:
  explicit MarkSlider(QWidget* parent = nullptr);
  int SelStart = 0, SelLength = 0;
  bool SelectRange = false;
  // Sets the selection length; a negative one is refused and leaves it.
  void set_sel_length(int length);
  std::function<void(int shift)> mouse_down, mouse_move, mouse_up;

  static int shift_state(Qt::KeyboardModifiers m);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace video
