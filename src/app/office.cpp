#include "app/office.h"

#include <QCoreApplication>
#include <QTimer>
#include <condition_variable>
#include <future>
#include <mutex>
#include <memory>
#include <optional>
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

namespace {
// A proof begun ahead of the step that reports it.
struct EarlyCheck {
  Bytes progid;
  std::shared_ptr<std::future<std::exception_ptr>> result;
  std::chrono::steady_clock::time_point started;
};
std::optional<EarlyCheck>& early_check() {
  static std::optional<EarlyCheck> e;
  return e;
}

std::shared_ptr<std::future<std::exception_ptr>> start_check(const Bytes& progid) {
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
  return result;
}
}  // namespace

void begin_spreadsheet_check(const Bytes& progid) {
  early_check() = EarlyCheck{progid, start_check(progid), std::chrono::steady_clock::now()};
}

void check_spreadsheet_start(const Bytes& progid, std::chrono::milliseconds wait,
                             std::function<void(std::exception_ptr)> done) {
  std::shared_ptr<std::future<std::exception_ptr>> result;
  std::optional<EarlyCheck> early = std::move(early_check());
  early_check().reset();
  if (early && early->progid == progid) {
    // The time since it began counts against the wait.
    result = early->result;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                              early->started);
    wait = std::max(std::chrono::milliseconds(0), wait - spent);
  } else {
    result = start_check(progid);
  }
  if (result->wait_for(wait) == std::future_status::ready) {
    wait_for_spreadsheet_check();
    done(result->get());
    return;
  }
  auto* poll = new QTimer(QCoreApplication::instance());
  poll->setInterval(25);
  QObject::connect(poll, &QTimer::timeout, poll, rt::trapped("spreadsheet_check_Timer ", [poll, result, done = std::move(done)] {
    if (result->wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) return;
    poll->stop();
    poll->deleteLater();
    wait_for_spreadsheet_check();
    done(result->get());
  }));
  poll->start();
}

namespace {
// The run's office of the template modes while it starts. The office ends
// with the thread that started it, so that thread stays until the
// application is handed over and the program ends.
struct RunStart {
  std::mutex mu;
  std::condition_variable cv;
  bool ready = false;
  bool taken = false;
  bool release = false;
  std::shared_ptr<platform::SpreadsheetApp> app;
  std::exception_ptr failure;
  std::thread keeper;
};
std::shared_ptr<RunStart>& run_start() {
  static std::shared_ptr<RunStart> r;
  return r;
}

// Lets the keeper thread of the last start go (it releases an application
// nobody took) and waits for it.
void end_run_start() {
  std::shared_ptr<RunStart> r = std::move(run_start());
  if (!r) return;
  {
    std::lock_guard lock(r->mu);
    r->release = true;
  }
  r->cv.notify_all();
  if (r->keeper.joinable()) r->keeper.join();
}

// The result of the start once it is there; the first caller takes it.
// False when there is no start or it was taken already.
bool take_run_start(std::shared_ptr<platform::SpreadsheetApp>& app, std::exception_ptr& failure, bool wait) {
  const std::shared_ptr<RunStart> r = run_start();
  if (!r) return false;
  std::unique_lock lock(r->mu);
  if (!wait && !r->ready) return false;
  r->cv.wait(lock, [&] { return r->ready; });
  if (r->taken) return false;
  r->taken = true;
  app = std::move(r->app);
  failure = r->failure;
  return true;
}

void hand_over(const std::shared_ptr<platform::SpreadsheetApp>& app) {
  State& s = state();
  if (!s.excel_app) s.excel_app = app;
}
}  // namespace

void start_run_spreadsheet(const Bytes& progid, std::chrono::milliseconds wait,
                           std::function<void(std::exception_ptr)> failed) {
  static const bool ends_at_exit = (qAddPostRoutine(end_run_start), true);
  (void)ends_at_exit;
  end_run_start();
  auto r = std::make_shared<RunStart>();
  run_start() = r;
  r->keeper = std::thread([made_by = factory(), progid, r] {
    std::shared_ptr<platform::SpreadsheetApp> app;
    std::exception_ptr failure;
    try {
      app = make_spreadsheet(made_by, progid);
    } catch (...) {
      failure = std::current_exception();
    }
    std::unique_lock lock(r->mu);
    r->app = std::move(app);
    r->failure = failure;
    r->ready = true;
    r->cv.notify_all();
    r->cv.wait(lock, [&] { return r->release; });
    // Not handed over: it goes with this thread.
    app = std::move(r->app);
    lock.unlock();
    app.reset();
  });
  auto deliver = [failed](bool block) {
    std::shared_ptr<platform::SpreadsheetApp> app;
    std::exception_ptr failure;
    if (!take_run_start(app, failure, block)) return;
    if (failure) {
      failed(failure);
      return;
    }
    hand_over(app);
  };
  {
    std::unique_lock lock(r->mu);
    if (r->cv.wait_for(lock, wait, [&] { return r->ready; })) {
      lock.unlock();
      deliver(true);
      return;
    }
  }
  auto* poll = new QTimer(QCoreApplication::instance());
  poll->setInterval(25);
  QObject::connect(poll, &QTimer::timeout, poll, rt::trapped("spreadsheet_start_Timer ", [poll, r, deliver] {
    {
      std::lock_guard lock(r->mu);
      if (!r->ready && !r->release) return;
    }
    poll->stop();
    poll->deleteLater();
    if (run_start() == r) deliver(false);
  }));
  poll->start();
}

std::shared_ptr<platform::SpreadsheetApp> started_spreadsheet(const Bytes& progid) {
  std::shared_ptr<platform::SpreadsheetApp> app;
  std::exception_ptr failure;
  if (!take_run_start(app, failure, true)) return create_spreadsheet(progid);
  if (failure) std::rethrow_exception(failure);
  return app;
}

void wait_for_run_spreadsheet() {
  std::shared_ptr<platform::SpreadsheetApp> app;
  std::exception_ptr failure;
  if (take_run_start(app, failure, true) && !failure) hand_over(app);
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
  end_run_start();
}

}  // namespace app
