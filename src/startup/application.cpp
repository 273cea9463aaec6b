#include "startup/application.h"

#include <QMetaEnum>

#include "forms/forms.h"
#include "frame/errors.h"
#include "frame/state.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/text.h"
#include "runtime/trap.h"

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

namespace {
// The handler an event went to, as the reporter names procedures: the
// nearest named object (the control, else its form) and the event.
std::string handler_name(QObject* receiver, QEvent* event) {
  QString object;
  for (QObject* o = receiver; o && object.isEmpty(); o = o->parent()) object = o->objectName();
  if (object.isEmpty() && receiver) object = QString::fromLatin1(receiver->metaObject()->className());
  const char* kind = QMetaEnum::fromType<QEvent::Type>().valueToKey(event ? event->type() : QEvent::None);
  return rt::from_qstring(object) + "_" + (kind ? kind : "Event") + " ";
}
}  // namespace

bool last_net(QObject* receiver, QEvent* event, const std::function<bool()>& deliver) {
  for (;;) {
    int number = 0;
    try {
      return deliver();
    } catch (const rt::OperationStopped&) {
      // The user stopped the operation at a repeated error: already told.
      return true;
    } catch (const std::exception& e) {
      number = rt::error_number_of(e);
    } catch (const rt::ProgramEnd&) {
      throw;
    } catch (...) {
      number = rt::kInvalidCall;
    }
    int answer = platform::kIgnore;
    try {
      std::string name = handler_name(receiver, event);
      rt::trap_globals().error_number = number;
      frame::gestion_errores(number, name, answer);
    } catch (const rt::ProgramEnd&) {
      throw;
    } catch (const rt::OperationStopped&) {
      return true;
    } catch (...) {
      // The report itself failed: the event is dropped, the loop goes on.
      return true;
    }
    if (answer == platform::kIgnore) return true;
  }
}

bool Application::notify(QObject* receiver, QEvent* event) {
  // An event the loop itself delivers starts an operation; those delivered
  // while it runs (its boxes, its repaints) belong to it.
  static int depth = 0;
  if (depth == 0) frame::begin_operation();
  struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
  } nested;
  try {
    return last_net(receiver, event, [&] { return QApplication::notify(receiver, event); });
  } catch (const rt::ProgramEnd& end) {
    exit_code() = end.exit_code;
    QCoreApplication::exit(end.exit_code);
    return true;
  }
}

}  // namespace startup
