#include "startup/application.h"

#include "forms/forms.h"
#include "frame/state.h"
#include "runtime/errors.h"

namespace startup {

using namespace frame;

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setOrganizationName(QStringLiteral("ktr-workbench"));
  setApplicationName(QStringLiteral("workbench"));
}

Application::~Application() { forms::unload_all_forms(); }

std::optional<int>& Application::exit_code() {
  static std::optional<int> code;
  return code;
}

std::optional<int> Application::requested_exit() { return exit_code(); }

bool Application::event(QEvent* e) {
  // A request to quit (a termination signal, the end of the clean-up) closes
  // the main window as the program's own closing: no question is asked.
  if (e->type() == QEvent::Quit) state().closing_flag = 1;
  return QApplication::event(e);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const rt::ProgramEnd& end) {
    exit_code() = end.exit_code;
    QCoreApplication::exit(end.exit_code);
    return true;
  }
}

}  // namespace startup
