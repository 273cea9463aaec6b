#pragma once
// A long run of curve correction (adding many points, storing the points,
// the transfer): the main window's progress bar at most four times a second
// and Esc to stop; other clicks and keys are passed over meanwhile, except
// in a box opened during the run (an error report, a question), which takes
// its own.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace correction {

class LongRun : public QObject {
 public:
  LongRun();
  ~LongRun() override;
  LongRun(const LongRun&) = delete;
  LongRun& operator=(const LongRun&) = delete;
  // Shows done of total; true once the user pressed Esc.
  bool stopped(double done, double total);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QElapsedTimer clock_;
  // The modal window of before the run, if any: its input is passed over too.
  QPointer<QWidget> modal_;
  bool stop_ = false;
  bool shown_ = false;
  bool polled_ = false;
};

}  // namespace correction
