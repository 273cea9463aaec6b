#include "app/application.h"

#include "runtime/errors.h"

namespace app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setOrganizationName(QStringLiteral("ktr-workbench"));
  setApplicationName(QStringLiteral("workbench"));
}

std::optional<int>& Application::exit_code() {
  static std::optional<int> code;
  return code;
}

std::optional<int> Application::requested_exit() { return exit_code(); }

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const rt::ProgramEnd& end) {
    exit_code() = end.exit_code;
    QCoreApplication::exit(end.exit_code);
    return true;
  }
}

}  // namespace app
