#include "platform/spreadsheet/spreadsheet.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XFunctionAccess.hpp>
#include <com/sun/star/sheet/XSheetAnnotation.hpp>
#include <com/sun/star/sheet/XSheetAnnotationAnchor.hpp>
#include <com/sun/star/sheet/XSheetAnnotations.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/CloseVetoException.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>
#include <rtl/ustring.hxx>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/spreadsheet/cp1252.h"
#include "platform/spreadsheet/office_process.h"
#include "platform/spreadsheet/xlsx_notes.h"
#include "runtime/errors.h"
#include "runtime/text.h"

namespace uno = com::sun::star::uno;
namespace lang = com::sun::star::lang;
namespace beans = com::sun::star::beans;
namespace frame = com::sun::star::frame;
namespace sheet = com::sun::star::sheet;
namespace table = com::sun::star::table;
namespace css_text = com::sun::star::text;
namespace util = com::sun::star::util;
namespace container = com::sun::star::container;
namespace datatransfer = com::sun::star::datatransfer;
namespace configuration = com::sun::star::configuration;
using rtl::OUString;
using uno::Any;
using uno::Reference;
using uno::UNO_QUERY_THROW;

namespace platform {
namespace {

// ---- text at the UNO boundary -------------------------------------------

OUString ou(const std::string& s) {
  std::u16string u = cp1252::to_utf16(s);
  return OUString(reinterpret_cast<const sal_Unicode*>(u.data()), static_cast<sal_Int32>(u.size()));
}

std::string cp(const OUString& s) {
  return cp1252::from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(s.getStr()), static_cast<size_t>(s.getLength())));
}

// A number typed as text: optional blanks, sign, digits with "." as the
// decimal separator, optional exponent; nothing else.
std::optional<double> read_number(const std::string& text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return std::nullopt;
  size_t e = text.find_last_not_of(' ') + 1;
  std::string_view v(text.data() + b, e - b);
  bool negative = false;
  if (v.front() == '+' || v.front() == '-') {
    negative = v.front() == '-';
    v.remove_prefix(1);
  }
  if (v.empty() || !(std::isdigit(static_cast<unsigned char>(v.front())) || v.front() == '.')) return std::nullopt;
  double n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n, std::chars_format::general);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return negative ? -n : n;
}

// Runs an office call whose refusal (a checked UNO exception) is the
// workbook's own error, told as "<what>: <the office's reason>". A failing
// bridge (a RuntimeException, disposal among them) goes on to call(), which
// tells a dead office from a live one.
template <class F>
auto failing_as(const std::string& what, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const uno::RuntimeException&) {
    throw;
  } catch (const uno::Exception& e) {
    rt::raise(kSpreadsheetError, what + ": " + cp(e.Message));
  }
}

beans::PropertyValue prop(const char* name, const Any& value) {
  beans::PropertyValue p;
  p.Name = OUString::createFromAscii(name);
  p.Value = value;
  return p;
}

uno::Sequence<beans::PropertyValue> props(std::initializer_list<beans::PropertyValue> list) {
  uno::Sequence<beans::PropertyValue> seq(static_cast<sal_Int32>(list.size()));
  std::copy(list.begin(), list.end(), seq.getArray());
  return seq;
}

// The standard 56-colour palette of ColorIndex, as 0xRRGGBB.
constexpr sal_Int32 kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

const char* filter_for_extension(const std::string& host_path) {
  std::string ext = rt::upper(std::filesystem::path(host_path).extension().string());
  if (ext == ".XLS") return "MS Excel 97";
  if (ext == ".XLSX") return "Calc MS Excel 2007 XML";
  if (ext == ".ODS") return "calc8";
  return nullptr;
}

// Without it the local type manager lacks the office's types. It is set
// while the process still has one thread: setenv may move the environment's
// array, and a getenv on another thread (the window's, the office's) would
// then read freed memory. The first use of the office runs on a thread.
[[maybe_unused]] const bool office_bootstrap_in_environment =
    ::setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" KTR_LO_PROGRAM "/fundamentalrc", 0) == 0;

Reference<uno::XComponentContext> local_context() {
  // Deliberately never destroyed: UNO must outlive every static object.
  static Reference<uno::XComponentContext>* ctx = nullptr;
  static std::string failure;
  static std::once_flag once;
  std::call_once(once, [] {
    try {
      ctx = new Reference<uno::XComponentContext>(cppu::defaultBootstrap_InitialComponentContext());
    } catch (const uno::Exception& e) {
      failure = cp(e.Message);
    }
  });
  if (!ctx || !ctx->is()) rt::raise(rt::kCannotCreateObject, "UNO bootstrap failed: " + failure);
  return *ctx;
}

// Kills the office when a call outlives its bound, which makes the blocked
// call return with a disposed bridge.
class Watchdog {
 public:
  Watchdog() : thread_([this] { run(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lk(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void arm(pid_t pid, std::chrono::milliseconds limit) {
    std::lock_guard lk(mu_);
    pid_ = pid;
    deadline_ = std::chrono::steady_clock::now() + limit;
    armed_ = true;
    fired_ = false;
    cv_.notify_all();
  }
  // Returns whether the bound was passed.
  bool disarm() {
    std::lock_guard lk(mu_);
    armed_ = false;
    return fired_;
  }

 private:
  void run() {
    std::unique_lock lk(mu_);
    while (!stop_) {
      if (!armed_) {
        cv_.wait(lk);
      } else if (std::chrono::steady_clock::now() >= deadline_) {
        detail::kill_office(pid_);
        fired_ = true;
        armed_ = false;
      } else {
        cv_.wait_until(lk, deadline_);
      }
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false, armed_ = false, fired_ = false;
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point deadline_;
  std::thread thread_;  // last: starts after the members above exist
};

}  // namespace

// ---- records behind the handles -----------------------------------------

namespace detail {

struct DocRecord {
  std::weak_ptr<AppImpl> app;
  int generation = 0;
  bool open = true;
  Reference<lang::XComponent> doc;
  std::string full_name;  // as the program gave it
  std::string host_path;  // empty while never saved
  std::string filter;
  // Comments of long sweeps not handed to the office yet, by sheet position
  // (from 0) and (row, column) from 1: an .xlsx save writes them into the
  // file, any other save gives them to the office first.
  std::map<int, std::map<std::pair<int, int>, std::string>> pending_notes;
};

struct SheetRecord {
  std::shared_ptr<DocRecord> doc;
  Reference<sheet::XSpreadsheet> sheet;
};

struct AppImpl {
  explicit AppImpl(SpreadsheetApp::Options o) : opt(std::move(o)) {
    if (opt.office_program.empty()) opt.office_program = KTR_LO_PROGRAM "/soffice.bin";
  }

  SpreadsheetApp::Options opt;
  std::recursive_mutex mu;
  OfficeProcess proc;
  bool connected = false;
  int generation = 0;
  int depth = 0;
  Reference<uno::XComponentContext> remote;
  Reference<frame::XDesktop> desktop;
  Reference<frame::XComponentLoader> loader;
  std::vector<std::shared_ptr<DocRecord>> docs;      // in the order of Workbooks
  std::vector<std::shared_ptr<DocRecord>> recent;    // the active one last
  int next_book = 1;
  bool display_alerts = true, interactive = true, visible = false, calculate_before_save = false;
  int calculation = kCalculationAutomatic;
  Watchdog watchdog;

  // Whether the office marks an open workbook with a lock file beside it.
  void use_lock_files(bool on) {
    Reference<lang::XMultiServiceFactory> provider = configuration::theDefaultProvider::get(remote);
    beans::NamedValue at;
    at.Name = "nodepath";
    at.Value <<= OUString("/org.openoffice.Office.Common/Misc");
    const Any arg(at);
    Reference<beans::XPropertySet> misc(
        provider->createInstanceWithArguments("com.sun.star.configuration.ConfigurationUpdateAccess",
                                              uno::Sequence<Any>(&arg, 1)),
        UNO_QUERY_THROW);
    misc->setPropertyValue("UseLocking", Any(on));
    Reference<util::XChangesBatch>(misc, UNO_QUERY_THROW)->commitChanges();
  }

  // Runs one member under the time bound, starting the office first when
  // it is not running, and maps every failure to a numbered error.
  template <class F>
  auto call(F&& f) -> decltype(f()) {
    std::lock_guard lk(mu);
    if (depth > 0) return f();  // the outer call holds the bound
    ensure_running();
    ++depth;
    watchdog.arm(proc.pid(), opt.call_timeout);
    struct Done {
      AppImpl& a;
      ~Done() { --a.depth; }
    } done{*this};
    try {
      if constexpr (std::is_void_v<decltype(f())>) {
        f();
        watchdog.disarm();
      } else {
        auto r = f();
        watchdog.disarm();
        return r;
      }
    } catch (const rt::Error& e) {
      if (watchdog.disarm()) timed_out();
      throw;
    } catch (const lang::DisposedException& e) {
      if (watchdog.disarm()) timed_out();
      lost();
      rt::raise(rt::kAutomationError, "the office ended during the call: " + cp(e.Message));
    } catch (const uno::Exception& e) {
      if (watchdog.disarm()) timed_out();
      if (!proc.running()) {
        lost();
        rt::raise(rt::kAutomationError, "the office ended during the call: " + cp(e.Message));
      }
      rt::raise(kSpreadsheetError, cp(e.Message));
    }
  }

  [[noreturn]] void timed_out() {
    lost();
    rt::raise(rt::kAutomationError, "the office did not answer within " +
                                        std::to_string(opt.call_timeout.count()) + " ms and was ended");
  }

  void ensure_running() {
    if (connected && proc.running()) return;
    if (connected) lost();
    start();
  }

  void start() {
    Reference<uno::XComponentContext> local = local_context();
    if (!proc.start(opt.office_program)) rt::raise(rt::kCannotCreateObject, "cannot start " + opt.office_program);
    watchdog.arm(proc.pid(), opt.start_timeout);
    try {
      Reference<com::sun::star::bridge::XUnoUrlResolver> resolver(
          local->getServiceManager()->createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local),
          UNO_QUERY_THROW);
      OUString url = "uno:pipe,name=" + OUString::createFromAscii(proc.pipe_name().c_str()) +
                     ";urp;StarOffice.ComponentContext";
      auto deadline = std::chrono::steady_clock::now() + opt.start_timeout;
      int restarts = 0;
      while (!remote.is()) {
        try {
          remote.set(resolver->resolve(url), UNO_QUERY_THROW);
          break;
        } catch (const com::sun::star::connection::NoConnectException&) {
        }
        if (!proc.running()) {
          // A new profile is set up by a first run that asks to be restarted.
          int st = proc.exit_status();
          if (WIFEXITED(st) && WEXITSTATUS(st) == 81 && restarts++ < 3 && proc.restart()) {
            // The bound guards the new process, not the ended one, and starts
            // afresh: setting up the new profile is our doing, and under load
            // it takes a good part of the bound on its own.
            deadline = std::chrono::steady_clock::now() + opt.start_timeout;
            watchdog.arm(proc.pid(), opt.start_timeout);
            continue;
          }
          throw std::runtime_error("the office ended at start-up (status " + std::to_string(st) + ")");
        }
        if (std::chrono::steady_clock::now() >= deadline) throw std::runtime_error("no connection in time");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      desktop.set(remote->getServiceManager()->createInstanceWithContext("com.sun.star.frame.Desktop", remote),
                  UNO_QUERY_THROW);
      loader.set(desktop, UNO_QUERY_THROW);
      if (watchdog.disarm()) throw std::runtime_error("no connection in time");
    } catch (const std::exception& e) {
      start_failed(e.what());
    } catch (const uno::Exception& e) {
      start_failed(cp(e.Message));
    }
    connected = true;
    ++generation;
  }

  [[noreturn]] void start_failed(const std::string& why) {
    watchdog.disarm();
    remote.clear();
    desktop.clear();
    loader.clear();
    proc.kill();
    rt::raise(rt::kCannotCreateObject, "the office cannot be started or reached: " + why);
  }

  // The office is gone (or must go): end it and forget its workbooks.
  void lost() {
    proc.kill();
    forget_all();
  }

  void forget_all() {
    for (auto& d : docs) d->open = false;
    docs.clear();
    recent.clear();
    remote.clear();
    desktop.clear();
    loader.clear();
    connected = false;
  }

  void quit() {
    std::lock_guard lk(mu);
    if (connected && proc.running()) {
      watchdog.arm(proc.pid(), opt.call_timeout);
      try {
        for (auto& d : docs) {
          try {
            Reference<util::XCloseable>(d->doc, UNO_QUERY_THROW)->close(true);
          } catch (const uno::Exception&) {
          }
        }
        desktop->terminate();
      } catch (const uno::Exception&) {
        // The bridge goes down while terminate() replies.
      }
      watchdog.disarm();
      proc.wait_exit(std::chrono::seconds(10));
    }
    forget_all();
    proc.kill();
  }

  // ---- helpers used inside call() ----

  void check_open(const DocRecord& d) const {
    if (!d.open || d.generation != generation)
      rt::raise(rt::kAutomationError, "the workbook \"" + d.full_name + "\" is no longer open");
  }

  void activate(const std::shared_ptr<DocRecord>& d) {
    std::erase(recent, d);
    recent.push_back(d);
  }

  void remove(const std::shared_ptr<DocRecord>& d) {
    d->open = false;
    std::erase(docs, d);
    std::erase(recent, d);
  }

  std::string host(const std::string& path) const {
    std::string h = opt.host_path ? opt.host_path(path) : cp1252::to_utf8(path);
    return std::filesystem::absolute(h).lexically_normal().string();
  }

  static OUString url_of(const std::string& host_path) {
    OUString url;
    osl::FileBase::getFileURLFromSystemPath(rtl::OStringToOUString(host_path.c_str(), RTL_TEXTENCODING_UTF8), url);
    return url;
  }

  std::shared_ptr<DocRecord> find_file(const std::string& host_path) const {
    std::error_code ec;
    auto key = std::filesystem::weakly_canonical(host_path, ec);
    for (auto& d : docs) {
      if (d->host_path.empty()) continue;
      std::error_code ec2;
      if (std::filesystem::weakly_canonical(d->host_path, ec2) == key) return d;
    }
    return nullptr;
  }

  void apply_calculation(const DocRecord& d) {
    Reference<sheet::XCalculatable>(d.doc, UNO_QUERY_THROW)->enableAutomaticCalculation(calculation != kCalculationManual);
  }

  void before_save(const DocRecord& d) {
    if (calculate_before_save && calculation == kCalculationManual)
      Reference<sheet::XCalculatable>(d.doc, UNO_QUERY_THROW)->calculateAll();
  }

  std::shared_ptr<DocRecord> adopt(Reference<lang::XComponent> doc, std::string full_name, std::string host_path,
                                   std::string filter, std::shared_ptr<AppImpl> self) {
    auto d = std::make_shared<DocRecord>();
    d->app = self;
    d->generation = generation;
    d->doc = std::move(doc);
    d->full_name = std::move(full_name);
    d->host_path = std::move(host_path);
    d->filter = std::move(filter);
    apply_calculation(*d);
    docs.push_back(d);
    activate(d);
    return d;
  }
};

}  // namespace detail

namespace {

using detail::AppImpl;
using detail::DocRecord;
using detail::SheetRecord;

std::shared_ptr<AppImpl> app_of(const std::shared_ptr<DocRecord>& d) {
  auto a = d ? d->app.lock() : nullptr;
  if (!a) rt::raise(rt::kObjectNotSet, "the spreadsheet application is gone");
  return a;
}

// Runs f(app) on an open workbook under the time bound.
template <class F>
auto on_doc(const std::shared_ptr<DocRecord>& d, F&& f) {
  auto a = app_of(d);
  return a->call([&] {
    a->check_open(*d);
    return f(*a);
  });
}

template <class F>
auto on_sheet(const std::shared_ptr<SheetRecord>& s, F&& f) {
  return on_doc(s->doc, [&](AppImpl& a) { return f(a, s->sheet); });
}

Reference<table::XCell> cell_at(const Reference<sheet::XSpreadsheet>& s, int row, int column) {
  return s->getCellByPosition(column - 1, row - 1);
}

void check_position(int row, int column) {
  if (row < 1 || column < 1 || row > kSheetRows || column > kSheetColumns)
    rt::raise(kSpreadsheetError, "no cell at row " + std::to_string(row) + ", column " + std::to_string(column));
}

// A sweep of more comments than this waits for the save: the office spends
// longer on each comment the more the sheet holds (10,000 take half a
// minute, 150,000 hours), an .xlsx file takes them at the cost of their text.
constexpr size_t kDeferredNotes = 200;

using PendingNotes = std::map<std::pair<int, int>, std::string>;

int tab_of(const Reference<sheet::XSpreadsheet>& s) {
  return Reference<sheet::XCellRangeAddressable>(s, UNO_QUERY_THROW)->getRangeAddress().Sheet;
}

// The comments of the sheet still waiting for the save, or null.
PendingNotes* pending_of(DocRecord& d, const Reference<sheet::XSpreadsheet>& s) {
  if (d.pending_notes.empty()) return nullptr;
  auto it = d.pending_notes.find(tab_of(s));
  return it == d.pending_notes.end() ? nullptr : &it->second;
}

// Puts comments on cells that have none, through the office, in slices
// that each stay well inside a call's time bound (in a run of 150,000 one
// slice of 500 took over a minute).
void insert_notes(const std::shared_ptr<DocRecord>& doc, int tab, const std::vector<std::pair<table::CellAddress, OUString>>& notes) {
  constexpr size_t kSlice = 100;
  for (size_t from = 0; from < notes.size(); from += kSlice) {
    on_doc(doc, [&](AppImpl&) {
      Reference<container::XIndexAccess> sheets(
          Reference<sheet::XSpreadsheetDocument>(doc->doc, UNO_QUERY_THROW)->getSheets(), UNO_QUERY_THROW);
      Reference<sheet::XSheetAnnotationsSupplier> s(sheets->getByIndex(tab), UNO_QUERY_THROW);
      Reference<sheet::XSheetAnnotations> all = s->getAnnotations();
      for (size_t i = from; i < std::min(notes.size(), from + kSlice); ++i) all->insertNew(notes[i].first, notes[i].second);
    });
  }
}

// Hands the waiting comments to the office, for a save in a format that
// cannot take them otherwise.
void flush_pending(const std::shared_ptr<DocRecord>& doc) {
  while (!doc->pending_notes.empty()) {
    auto node = doc->pending_notes.extract(doc->pending_notes.begin());
    std::vector<std::pair<table::CellAddress, OUString>> notes;
    for (const auto& [at, text] : node.mapped())
      notes.push_back({table::CellAddress(sal_Int16(node.key()), at.second - 1, at.first - 1), ou(text)});
    insert_notes(doc, node.key(), notes);
  }
}

// Writes the waiting comments into the .xlsx file the office has just saved.
void write_pending(const DocRecord& doc) {
  std::vector<xlsx::SheetNotes> sheets;
  for (const auto& [tab, notes] : doc.pending_notes) {
    sheets.push_back({tab, {}});
    for (const auto& [at, text] : notes) sheets.back().notes.push_back({at.first, at.second, cp1252::to_utf8(text)});
  }
  xlsx::add_notes(doc.host_path, sheets);
}

bool saves_xlsx(const std::string& filter) { return filter == "Calc MS Excel 2007 XML"; }

CellValue from_any(const Any& a) {
  double n = 0;
  if (a >>= n) return CellValue(n);
  OUString s;
  if ((a >>= s) && !s.isEmpty()) return CellValue(cp(s));
  return CellValue();
}

Any to_any(const CellValue& v) {
  switch (v.kind) {
    case CellValue::Kind::Number: return Any(v.number);
    case CellValue::Kind::Text: return Any(ou(v.text));
    case CellValue::Kind::Empty: break;
  }
  return Any(OUString());
}

std::string annotation_text(const Reference<table::XCell>& cell) {
  Reference<sheet::XSheetAnnotation> note =
      Reference<sheet::XSheetAnnotationAnchor>(cell, UNO_QUERY_THROW)->getAnnotation();
  return cp(Reference<css_text::XTextRange>(note, UNO_QUERY_THROW)->getString());
}

void clear_annotation(const Reference<table::XCell>& cell) {
  Reference<sheet::XSheetOperation>(cell, UNO_QUERY_THROW)->clearContents(sheet::CellFlags::ANNOTATION);
}

// Splits a copied range's text: TAB between cells, a line end after each
// row. The office's copy puts a blank for a TAB or line end inside a cell
// and quotes nothing, so every TAB and line end is a separator.
std::optional<std::vector<std::vector<std::string>>> split_copy(const std::string& text, int rows, int columns) {
  std::vector<std::vector<std::string>> out;
  std::vector<std::string> row;
  std::string cell;
  size_t i = 0, n = text.size();
  while (i < n) {
    char c = text[i++];
    if (c == '\t') {
      row.push_back(std::move(cell));
      cell.clear();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i < n && text[i] == '\n') ++i;
      row.push_back(std::move(cell));
      cell.clear();
      out.push_back(std::move(row));
      row.clear();
    } else {
      cell += c;
    }
  }
  if (!cell.empty() || !row.empty()) {
    row.push_back(std::move(cell));
    out.push_back(std::move(row));
  }
  if (static_cast<int>(out.size()) != rows) return std::nullopt;
  for (auto& r : out) {
    if (static_cast<int>(r.size()) > columns) return std::nullopt;
    r.resize(columns);
  }
  return out;
}

// The displayed texts of a range, taken as the view would copy them: one
// exchange with the office instead of one per cell. The view's sheet and
// selection are put back afterwards.
std::optional<std::vector<std::vector<std::string>>> copied_texts(const DocRecord& d,
                                                                  const Reference<table::XCellRange>& range,
                                                                  int rows, int columns) {
  Reference<frame::XController> ctrl = Reference<frame::XModel>(d.doc, UNO_QUERY_THROW)->getCurrentController();
  Reference<sheet::XSpreadsheetView> view(ctrl, uno::UNO_QUERY);
  Reference<com::sun::star::view::XSelectionSupplier> sel(ctrl, uno::UNO_QUERY);
  Reference<datatransfer::XTransferableSupplier> supplier(ctrl, uno::UNO_QUERY);
  if (!view.is() || !sel.is() || !supplier.is()) return std::nullopt;
  Reference<sheet::XSpreadsheet> shown = view->getActiveSheet();
  Any old_selection = sel->getSelection();
  sel->select(Any(range));
  Reference<datatransfer::XTransferable> t = supplier->getTransferable();
  view->setActiveSheet(shown);
  sel->select(old_selection);
  if (!t.is()) return std::nullopt;
  datatransfer::DataFlavor flavor("text/plain;charset=utf-16", "Unicode-Text", cppu::UnoType<OUString>::get());
  OUString text;
  if (!(t->getTransferData(flavor) >>= text)) return std::nullopt;
  return split_copy(cp(text), rows, columns);
}

}  // namespace

// ---- CellValue, UsedRangeTexts -------------------------------------------

std::string CellValue::as_text() const {
  if (kind == Kind::Text) return text;
  if (kind == Kind::Empty) return {};
  if (number == 0) return "0";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::general, 15);
  std::string s(buf, ec == std::errc() ? end : buf);
  for (char& c : s) {
    if (c == 'e') c = 'E';
  }
  return s;
}

std::string UsedRangeTexts::tab_text() const {
  std::string out;
  for (const auto& r : texts) {
    for (size_t c = 0; c < r.size(); ++c) {
      if (c) out += '\t';
      out += r[c];
    }
    out += "\r\n";
  }
  return out;
}

// ---- Comment, Cell --------------------------------------------------------

std::string Comment::Text() const {
  return on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    if (PendingNotes* p = pending_of(*sheet_->doc, s); p && p->count({row_, column_})) return p->at({row_, column_});
    return annotation_text(cell_at(s, row_, column_));
  });
}

void Comment::Delete() {
  on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    if (PendingNotes* p = pending_of(*sheet_->doc, s)) p->erase({row_, column_});
    clear_annotation(cell_at(s, row_, column_));
  });
}

CellValue Cell::Value() const {
  return on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    Reference<table::XCellRange> one = s->getCellRangeByPosition(column_ - 1, row_ - 1, column_ - 1, row_ - 1);
    auto data = Reference<sheet::XCellRangeData>(one, UNO_QUERY_THROW)->getDataArray();
    return from_any(data[0][0]);
  });
}

void Cell::SetValue(const CellValue& value) {
  on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    Reference<table::XCell> cell = cell_at(s, row_, column_);
    if (value.kind == CellValue::Kind::Number) {
      cell->setValue(value.number);
    } else if (value.kind == CellValue::Kind::Empty || value.text.empty()) {
      cell->setFormula(OUString());
    } else if (auto n = read_number(value.text)) {
      cell->setValue(*n);
    } else if (value.text.front() == '=') {
      cell->setFormula(ou(value.text));
    } else {
      Reference<css_text::XTextRange>(cell, UNO_QUERY_THROW)->setString(ou(value.text));
    }
  });
}

std::string Cell::Text() const {
  return on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    return cp(Reference<css_text::XTextRange>(cell_at(s, row_, column_), UNO_QUERY_THROW)->getString());
  });
}

std::string Cell::Formula() const {
  return on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    return cp(cell_at(s, row_, column_)->getFormula());
  });
}

void Cell::SetFormula(const std::string& formula) {
  on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    cell_at(s, row_, column_)->setFormula(ou(formula));
  });
}

void Cell::ClearComments() {
  on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    if (PendingNotes* p = pending_of(*sheet_->doc, s)) p->erase({row_, column_});
    clear_annotation(cell_at(s, row_, column_));
  });
}

Comment Cell::AddComment(const std::string& text) {
  on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    Reference<table::XCell> cell = cell_at(s, row_, column_);
    PendingNotes* p = pending_of(*sheet_->doc, s);
    if (!annotation_text(cell).empty() || (p && p->count({row_, column_})))
      rt::raise(kSpreadsheetError, "the cell already has a comment");
    table::CellAddress at = Reference<sheet::XCellAddressable>(cell, UNO_QUERY_THROW)->getCellAddress();
    Reference<sheet::XSheetAnnotationsSupplier>(s, UNO_QUERY_THROW)->getAnnotations()->insertNew(at, ou(text));
  });
  return platform::Comment(sheet_, row_, column_);
}

std::optional<Comment> Cell::Comment() const {
  bool has = on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    if (PendingNotes* p = pending_of(*sheet_->doc, s); p && p->count({row_, column_})) return true;
    return !annotation_text(cell_at(s, row_, column_)).empty();
  });
  if (!has) return std::nullopt;
  return platform::Comment(sheet_, row_, column_);
}

int Cell::InteriorColorIndex() const {
  return on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    Reference<beans::XPropertySet> p(cell_at(s, row_, column_), UNO_QUERY_THROW);
    sal_Int32 rgb = -1;
    p->getPropertyValue("CellBackColor") >>= rgb;
    if (rgb < 0) return kColorIndexNone;
    // The nearest colour of the palette, as the index of a colour that is
    // not in it.
    int best = 1;
    long best_distance = -1;
    for (int i = 0; i < 56; ++i) {
      long dr = ((rgb >> 16) & 0xFF) - ((kPalette[i] >> 16) & 0xFF);
      long dg = ((rgb >> 8) & 0xFF) - ((kPalette[i] >> 8) & 0xFF);
      long db = (rgb & 0xFF) - (kPalette[i] & 0xFF);
      long distance = dr * dr + dg * dg + db * db;
      if (best_distance < 0 || distance < best_distance) {
        best = i + 1;
        best_distance = distance;
      }
    }
    return best;
  });
}

void Cell::SetInteriorColorIndex(int index) {
  if (index != kColorIndexNone && index != 0 && (index < 1 || index > 56))
    rt::raise(kSpreadsheetError, "no colour index " + std::to_string(index));
  on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    Reference<beans::XPropertySet> p(cell_at(s, row_, column_), UNO_QUERY_THROW);
    bool none = index == kColorIndexNone || index == 0;
    p->setPropertyValue("CellBackColor", Any(none ? sal_Int32(-1) : kPalette[index - 1]));
    p->setPropertyValue("IsCellBackgroundTransparent", Any(none));
  });
}

// ---- Worksheet, Worksheets --------------------------------------------------

std::string Worksheet::Name() const {
  return on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    return cp(Reference<container::XNamed>(s, UNO_QUERY_THROW)->getName());
  });
}

int Worksheet::Index() const {
  return on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    return Reference<sheet::XCellRangeAddressable>(s, UNO_QUERY_THROW)->getRangeAddress().Sheet + 1;
  });
}

void Worksheet::Activate() {
  on_sheet(sheet_, [&](AppImpl& a, const Reference<sheet::XSpreadsheet>& s) {
    Reference<frame::XController> ctrl =
        Reference<frame::XModel>(sheet_->doc->doc, UNO_QUERY_THROW)->getCurrentController();
    Reference<sheet::XSpreadsheetView> view(ctrl, uno::UNO_QUERY);
    if (view.is()) view->setActiveSheet(s);
    a.activate(sheet_->doc);
  });
}

Cell Worksheet::Cells(int row, int column) const {
  check_position(row, column);
  return Cell(sheet_, row, column);
}

namespace {

// The texts of a block of cells: one copy of the block, or cell by cell
// where the workbook has no view to copy from.
std::vector<std::vector<std::string>> block_texts(const DocRecord& d, const Reference<table::XCellRange>& range,
                                                  int rows, int columns) {
  if (auto texts = copied_texts(d, range, rows, columns)) {
    // The copy shows a TAB or a line break inside a text as a blank: such
    // texts are taken as the cells hold them, from one more call.
    const auto data = Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->getDataArray();
    for (int i = 0; i < rows && i < data.getLength(); ++i)
      for (int j = 0; j < columns && j < data[i].getLength(); ++j) {
        OUString held;
        if ((data[i][j] >>= held) && (held.indexOf('\t') >= 0 || held.indexOf('\r') >= 0 || held.indexOf('\n') >= 0))
          (*texts)[size_t(i)][size_t(j)] = cp(held);
      }
    return std::move(*texts);
  }
  std::vector<std::vector<std::string>> out(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(columns)));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j)
      out[size_t(i)][size_t(j)] =
          cp(Reference<css_text::XTextRange>(range->getCellByPosition(j, i), UNO_QUERY_THROW)->getString());
  return out;
}

// The cells of `range` whose text is longer than kLongestCellText, as
// (row, column) inside the range from 0, found by the office's own search
// so that no such text crosses whole.
std::set<std::pair<int, int>> overlong_cells(const Reference<table::XCellRange>& range,
                                             const table::CellRangeAddress& at) {
  std::set<std::pair<int, int>> out;
  Reference<util::XSearchable> search(range, uno::UNO_QUERY);
  if (!search.is()) return out;
  Reference<util::XSearchDescriptor> d = search->createSearchDescriptor();
  // Anchored, so that a shorter text is given up at once rather than tried
  // from every one of its characters.
  d->setSearchString("^[\\s\\S]{" + OUString::number(kLongestCellText + 1) + "}");
  Reference<beans::XPropertySet>(d, UNO_QUERY_THROW)->setPropertyValue("SearchRegularExpression", Any(true));
  Reference<container::XIndexAccess> found = search->findAll(d);
  for (sal_Int32 k = 0; found.is() && k < found->getCount(); ++k) {
    Reference<sheet::XCellRangeAddressable> one(found->getByIndex(k), uno::UNO_QUERY);
    if (!one.is()) continue;
    const table::CellRangeAddress f = one->getRangeAddress();
    for (sal_Int32 r = f.StartRow; r <= f.EndRow; ++r)
      for (sal_Int32 c = f.StartColumn; c <= f.EndColumn; ++c)
        out.insert({int(r - at.StartRow), int(c - at.StartColumn)});
  }
  return out;
}

// The first kLongestCellText characters of a cell, cut by the office.
std::string cut_cell_text(AppImpl& a, const Reference<table::XCellRange>& cell) {
  Reference<sheet::XFunctionAccess> f(
      a.remote->getServiceManager()->createInstanceWithContext("com.sun.star.sheet.FunctionAccess", a.remote),
      UNO_QUERY_THROW);
  const Any args[2] = {Any(cell), Any(double(kLongestCellText))};
  OUString text;
  // A range for an argument makes the result an array, of one cell here.
  const Any got = f->callFunction("LEFT", uno::Sequence<Any>(args, 2));
  uno::Sequence<uno::Sequence<Any>> one;
  if (!(got >>= one) || one.getLength() == 0 || one[0].getLength() == 0 || !(one[0][0] >>= text)) got >>= text;
  return cp(text.copy(0, std::min<sal_Int32>(text.getLength(), kLongestCellText)));
}

}  // namespace

UsedRangeTexts Worksheet::UsedRange() const {
  return on_sheet(sheet_, [&](AppImpl& app, const Reference<sheet::XSpreadsheet>& s) {
    Reference<sheet::XSheetCellCursor> cursor = s->createCursor();
    Reference<sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
    used->gotoStartOfUsedArea(false);
    used->gotoEndOfUsedArea(true);
    table::CellRangeAddress a = Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
    UsedRangeTexts r;
    r.row = a.StartRow + 1;
    r.column = a.StartColumn + 1;
    r.rows = a.EndRow - a.StartRow + 1;
    r.columns = a.EndColumn - a.StartColumn + 1;
    Reference<table::XCellRange> range = s->getCellRangeByPosition(a.StartColumn, a.StartRow, a.EndColumn, a.EndRow);
    const std::set<std::pair<int, int>> overlong = overlong_cells(range, a);
    if (overlong.empty()) {
      r.texts = block_texts(*sheet_->doc, range, r.rows, r.columns);
      return r;
    }
    // Rows without an overlong cell cross in blocks; a row with one crosses
    // in the pieces around it, and the cell itself cut.
    r.texts.assign(size_t(r.rows), std::vector<std::string>(size_t(r.columns)));
    auto put = [&](int row, int column, int rows, int columns) {
      if (rows <= 0 || columns <= 0) return;
      Reference<table::XCellRange> part = range->getCellRangeByPosition(column, row, column + columns - 1, row + rows - 1);
      auto texts = block_texts(*sheet_->doc, part, rows, columns);
      for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) r.texts[size_t(row + i)][size_t(column + j)] = std::move(texts[size_t(i)][size_t(j)]);
    };
    for (int i = 0; i < r.rows;) {
      auto next = overlong.lower_bound({i, 0});
      const int next_row = next == overlong.end() ? r.rows : next->first;
      if (next_row > i) {
        put(i, 0, next_row - i, r.columns);
        i = next_row;
        continue;
      }
      int from = 0;
      for (; next != overlong.end() && next->first == i; ++next) {
        put(i, from, 1, next->second - from);
        r.texts[size_t(i)][size_t(next->second)] = cut_cell_text(app, range->getCellRangeByPosition(next->second, i, next->second, i));
        if (r.cut_cells++ == 0) {
          r.first_cut_row = r.row + i;
          r.first_cut_column = r.column + next->second;
        }
        from = next->second + 1;
      }
      put(i, from, 1, r.columns - from);
      ++i;
    }
    return r;
  });
}

void Worksheet::SaveAs(const std::string& path) { Parent().SaveAs(path); }

Workbook Worksheet::Parent() const { return Workbook(sheet_->doc); }

CellGrid Worksheet::Values(int row, int column, int rows, int columns) const {
  if (rows <= 0 || columns <= 0) return {};
  check_position(row, column);
  check_position(row + rows - 1, column + columns - 1);
  return on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    Reference<table::XCellRange> range =
        s->getCellRangeByPosition(column - 1, row - 1, column + columns - 2, row + rows - 2);
    auto data = Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->getDataArray();
    CellGrid out(rows, std::vector<CellValue>(columns));
    for (int i = 0; i < rows && i < data.getLength(); ++i) {
      for (int j = 0; j < columns && j < data[i].getLength(); ++j) out[i][j] = from_any(data[i][j]);
    }
    return out;
  });
}

void Worksheet::SetValues(int row, int column, const CellGrid& values) {
  int rows = static_cast<int>(values.size());
  int columns = 0;
  for (const auto& r : values) columns = std::max(columns, static_cast<int>(r.size()));
  if (rows == 0 || columns == 0) return;
  check_position(row, column);
  check_position(row + rows - 1, column + columns - 1);
  uno::Sequence<uno::Sequence<Any>> data(rows);
  auto* out = data.getArray();
  for (int i = 0; i < rows; ++i) {
    out[i].realloc(columns);
    Any* cells = out[i].getArray();
    for (int j = 0; j < columns; ++j) {
      if (j >= static_cast<int>(values[i].size())) {
        cells[j] = Any(OUString());
        continue;
      }
      // A text that reads as a number is entered as that number, as the
      // office does with a typed one, so that formulas over it compute.
      const CellValue& v = values[i][j];
      const std::optional<double> n = v.kind == CellValue::Kind::Text ? read_number(v.text) : std::nullopt;
      cells[j] = n ? Any(*n) : to_any(v);
    }
  }
  on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    Reference<table::XCellRange> range =
        s->getCellRangeByPosition(column - 1, row - 1, column + columns - 2, row + rows - 2);
    Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
    if (PendingNotes* p = pending_of(*sheet_->doc, s)) {
      for (auto it = p->lower_bound({row, column}); it != p->end() && it->first.first < row + rows;) {
        const bool inside = it->first.second >= column && it->first.second < column + columns;
        it = inside ? p->erase(it) : std::next(it);
      }
    }
  });
}

std::vector<Worksheet::CellComment> Worksheet::Comments() const {
  return on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    std::vector<CellComment> out;
    Reference<container::XIndexAccess> all(
        Reference<sheet::XSheetAnnotationsSupplier>(s, UNO_QUERY_THROW)->getAnnotations(), UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < all->getCount(); ++i) {
      Reference<sheet::XSheetAnnotation> note(all->getByIndex(i), UNO_QUERY_THROW);
      const table::CellAddress a = note->getPosition();
      out.push_back({a.Row + 1, a.Column + 1, cp(Reference<css_text::XTextRange>(note, UNO_QUERY_THROW)->getString())});
    }
    if (PendingNotes* p = pending_of(*sheet_->doc, s))
      for (const auto& [at, text] : *p) out.push_back({at.first, at.second, text});
    return out;
  });
}

void Worksheet::SetComments(const std::vector<CellComment>& comments) {
  if (comments.empty()) return;
  std::set<std::pair<int, int>> cells;  // (row, column) from 0
  for (const CellComment& c : comments) {
    check_position(c.row, c.column);
    cells.insert({c.row - 1, c.column - 1});
  }
  // The old comments of the cells go first, found among the sheet's own
  // (a template holds few), from the last so the indexes stay.
  on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    Reference<sheet::XSheetAnnotations> notes =
        Reference<sheet::XSheetAnnotationsSupplier>(s, UNO_QUERY_THROW)->getAnnotations();
    Reference<container::XIndexAccess> all(notes, UNO_QUERY_THROW);
    for (sal_Int32 i = all->getCount() - 1; i >= 0; --i) {
      const table::CellAddress a = Reference<sheet::XSheetAnnotation>(all->getByIndex(i), UNO_QUERY_THROW)->getPosition();
      if (cells.count({a.Row, a.Column})) notes->removeByIndex(i);
    }
  });
  // Then the new ones: a long list waits for the save, a short one goes to
  // the office at once (unless others wait already, so the order holds).
  int tab = 0;
  std::vector<std::pair<table::CellAddress, OUString>> notes;
  on_sheet(sheet_, [&](AppImpl&, const Reference<sheet::XSpreadsheet>& s) {
    DocRecord& d = *sheet_->doc;
    tab = tab_of(s);
    PendingNotes* waiting = pending_of(d, s);
    if (waiting)
      for (const CellComment& c : comments) waiting->erase({c.row, c.column});
    if (!waiting && comments.size() > kDeferredNotes) waiting = &d.pending_notes[tab];
    for (const CellComment& c : comments) {
      if (c.text.empty()) continue;
      if (waiting)
        (*waiting)[{c.row, c.column}] = c.text;
      else
        notes.push_back({table::CellAddress(sal_Int16(tab), c.column - 1, c.row - 1), ou(c.text)});
    }
  });
  insert_notes(sheet_->doc, tab, notes);
}

namespace {
Reference<container::XIndexAccess> sheets_of(const DocRecord& d) {
  return Reference<container::XIndexAccess>(
      Reference<sheet::XSpreadsheetDocument>(d.doc, UNO_QUERY_THROW)->getSheets(), UNO_QUERY_THROW);
}
}  // namespace

int Worksheets::Count() const {
  return on_doc(doc_, [&](AppImpl&) { return static_cast<int>(sheets_of(*doc_)->getCount()); });
}

Worksheet Worksheets::Item(int index) const {
  return on_doc(doc_, [&](AppImpl&) {
    auto all = sheets_of(*doc_);
    if (index < 1 || index > all->getCount()) rt::raise(rt::kSubscriptOutOfRange, "no worksheet " + std::to_string(index));
    auto rec = std::make_shared<SheetRecord>();
    rec->doc = doc_;
    rec->sheet.set(all->getByIndex(index - 1), UNO_QUERY_THROW);
    return Worksheet(rec);
  });
}

Worksheet Worksheets::Item(const std::string& name) const {
  return on_doc(doc_, [&](AppImpl&) {
    Reference<sheet::XSpreadsheets> all = Reference<sheet::XSpreadsheetDocument>(doc_->doc, UNO_QUERY_THROW)->getSheets();
    for (const OUString& n : all->getElementNames()) {
      if (rt::upper(cp(n)) == rt::upper(name)) {
        auto rec = std::make_shared<SheetRecord>();
        rec->doc = doc_;
        rec->sheet.set(all->getByName(n), UNO_QUERY_THROW);
        return Worksheet(rec);
      }
    }
    rt::raise(rt::kSubscriptOutOfRange, "no worksheet \"" + name + "\"");
  });
}

// ---- Workbook, Workbooks ----------------------------------------------------

std::string Workbook::FullName() const {
  return on_doc(doc_, [&](AppImpl&) { return doc_->full_name; });
}

std::string Workbook::Name() const {
  std::string full = FullName();
  size_t cut = full.find_last_of("\\/");
  return cut == std::string::npos ? full : full.substr(cut + 1);
}

Worksheets Workbook::Worksheets() const {
  on_doc(doc_, [](AppImpl&) {});
  return platform::Worksheets(doc_);
}

void Workbook::SaveAs(const std::string& path) {
  if (!doc_->pending_notes.empty()) {
    const std::string filter = on_doc(doc_, [&](AppImpl& a) {
      const char* f = filter_for_extension(a.host(path));
      return std::string(f ? f : (doc_->filter.empty() ? "Calc MS Excel 2007 XML" : doc_->filter));
    });
    if (!saves_xlsx(filter)) flush_pending(doc_);
  }
  on_doc(doc_, [&](AppImpl& a) {
    std::string host = a.host(path);
    if (auto other = a.find_file(host); other && other != doc_)
      rt::raise(kSpreadsheetError, "cannot save as \"" + path + "\": a workbook of that name is open");
    // The office would make missing folders; the file system's answer is
    // that the path does not exist.
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::path(host).parent_path(), ec))
      rt::raise(kSpreadsheetError, "cannot save \"" + path + "\": its folder does not exist");
    const char* f = filter_for_extension(host);
    std::string filter = f ? f : (doc_->filter.empty() ? "Calc MS Excel 2007 XML" : doc_->filter);
    a.before_save(*doc_);
    // A save the disk cannot take leaves the office's lock file of the new
    // name behind, empty, as though the workbook were open: it goes with
    // the failure.
    const std::filesystem::path lock =
        std::filesystem::path(host).parent_path() / (".~lock." + std::filesystem::path(host).filename().string() + "#");
    const bool locked_before = std::filesystem::exists(lock, ec);
    try {
      failing_as("cannot save \"" + path + "\"", [&] {
        Reference<frame::XStorable>(doc_->doc, UNO_QUERY_THROW)
            ->storeAsURL(AppImpl::url_of(host), props({prop("FilterName", Any(ou(filter))), prop("Overwrite", Any(true))}));
      });
    } catch (...) {
      if (!locked_before) std::filesystem::remove(lock, ec);
      throw;
    }
    doc_->full_name = path;
    doc_->host_path = host;
    doc_->filter = filter;
  });
  // The office keeps the workbook without them, so every later save of it
  // writes them again.
  if (!doc_->pending_notes.empty()) write_pending(*doc_);
}

void Workbook::Close(bool save_changes) {
  if (save_changes && !doc_->pending_notes.empty() && !saves_xlsx(doc_->filter)) flush_pending(doc_);
  bool write_notes = false;
  on_doc(doc_, [&](AppImpl& a) {
    if (save_changes) {
      if (doc_->host_path.empty())
        rt::raise(kSpreadsheetError, "cannot save \"" + doc_->full_name + "\": it has no file yet");
      a.before_save(*doc_);
      failing_as("cannot save \"" + doc_->full_name + "\"",
                 [&] { Reference<frame::XStorable>(doc_->doc, UNO_QUERY_THROW)->store(); });
      write_notes = !doc_->pending_notes.empty();
    }
    try {
      Reference<util::XCloseable>(doc_->doc, UNO_QUERY_THROW)->close(true);
    } catch (const util::CloseVetoException&) {
      doc_->doc->dispose();
    }
    a.remove(doc_);
  });
  if (write_notes) write_pending(*doc_);
}

void Workbook::Activate() {
  on_doc(doc_, [&](AppImpl& a) { a.activate(doc_); });
}

int Workbooks::Count() const {
  return app_->call([&] { return static_cast<int>(app_->docs.size()); });
}

Workbook Workbooks::Item(int index) const {
  return app_->call([&] {
    if (index < 1 || index > static_cast<int>(app_->docs.size()))
      rt::raise(rt::kSubscriptOutOfRange, "no workbook " + std::to_string(index));
    return Workbook(app_->docs[index - 1]);
  });
}

Workbook Workbooks::Add() {
  return app_->call([&] {
    Reference<lang::XComponent> doc = app_->loader->loadComponentFromURL(
        "private:factory/scalc", "_blank", 0, props({prop("Hidden", Any(true))}));
    if (!doc.is()) rt::raise(kSpreadsheetError, "the office made no new workbook");
    return Workbook(app_->adopt(doc, "Book" + std::to_string(app_->next_book++), "", "", app_));
  });
}

Workbook Workbooks::Open(const std::string& path) {
  return app_->call([&] {
    std::string host = app_->host(path);
    if (auto d = app_->find_file(host)) {
      app_->activate(d);
      return Workbook(d);
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(host, ec)) rt::raise(kSpreadsheetError, "\"" + path + "\" could not be found");
    // The office would open an empty file as a new workbook of one empty
    // sheet, which a save then fills in the file's place.
    if (std::filesystem::file_size(host, ec) == 0 && !ec)
      rt::raise(kSpreadsheetError, "cannot open \"" + path + "\": the file is empty and holds no sheet");
    auto load = [&] {
      return failing_as("cannot open \"" + path + "\"", [&] {
        return app_->loader->loadComponentFromURL(
            AppImpl::url_of(host), "_blank", 0,
            props({prop("Hidden", Any(true)), prop("MacroExecutionMode", Any(sal_Int16(0))),
                   prop("UpdateDocMode", Any(sal_Int16(0)))}));
      });
    };
    Reference<lang::XComponent> doc;
    try {
      doc = load();
    } catch (const rt::Error&) {
    }
    // The office refuses a workbook whose folder cannot take its lock file
    // (a full disk), though opening only reads: once more without one.
    if (!doc.is()) {
      app_->use_lock_files(false);
      struct Again {
        AppImpl& a;
        ~Again() { a.use_lock_files(true); }
      } again{*app_};
      doc = load();
    }
    if (!doc.is()) rt::raise(kSpreadsheetError, "cannot open \"" + path + "\": not a readable workbook");
    Reference<sheet::XSpreadsheetDocument> book(doc, uno::UNO_QUERY);
    Reference<frame::XModel> model(doc, uno::UNO_QUERY);
    std::string filter;
    if (model.is()) {
      for (const auto& p : model->getArgs()) {
        OUString v;
        if (p.Name == "FilterName" && (p.Value >>= v)) filter = cp(v);
      }
    }
    // A damaged file is taken by the office for plain text; it is no workbook.
    if (!book.is() || filter.starts_with("Text")) {
      try {
        Reference<util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
      } catch (const util::CloseVetoException&) {
      }
      rt::raise(kSpreadsheetError, "cannot open \"" + path + "\": the file is not a workbook or is damaged");
    }
    auto d = app_->adopt(doc, path, host, filter, app_);
    // A workbook written without its formulas' results (by a script, not a
    // spreadsheet) shows them computed, as the spreadsheet shows it when it
    // opens it; under manual calculation they wait for the user's.
    if (app_->calculation != kCalculationManual) Reference<sheet::XCalculatable>(doc, UNO_QUERY_THROW)->calculateAll();
    return Workbook(d);
  });
}

// ---- SpreadsheetApp ---------------------------------------------------------

SpreadsheetApp::SpreadsheetApp() : SpreadsheetApp(Options{}) {}

SpreadsheetApp::SpreadsheetApp(Options options) : impl_(std::make_shared<AppImpl>(std::move(options))) {
  impl_->call([] {});
}

SpreadsheetApp::~SpreadsheetApp() {
  try {
    impl_->quit();
  } catch (...) {
    // Nothing may escape a destructor; the office is killed in any case.
  }
}

Workbooks SpreadsheetApp::Workbooks() {
  impl_->call([] {});
  return platform::Workbooks(impl_);
}

Workbook SpreadsheetApp::ActiveWorkbook() {
  return impl_->call([&] {
    if (impl_->recent.empty()) rt::raise(rt::kObjectNotSet, "no workbook is open");
    return Workbook(impl_->recent.back());
  });
}

bool SpreadsheetApp::DisplayAlerts() const { return impl_->display_alerts; }
void SpreadsheetApp::SetDisplayAlerts(bool on) { impl_->display_alerts = on; }
bool SpreadsheetApp::Interactive() const { return impl_->interactive; }
void SpreadsheetApp::SetInteractive(bool on) { impl_->interactive = on; }
bool SpreadsheetApp::Visible() const { return impl_->visible; }
void SpreadsheetApp::SetVisible(bool on) { impl_->visible = on; }
int SpreadsheetApp::Calculation() const { return impl_->calculation; }

void SpreadsheetApp::SetCalculation(int mode) {
  if (mode != kCalculationManual && mode != kCalculationAutomatic && mode != 2)
    rt::raise(kSpreadsheetError, "no calculation mode " + std::to_string(mode));
  impl_->call([&] {
    impl_->calculation = mode == kCalculationManual ? kCalculationManual : kCalculationAutomatic;
    for (auto& d : impl_->docs) impl_->apply_calculation(*d);
  });
}

bool SpreadsheetApp::CalculateBeforeSave() const { return impl_->calculate_before_save; }
void SpreadsheetApp::SetCalculateBeforeSave(bool on) { impl_->calculate_before_save = on; }

void SpreadsheetApp::Quit() { impl_->quit(); }

int SpreadsheetApp::OfficeProcessId() const {
  std::lock_guard lk(impl_->mu);
  return impl_->proc.running() ? impl_->proc.pid() : -1;
}

}  // namespace platform
