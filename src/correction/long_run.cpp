#include "correction/long_run.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QProgressBar>

#include "commands/state.h"
#include "forms/forms.h"

namespace correction {

namespace {
QProgressBar* bar() { return forms::vorlan_loaded() ? forms::Vorlan().ProgressBar1 : nullptr; }
}  // namespace

LongRun::LongRun() : modal_(QApplication::activeModalWidget()) {
  commands::state().long_operation_state = 1;
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
  clock_.start();
}

LongRun::~LongRun() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  commands::state().long_operation_state = 0;
  if (shown_)
    if (QProgressBar* b = bar()) b->hide();
}

bool LongRun::stopped(double done, double total) {
  // The first call looks at the queue at once: an Esc pressed as the run
  // began stops it however short the run. The bar waits its quarter second.
  if (!polled_) {
    polled_ = true;
    QCoreApplication::processEvents();
    return stop_;
  }
  if (clock_.elapsed() < 250) return stop_;
  clock_.restart();
  if (QProgressBar* b = bar()) {
    if (!shown_) b->setRange(0, 100), b->show(), shown_ = true;
    b->setValue(total > 0 ? int(100.0 * done / total) : 0);
  }
  QCoreApplication::processEvents();
  return stop_;
}

// no trap: Esc sets the stop flag; other input is only held back
bool LongRun::eventFilter(QObject*, QEvent* e) {
  // A box the run opened waits for its answer: it would never get one.
  if (QWidget* m = QApplication::activeModalWidget(); m && m != modal_) return false;
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    stop_ = true;
    return true;
  }
  // Other clicks and keys would start work in the middle of this one.
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return true;
    default: return false;
  }
}

}  // namespace correction
