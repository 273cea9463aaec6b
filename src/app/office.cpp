#include "app/office.h"

#include "frame/state.h"
#include "platform/drive.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/errors.h"
#include "runtime/trap.h"

namespace app {

using namespace frame;

namespace {
SpreadsheetFactory& factory() {
  static SpreadsheetFactory f;
  return f;
}
}  // namespace

std::shared_ptr<platform::SpreadsheetApp> create_spreadsheet(const Bytes& progid) {
  if (factory()) return factory()(progid);
  if (rt::upper(rt::trim(progid)) != rt::upper(kSpreadsheetProgId)) rt::raise(rt::kCannotCreateObject, progid);
  platform::SpreadsheetApp::Options options;
  options.host_path = [](const std::string& path) { return platform::map_path(path).string(); };
  return std::make_shared<platform::SpreadsheetApp>(options);
}

void set_spreadsheet_factory(SpreadsheetFactory f) { factory() = std::move(f); }

void cierra_appworldb() {
  rt::Trap t("cierra_appworldb");
  State& s = state();
  if (!s.excel_app) return;
  platform::SpreadsheetApp& xl = *s.excel_app;
  std::vector<Bytes> ours;
  for (const Bytes& w : s.opened_workbooks) {
    if (!rt::trim(w).empty()) ours.push_back(rt::upper(rt::trim(w)));
  }
  int count = 0;
  t([&] { count = xl.Workbooks().Count(); });
  // From the last, so that closing one does not move the ones still to see.
  for (int i = count; i >= 1; --i) {
    t([&] {
      platform::Workbook book = xl.Workbooks().Item(i);
      const Bytes name = rt::upper(rt::trim(book.FullName()));
      for (const Bytes& o : ours) {
        if (o == name) {
          book.Close(false);
          break;
        }
      }
    });
  }
  t([&] {
    if (xl.Workbooks().Count() == 0) xl.Quit();
  });
}

void close_spreadsheet_at_exit() {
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
