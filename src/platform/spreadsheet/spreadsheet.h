#pragma once
// The spreadsheet application that the template, grid and exchange code
// drives by automation: one application object with its workbooks,
// worksheets, cells, comments and used range. It runs a headless office of
// its own (LibreOffice Calc over UNO), started by the constructor.
//
// Texts and paths are std::string holding code page 1252 bytes, as
// everywhere in the program. Rows, columns and indexes count from 1.
// Use it from one thread, the one that created it: the office is ended
// with that thread, and in every case when the program ends.
//
// Failures are rt::Error:
//   429  the office cannot be started or reached;
//   440  the office stopped answering within the time bound, or died during
//        the call, or the object belongs to an office that has since ended;
//        the next call starts a new office;
//   1004 the office refused the call (a workbook that cannot be opened or
//        saved, a bad value): detail() holds the office's message;
//   9    a workbook or worksheet index or name that does not exist;
//   91   no active workbook, or the application object is gone.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/errors.h"

namespace platform {

// The application's own error number for a refused call.
inline constexpr int kSpreadsheetError = rt::kApplicationError;
// Values of Calculation.
inline constexpr int kCalculationAutomatic = -4105;
inline constexpr int kCalculationManual = -4135;
// Interior colour index of a cell without a fill.
inline constexpr int kColorIndexNone = -4142;
// The rows and columns a worksheet has.
inline constexpr int kSheetRows = 1048576, kSheetColumns = 16384;

namespace detail {
struct AppImpl;
struct DocRecord;
struct SheetRecord;
}  // namespace detail

// The value of a cell: empty, a number, or a text.
struct CellValue {
  enum class Kind { Empty, Number, Text };
  Kind kind = Kind::Empty;
  double number = 0.0;
  std::string text;

  CellValue() = default;
  CellValue(double n) : kind(Kind::Number), number(n) {}  // NOLINT: implicit on purpose
  CellValue(int n) : kind(Kind::Number), number(n) {}     // NOLINT
  CellValue(std::string t) : kind(Kind::Text), text(std::move(t)) {}  // NOLINT
  CellValue(const char* t) : kind(Kind::Text), text(t) {}            // NOLINT

  bool empty() const { return kind == Kind::Empty; }
  // The value as a text: numbers in their shortest form with up to 15
  // significant digits and "." as the decimal separator.
  std::string as_text() const;
  bool operator==(const CellValue&) const = default;
};

using CellGrid = std::vector<std::vector<CellValue>>;

// The most characters a cell's text holds in the workbook formats the
// program reads and writes; a longer one is cut where it crosses.
inline constexpr int kLongestCellText = 32767;

// The used range of a worksheet with the displayed text of every cell.
struct UsedRangeTexts {
  int row = 1;      // first row
  int column = 1;   // first column
  int rows = 0;
  int columns = 0;
  std::vector<std::vector<std::string>> texts;  // rows x columns
  // Cells holding more than kLongestCellText characters: they cross cut to
  // that many, and are counted here. The first such cell, 1-based on the
  // sheet (0 when none).
  int cut_cells = 0;
  int first_cut_row = 0, first_cut_column = 0;

  // The texts as a copy of the range would give them: TAB between cells,
  // CR LF after each row.
  std::string tab_text() const;
};

class Workbook;
class Worksheet;

class Comment {
 public:
  std::string Text() const;
  void Delete();

 private:
  friend class Cell;
  Comment(std::shared_ptr<detail::SheetRecord> sheet, int row, int column)
      : sheet_(std::move(sheet)), row_(row), column_(column) {}
  std::shared_ptr<detail::SheetRecord> sheet_;
  int row_, column_;
};

// One cell of a worksheet, as Cells(row, column) gives it.
class Cell {
 public:
  int Row() const { return row_; }
  int Column() const { return column_; }

  CellValue Value() const;
  // A number is stored as a number. A text is taken as typed: a text that
  // reads as a number (with "." as decimal separator) becomes that number,
  // a text starting with "=" a formula, an empty text empties the cell, any
  // other text is stored as text.
  void SetValue(const CellValue& value);
  // The text as displayed, formatted by the cell's number format.
  std::string Text() const;
  std::string Formula() const;
  void SetFormula(const std::string& formula);

  void ClearComments();
  // Fails with 1004 when the cell already has a comment.
  platform::Comment AddComment(const std::string& text);
  std::optional<platform::Comment> Comment() const;

  // Interior.ColorIndex: an index of the standard 56-colour palette, or
  // kColorIndexNone.
  int InteriorColorIndex() const;
  void SetInteriorColorIndex(int index);

 private:
  friend class Worksheet;
  Cell(std::shared_ptr<detail::SheetRecord> sheet, int row, int column)
      : sheet_(std::move(sheet)), row_(row), column_(column) {}
  std::shared_ptr<detail::SheetRecord> sheet_;
  int row_, column_;
};

class Worksheet {
 public:
  std::string Name() const;
  int Index() const;  // position in its workbook, from 1
  // Makes this the shown sheet and its workbook the active workbook.
  void Activate();
  Cell Cells(int row, int column) const;
  // The used range and the displayed texts of all its cells, in one call.
  UsedRangeTexts UsedRange() const;
  // Saves the sheet's workbook (as Workbook::SaveAs).
  void SaveAs(const std::string& path);
  Workbook Parent() const;

  // Block access, one office call for the whole block. Values writes rows
  // of values starting at (row, column); shorter rows leave the cells
  // after them empty. A text that reads as a number (as SetValue reads
  // one) is stored as that number; any other text as text.
  CellGrid Values(int row, int column, int rows, int columns) const;
  void SetValues(int row, int column, const CellGrid& values);

  // Every comment of the sheet with its cell, in one office call. SetValues
  // drops the comments of the cells it writes; a caller that keeps them puts
  // these back.
  struct CellComment {
    int row = 0, column = 0;
    std::string text;
  };
  std::vector<CellComment> Comments() const;
  // Replaces the comments of the listed cells: each cell's old comment goes
  // and its new one is put, an empty text leaving it without one. A few
  // office calls for the whole list, however long. A long list stays with
  // the workbook until it is saved: an .xlsx file gets it written into its
  // parts after the office saved it, any other format through the office
  // (slow: its cost per comment grows with the comments on the sheet).
  void SetComments(const std::vector<CellComment>& comments);

 private:
  friend class Worksheets;
  friend class Workbook;
  explicit Worksheet(std::shared_ptr<detail::SheetRecord> s) : sheet_(std::move(s)) {}
  std::shared_ptr<detail::SheetRecord> sheet_;
};

class Worksheets {
 public:
  int Count() const;
  Worksheet Item(int index) const;
  Worksheet Item(const std::string& name) const;  // without regard to case
  Worksheet operator()(int index) const { return Item(index); }
  Worksheet operator()(const std::string& name) const { return Item(name); }

 private:
  friend class Workbook;
  explicit Worksheets(std::shared_ptr<detail::DocRecord> d) : doc_(std::move(d)) {}
  std::shared_ptr<detail::DocRecord> doc_;
};

class Workbook {
 public:
  // The path the workbook was opened or last saved under, as the program
  // gave it; "BookN" for a new workbook not saved yet.
  std::string FullName() const;
  std::string Name() const;  // FullName without its folder
  platform::Worksheets Worksheets() const;
  platform::Worksheets Sheets() const { return Worksheets(); }
  // The format follows the extension: .xls, .xlsx, .ods (otherwise the
  // workbook's present format). An existing file is replaced.
  void SaveAs(const std::string& path);
  // Closes the workbook; with save_changes it is first saved under its own
  // name (1004 for a new workbook that has none).
  void Close(bool save_changes = false);
  void Activate();
  bool operator==(const Workbook& o) const { return doc_ == o.doc_; }

 private:
  friend class Workbooks;
  friend class SpreadsheetApp;
  friend class Worksheet;
  explicit Workbook(std::shared_ptr<detail::DocRecord> d) : doc_(std::move(d)) {}
  std::shared_ptr<detail::DocRecord> doc_;
};

class Workbooks {
 public:
  int Count() const;
  Workbook Item(int index) const;
  Workbook operator()(int index) const { return Item(index); }
  // A new workbook with one sheet; it becomes the active workbook.
  Workbook Add();
  // Opens the file; a workbook already open under that file is activated
  // instead of being opened twice.
  Workbook Open(const std::string& path);

 private:
  friend class SpreadsheetApp;
  explicit Workbooks(std::shared_ptr<detail::AppImpl> a) : app_(std::move(a)) {}
  std::shared_ptr<detail::AppImpl> app_;
};

class SpreadsheetApp {
 public:
  struct Options {
    // The office program started (soffice.bin of the office's program folder).
    std::string office_program;
    // The bound of every call; a call that takes longer ends the office.
    std::chrono::milliseconds call_timeout{60000};
    // The bound of starting the office and connecting to it; the first run
    // in a new profile, which only sets it up and asks to be restarted, has
    // its own.
    std::chrono::milliseconds start_timeout{60000};
    // Turns a path the program gives (code page 1252) into a host path
    // (UTF-8); the default converts the text only.
    std::function<std::string(const std::string&)> host_path;
  };

  // Starts the office; 429 when it cannot be started or reached.
  SpreadsheetApp();
  explicit SpreadsheetApp(Options options);
  SpreadsheetApp(const SpreadsheetApp&) = delete;
  SpreadsheetApp& operator=(const SpreadsheetApp&) = delete;
  // Quits the office when it still runs.
  ~SpreadsheetApp();

  platform::Workbooks Workbooks();
  Workbook ActiveWorkbook();  // 91 when no workbook is open

  // Settings kept by the application object. The office runs headless and
  // asks no questions: with DisplayAlerts on or off, SaveAs replaces an
  // existing file and Close(false) discards changes; Visible and
  // Interactive change nothing on screen.
  bool DisplayAlerts() const;
  void SetDisplayAlerts(bool on);
  bool Interactive() const;
  void SetInteractive(bool on);
  bool Visible() const;
  void SetVisible(bool on);
  // kCalculationManual or kCalculationAutomatic, for every open workbook
  // and every workbook opened later.
  int Calculation() const;
  void SetCalculation(int mode);
  // With manual calculation: recalculate each workbook before it is saved.
  bool CalculateBeforeSave() const;
  void SetCalculateBeforeSave(bool on);

  // Closes every workbook without saving and ends the office. A later call
  // starts a new office.
  void Quit();

  // The process id of the running office (-1 when none), for tests.
  int OfficeProcessId() const;

 private:
  std::shared_ptr<detail::AppImpl> impl_;
};

}  // namespace platform
