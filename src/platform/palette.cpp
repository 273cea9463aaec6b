/*
 * Turns colour numbers into colours, from a fixed table or from the application's current palette.
 */
#include "platform/palette.h"

#include <QApplication>
#include <QPalette>
#include <array>

namespace platform {

QColor palette_colour(int number) {
  static const std::array<QColor, 16> colours = {
      QColor(0, 0, 0),       QColor(0, 0, 128),   QColor(0, 128, 0),   QColor(0, 128, 128),
      QColor(128, 0, 0),     QColor(128, 0, 128), QColor(128, 128, 0), QColor(192, 192, 192),
      QColor(128, 128, 128), QColor(0, 0, 255),   QColor(0, 255, 0),   QColor(0, 255, 255),
      QColor(255, 0, 0),     QColor(255, 0, 255), QColor(255, 255, 0), QColor(255, 255, 255)};
  // Only the low four bits count, so 16 gives black again and -1 gives bright white.
  return colours[size_t(number & 15)];
}

QColor system_colour(int number) {
  // Read on each call, so a changed application palette takes effect at once; numbers without a
  // case get the window colour.
  const QPalette pal = QApplication::palette();
  switch (number) {
    case 4: return pal.color(QPalette::Window);      // menu background
    case 9: return pal.color(QPalette::WindowText);  // caption text of an active window
    case 15: return pal.color(QPalette::Button);          // button face
    default: return pal.color(QPalette::Window);
  }
}

}  // namespace platform
