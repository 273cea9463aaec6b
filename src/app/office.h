#pragma once
// The spreadsheet application of the run, as the main window starts and
// ends it, and the closing of the workbooks the program opened.

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

#include "runtime/text.h"

namespace platform {
class SpreadsheetApp;
}

namespace app {

// Creates the spreadsheet application object for a ProgID (texts 2643 and
// 2660): 429 when the ProgID is not the office's or the office cannot be
// started. The real one starts a headless office with the program's drive
// mapping.
using SpreadsheetFactory = std::function<std::shared_ptr<platform::SpreadsheetApp>(const rt::Bytes& progid)>;
std::shared_ptr<platform::SpreadsheetApp> create_spreadsheet(const rt::Bytes& progid);
// Tests replace the factory (an empty function restores the real one).
void set_spreadsheet_factory(SpreadsheetFactory factory);

// The start-up proof that the spreadsheet application can be started, made
// on a worker thread so that the main window paints and answers meanwhile:
// the application is created and released there. When the proof ends
// within `wait` (a missing office fails at once), `done` runs before this
// returns; otherwise it runs later on the GUI thread. `done` receives the
// failure, or null when the application started.
void check_spreadsheet_start(const rt::Bytes& progid, std::chrono::milliseconds wait,
                             std::function<void(std::exception_ptr)> done);
// Begins that proof ahead of the step that reports it, so that the office
// starts while the steps before run: the next check_spreadsheet_start of the
// same application takes it over, its wait shortened by the time spent.
void begin_spreadsheet_check(const rt::Bytes& progid);
// Waits for a proof still under way (the program ends or a new one starts).
void wait_for_spreadsheet_check();

// The template modes' application of the run, started on a thread of its
// own so that the main window paints and answers meanwhile. When it has
// started it becomes excel_app (unless one is set by then); a failure goes
// to `failed` on the GUI thread. As with the proof, a start that ends
// within `wait` is handed over before this returns.
void start_run_spreadsheet(const rt::Bytes& progid, std::chrono::milliseconds wait,
                           std::function<void(std::exception_ptr)> failed);
// The application for a caller that needs one now: the one of the run's
// start when it has not been handed over (waiting for it while it starts,
// its failure thrown), else a new one.
std::shared_ptr<platform::SpreadsheetApp> started_spreadsheet(const rt::Bytes& progid);
// Waits for the run's start and hands its application over to excel_app.
void wait_for_run_spreadsheet();

// The ProgID the office answers to.
inline constexpr const char* kSpreadsheetProgId = "KTR.Calc.Application";

// Closes without saving the workbooks of opened_workbooks that are open in
// excel_app, then quits the application when no workbook is left open.
void cierra_appworldb();

// At exit: the application that the program started is closed down as
// cierra_appworldb says and released.
void close_spreadsheet_at_exit();

}  // namespace app
