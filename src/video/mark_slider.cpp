/*
 * Draws the selected range over the slider's own painting and passes each mouse event on only
 * after the base class has handled it, so a callback reads the value the event has already set.
 */
#include "video/mark_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace video {

MarkSlider::MarkSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setMouseTracking(true);
  setTracking(true);
}

void MarkSlider::set_sel_length(int length) {
  if (length < 0) return;
  SelLength = length;
  update();
}

int MarkSlider::shift_state(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) + (m & Qt::ControlModifier ? 2 : 0) + (m & Qt::AltModifier ? 4 : 0);
}

void MarkSlider::mousePressEvent(QMouseEvent* e) {
  // A press anywhere on the groove moves the thumb there, as a film slider
  // is expected to.
  if (e->button() == Qt::LeftButton)
    setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), static_cast<int>(e->position().x()), width()));
  QSlider::mousePressEvent(e);
  if (mouse_down) mouse_down(shift_state(e->modifiers()));
}

void MarkSlider::mouseMoveEvent(QMouseEvent* e) {
  QSlider::mouseMoveEvent(e);
  if (mouse_move) mouse_move(shift_state(e->modifiers()));
}

void MarkSlider::mouseReleaseEvent(QMouseEvent* e) {
  QSlider::mouseReleaseEvent(e);
  if (mouse_up) mouse_up(shift_state(e->modifiers()));
}

void MarkSlider::paintEvent(QPaintEvent* e) {
  QSlider::paintEvent(e);
  if (!SelectRange || SelLength <= 0 || maximum() <= minimum()) return;
  // The band is four pixels high near the lower edge. On a slider 400 pixels wide with range 0 to
  // 100, a selection from 25 of length 50 fills x 100 to 300. An empty range was turned away
  // above, since it offers no scale.
  QPainter p(this);
  const auto x = [&](int v) { return QStyle::sliderPositionFromValue(minimum(), maximum(), v, width()); };
  p.fillRect(QRect(QPoint(x(SelStart), height() - 5), QPoint(x(SelStart + SelLength), height() - 2)),
             QColor(30, 90, 200));
}

}  // namespace video
