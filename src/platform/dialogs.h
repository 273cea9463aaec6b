#pragma once
// Message boxes, input boxes and the open/save file dialogs, behind one
// interface. The program shows every box through dialogs(); tests install
// ScriptedDialogs, which records every box and returns queued answers.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/text.h"

class QPrinter;
class QWidget;

namespace platform {

using rt::Bytes;

// Button sets, icons and default buttons, added into one style number as the
// program writes them (kYesNo + kQuestion); plain ints, because C++20 frowns
// on adding members of different enumerations.
inline constexpr int kOkOnly = 0, kOkCancel = 1, kAbortRetryIgnore = 2, kYesNoCancel = 3, kYesNo = 4,
                     kRetryCancel = 5;
inline constexpr int kNoIcon = 0, kCritical = 16, kQuestion = 32, kExclamation = 48, kInformation = 64;
inline constexpr int kDefault1 = 0, kDefault2 = 256, kDefault3 = 512;
// The answers: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No.
inline constexpr int kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7;

struct MessageBox {
  Bytes text;
  Bytes title;
  int buttons = kOkOnly;
  int icon = kNoIcon;
  int default_button = 1;  // 1 to 3
};

// The program places boxes in twips; the screen has 15 of them to a pixel.
inline constexpr int kTwipsPerPixel = 15;

struct InputBox {
  Bytes prompt;
  Bytes title;
  Bytes default_text;
  int x_twips = -1;  // position of the box; -1 centred
  int y_twips = -1;
};

struct FileDialog {
  bool save = false;
  Bytes title;
  // "description|pattern|description|pattern", patterns separated by ";".
  Bytes filter;
  int filter_index = 1;
  Bytes initial_folder;
  Bytes file_name;
  // When set, Cancel raises 32755 (the program's usual setting); otherwise
  // Cancel returns an empty name.
  bool cancel_error = true;
  // An open dialog that takes several files: several chosen come back as the
  // folder and the names, separated by NUL characters; one as its path.
  bool multiple = false;
  // An open dialog that also takes a name not written yet (an open dialog
  // used to choose where to save).
  bool must_exist = true;
};

// What the last open-kind file dialog was shown with: a chooser that keeps
// the shared open dialog's flags shows them again.
struct OpenDialogFlags {
  bool multiple = false;
  bool must_exist = true;
};
OpenDialogFlags& last_open_dialog_flags();

// The printer dialog of Print, or the page set-up of the chosen printer.
struct PrinterDialog {
  Bytes title;
  bool page_setup = false;
};

// What the printer dialog chose, for the prints that follow: the printer (or
// a PDF file in its place), the paper and how it lies.
struct PrinterChoice {
  Bytes name;         // empty: the system's default printer
  Bytes output_file;  // a PDF file printed instead of the printer; empty: the printer
  double paper_width_mm = 210, paper_height_mm = 297;  // the sheet upright
  bool landscape = true;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual int message(const MessageBox& box) = 0;
  // Cancel gives the empty text.
  virtual Bytes input(const InputBox& box) = 0;
  // The chosen file; Cancel raises 32755 or gives "" (see FileDialog).
  virtual Bytes file(const FileDialog& box) = 0;
  // False when the user cancelled; the printer and page chosen serve the
  // prints that follow (chosen_printer()).
  virtual bool printer(const PrinterDialog& box) = 0;
};

// The printer chosen in the printer dialog, and its name (empty: the
// system's default) and whether its page was set up lying.
const PrinterChoice& chosen_printer();
void set_chosen_printer(const PrinterChoice& choice);
const Bytes& printer_name();
bool printer_landscape();
// Points a printer at the choice: its printer or PDF file, paper and
// orientation.
void set_up_printer(QPrinter& printer, const PrinterChoice& choice);

Dialogs& dialogs();
// Replaces the dialogs of the run; returns the previous ones.
std::unique_ptr<Dialogs> set_dialogs(std::unique_ptr<Dialogs> d);

// Shortcut in the style the program uses: the style number is buttons + icon +
// default button.
int msgbox(const Bytes& text, int style = kOkOnly, const Bytes& title = {});

// The Qt implementation.
class QtDialogs : public Dialogs {
 public:
  int message(const MessageBox& box) override;
  Bytes input(const InputBox& box) override;
  Bytes file(const FileDialog& box) override;
  bool printer(const PrinterDialog& box) override;
  // The window that owns the boxes (the main window once it exists).
  static void set_owner(QWidget* owner);
  // The caption of a button of the boxes by its answer (kOk ... kNo) in the
  // program's language; an empty caption leaves the platform's own word.
  using ButtonWords = std::function<Bytes(int answer)>;
  static void set_button_words(ButtonWords words);
  static Bytes button_word(int answer);
  // The program's language as a code of the platform's own translations
  // ("es", "en"): the file and printer dialogs speak it, not the desktop's.
  using LanguageCode = std::function<Bytes()>;
  static void set_language_code(LanguageCode code);
  // Loads the platform's translation of the language in force, when it
  // changed since the last dialog; true when the dialogs then speak it.
  static bool speak_program_language();
};

// For tests: records every box and answers from a queue.
class ScriptedDialogs : public Dialogs {
 public:
  struct Record {
    enum Kind { kMessage, kInput, kFile, kPrinter } kind;
    MessageBox message;
    InputBox input;
    FileDialog file;
    PrinterDialog printer;
    // The text of the box whatever its kind (message text, prompt, title of a file dialog).
    Bytes text() const;
  };
  // An answer is a button number (message boxes; kOk or kCancel for a
  // printer dialog, OK keeping the choice in force), a text (input boxes and
  // file dialogs; for a file dialog, the empty text is Cancel) or the
  // printer a printer dialog chose.
  using Reply = std::variant<int, Bytes, PrinterChoice>;

  ScriptedDialogs() = default;
  explicit ScriptedDialogs(std::vector<Reply> replies);
  void queue(Reply r) { replies_.push_back(std::move(r)); }
  // A button number, made in place in the queue (no variant is moved).
  void queue(int button) { replies_.emplace_back(std::in_place_type<int>, button); }

  int message(const MessageBox& box) override;
  Bytes input(const InputBox& box) override;
  Bytes file(const FileDialog& box) override;
  bool printer(const PrinterDialog& box) override;

  const std::vector<Record>& records() const { return records_; }
  size_t count() const { return records_.size(); }
  const Record& asked(size_t i) const { return records_.at(i); }
  // Boxes shown after the queue ran dry (answered with a safe default:
  // Ignore, No, OK or Cancel).
  int unanswered() const { return unanswered_; }
  size_t pending() const { return replies_.size(); }

 private:
  // The front reply when it holds a T; otherwise the box counts as unanswered.
  template <class T>
  std::optional<T> take();

  std::deque<Reply> replies_;
  std::vector<Record> records_;
  int unanswered_ = 0;
};

// Installs ScriptedDialogs for the lifetime of the object and restores the
// previous dialogs after.
class ScopedScriptedDialogs {
 public:
  explicit ScopedScriptedDialogs(std::vector<ScriptedDialogs::Reply> replies = {});
  ~ScopedScriptedDialogs();
  ScriptedDialogs* operator->() { return boxes_; }
  ScriptedDialogs& operator*() { return *boxes_; }

 private:
  ScriptedDialogs* boxes_;
  std::unique_ptr<Dialogs> previous_;
};

}  // namespace platform
