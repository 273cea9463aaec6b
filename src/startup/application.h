#pragma once
// The program's QApplication: an end of the program requested from inside an
// event handler (the error reporter's Abort) unwinds to here and ends the
// event loop, nested modal loops included.

#include <QApplication>
#include <functional>
#include <optional>

namespace startup {

// The last net under every event handler: a failure that no trap caught is
// reported through the error reporter, named after the receiving control
// and the event; Ignore goes back to the event loop and Retry delivers the
// event again. Only the program's own end (rt::ProgramEnd) passes through.
bool last_net(QObject* receiver, QEvent* event, const std::function<bool()>& deliver);

class Application : public QApplication {
  Q_OBJECT
 public:
  Application(int& argc, char** argv);
  // The forms go first, while the application still lives: a window
  // destroyed after it (at the end of the process) crashes in its menus.
  ~Application() override;
  bool notify(QObject* receiver, QEvent* event) override;
  bool event(QEvent* e) override;
  // Set when an end of the program was requested inside the event loop.
  static std::optional<int> requested_exit();

 private:
  static std::optional<int>& exit_code();
};

}  // namespace startup
