#include "correction/state.h"

#include <QApplication>
#include <QWidget>

namespace correction {

State& state() {
  static State s;
  return s;
}

bool asociar_visible() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("Asociar") && w->isVisible()) return true;
  return false;
}

}  // namespace correction
