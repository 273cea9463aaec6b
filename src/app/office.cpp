#include "app/office.h"

#include <QCoreApplication>
#include <QTimer>
#include <future>
#include <memory>
#include <thread>

#include "frame/state.h"
#include "platform/drive.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/errors.h"
#include "runtime/trap.h"
#include "templates/menu_actions.h"

namespace app {

using namespace frame;

namespace {
SpreadsheetFactory& factory() {
  static SpreadsheetFactory f;
  return f;
}
}  // namespace

namespace {
std::shared_ptr<platform::SpreadsheetApp> make_spreadsheet(const SpreadsheetFactory& made_by, const Bytes& progid) {
  if (made_by) return made_by(progid);
  if (rt::upper(rt::trim(progid)) != rt::upper(kSpreadsheetProgId)) rt::raise(rt::kCannotCreateObject, progid);
  platform::SpreadsheetApp::Options options;
  options.host_path = [](const std::string& path) { return platform::map_path(path).string(); };
  return std::make_shared<platform::SpreadsheetApp>(options);
}
}  // namespace

std::shared_ptr<platform::SpreadsheetApp> create_spreadsheet(const Bytes& progid) {
  return make_spreadsheet(factory(), progid);
}

void set_spreadsheet_factory(SpreadsheetFactory f) { factory() = std::move(f); }

namespace {
// A proof still under way when the program ends (a tool or test that runs
// no event loop) is waited for: a thread left running would abort the exit.
struct CheckThread {
  std::thread thread;
  ~CheckThread() {
    if (thread.joinable()) thread.join();
  }
};
std::thread& check_thread() {
  static CheckThread t;
  return t.thread;
}
}  // namespace

void wait_for_spreadsheet_check() {
  if (check_thread().joinable()) check_thread().join();
}

void check_spreadsheet_start(const Bytes& progid, std::chrono::milliseconds wait,
                             std::function<void(std::exception_ptr)> done) {
  // Whatever way the run ends, the proof is over before the application
  // object and the program's statics go.
  static const bool waits_at_exit = (qAddPostRoutine(wait_for_spreadsheet_check), true);
  (void)waits_at_exit;
  wait_for_spreadsheet_check();
  auto promise = std::make_shared<std::promise<std::exception_ptr>>();
  auto result = std::make_shared<std::future<std::exception_ptr>>(promise->get_future());
  check_thread() = std::thread([made_by = factory(), progid, promise] {
    std::exception_ptr failure;
    try {
      // It only has to prove that it can be started; it is closed here too,
      // off the GUI thread.
      make_spreadsheet(made_by, progid).reset();
    } catch (...) {
      failure = std::current_exception();
    }
    promise->set_value(failure);
  });
  if (result->wait_for(wait) == std::future_status::ready) {
    wait_for_spreadsheet_check();
    done(result->get());
    return;
  }
  auto* poll = new QTimer(QCoreApplication::instance());
  poll->setInterval(25);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, result, done = std::move(done)] {
    if (result->wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) return;
    poll->stop();
    poll->deleteLater();
    wait_for_spreadsheet_check();
    done(result->get());
  });
  poll->start();
}

void cierra_appworldb() { templates::cierra_appworldb(); }

void close_spreadsheet_at_exit() {
  wait_for_spreadsheet_check();
  State& s = state();
  // The application created at start in the template modes counts as
  // started too: it is never left behind.
  if (s.excel_app) {
    rt::Trap t("Form_Unload ");
    t([&] { s.excel_app->SetDisplayAlerts(false); });
    cierra_appworldb();
  }
  s.excel_app.reset();
  s.excel_started = 0;
}

}  // namespace app
