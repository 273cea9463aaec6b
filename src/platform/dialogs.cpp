/*
 * Shows the program's message, input, file and printer boxes through whichever Dialogs object is
 * installed, the Qt one unless it was replaced. The state lives in function-local statics: the
 * installed object, the owner window, the printer choice, the button words and the language
 * source. The scripted implementation records each request and answers from a queue, sharing the
 * button sets, the fallback answers, the printer choice and the open-dialog flags with the Qt one.
 * Owner, words and language should be set before the first box that is to use them.
 */
#include "platform/dialogs.h"
#include "platform/dialog_folder.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTranslator>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/drive.h"
#include "runtime/errors.h"

namespace platform {

namespace {
// Built on first use, so a Qt implementation is in place even when nothing was installed.
std::unique_ptr<Dialogs>& slot() {
  static std::unique_ptr<Dialogs> d = std::make_unique<QtDialogs>();
  return d;
}
// The pointer turns null when the window is destroyed; later boxes then simply have no parent.
QPointer<QWidget>& owner() {
  static QPointer<QWidget> w;
  return w;
}

// The answers of the buttons of a set, first button first; an unknown set
// is OK only.
const std::vector<int>& answers(int buttons) {
  // Indexed by the button-set number, so the order must follow kOkOnly (0) to kRetryCancel (5):
  // kYesNo is 4 and finds {kYes, kNo}.
  static const std::vector<int> sets[] = {
      {kOk}, {kOk, kCancel}, {kAbort, kRetry, kIgnore}, {kYes, kNo, kCancel}, {kYes, kNo}, {kRetry, kCancel}};
  return sets[buttons >= kOkOnly && buttons <= kRetryCancel ? buttons : kOkOnly];
}

// A box closed with Esc, or with nobody to answer it, must not hang or loop:
// Cancel where there is one, else the last button (Ignore, No or OK).
int safe_answer(int buttons) {
  const std::vector<int>& set = answers(buttons);
  return std::find(set.begin(), set.end(), kCancel) != set.end() ? kCancel : set.back();
}

PrinterChoice& printer_choice() {
  static PrinterChoice p;
  return p;
}

// Turns "Text|*.txt;*.log|All|*" into "Text (*.txt *.log);;All (*)", the form Qt takes. Parts are
// read in pairs, so a description without a pattern at the end is dropped and an empty filter
// stays empty.
QString qt_filter(const Bytes& filter) {
  const QStringList parts = rt::to_qstring(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    pattern.replace(';', ' ');
    out << QStringLiteral("%1 (%2)").arg(parts[i], pattern);
  }
  return out.join(QStringLiteral(";;"));
}
}  // namespace

Dialogs& dialogs() { return *slot(); }

// The caller receives ownership of the previous object; dropping the result destroys it, and with
// it any reference obtained earlier from dialogs(). A null pointer must not be left installed
// while boxes are shown, because dialogs() dereferences the slot.
std::unique_ptr<Dialogs> set_dialogs(std::unique_ptr<Dialogs> d) {
  auto previous = std::move(slot());
  slot() = std::move(d);
  return previous;
}

int msgbox(const Bytes& text, int style, const Bytes& title) {
  MessageBox box;
  box.text = text;
  box.title = title;
  // Each part of the style has its own bits: kYesNo + kQuestion + kDefault2 is 4 + 32 + 256 = 292,
  // which splits back into buttons 4, icon 32 and default button 2.
  box.buttons = style & 7;
  box.icon = style & 0x70;
  box.default_button = (style & 0x300) == kDefault3 ? 3 : (style & 0x300) == kDefault2 ? 2 : 1;
  return dialogs().message(box);
}

const PrinterChoice& chosen_printer() { return printer_choice(); }
void set_chosen_printer(const PrinterChoice& choice) { printer_choice() = choice; }
const Bytes& printer_name() { return printer_choice().name; }
bool printer_landscape() { return printer_choice().landscape; }

void set_up_printer(QPrinter& printer, const PrinterChoice& choice) {
  // An output file takes precedence over a printer name; with neither, QPrinter stays on the
  // system's default printer.
  if (!choice.output_file.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(rt::to_qstring(choice.output_file));
  } else {
    printer.setOutputFormat(QPrinter::NativeFormat);
    if (!choice.name.empty()) printer.setPrinterName(rt::to_qstring(choice.name));
  }
  // The size is given upright and the orientation separately, so width and height must not be
  // swapped for landscape.
  printer.setPageSize(QPageSize(QSizeF(choice.paper_width_mm, choice.paper_height_mm), QPageSize::Millimeter));
  printer.setPageOrientation(choice.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void QtDialogs::set_owner(QWidget* w) { owner() = w; }

namespace {
QtDialogs::ButtonWords& button_words() {
  static QtDialogs::ButtonWords words;
  return words;
}
// The program's word for a button, or the platform's when it has none.
void caption_button(QAbstractButton* button, int answer) {
  const Bytes word = QtDialogs::button_word(answer);
  if (button && !word.empty()) button->setText(rt::to_qstring(word));
}
// A box asked without a title takes its owner's, the running application's
// name, not the host program's file name.
QString box_title(const Bytes& title) {
  if (!title.empty() || !owner()) return rt::to_qstring(title);
  return owner()->windowTitle();
}
}  // namespace

void QtDialogs::set_button_words(ButtonWords words) { button_words() = std::move(words); }
// An empty std::function throws when called, so the answer is empty until the words are set.
Bytes QtDialogs::button_word(int answer) { return button_words() ? button_words()(answer) : Bytes(); }

namespace {
QtDialogs::LanguageCode& language_code() {
  static QtDialogs::LanguageCode code;
  return code;
}
}  // namespace

void QtDialogs::set_language_code(LanguageCode code) { language_code() = std::move(code); }

bool QtDialogs::speak_program_language() {
  static QTranslator translator;
  // The code last tried, kept even when its translation could not be loaded, so a missing language
  // is not looked for again at each dialog.
  static QString loaded;
  static bool installed = false;
  if (!language_code() || !QCoreApplication::instance()) return false;
  const QString code = rt::to_qstring(language_code()());
  // English is the platform's own; another language without its
  // translation installed leaves the platform's words.
  const bool english = code == QLatin1String("en");
  if (code == loaded) return installed || english;
  // The single translator object is reused, so the old language is taken out before another is
  // loaded. Going from "es" to "en" ends here with nothing installed and the result true.
  if (installed) QCoreApplication::removeTranslator(&translator);
  loaded = code;
  installed = !english &&
              translator.load(QLatin1String("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
              QCoreApplication::installTranslator(&translator);
  return installed || english;
}

int QtDialogs::message(const MessageBox& box) {
  QMessageBox mb(owner());
  mb.setText(rt::to_qstring(box.text));
  mb.setWindowTitle(box_title(box.title));
  switch (box.icon) {
    case kCritical: mb.setIcon(QMessageBox::Critical); break;
    case kQuestion: mb.setIcon(QMessageBox::Question); break;
    case kExclamation: mb.setIcon(QMessageBox::Warning); break;
    case kInformation: mb.setIcon(QMessageBox::Information); break;
    default: break;
  }
  // Pairs each button with the program's answer number, in the order of the set, for the default
  // button and the result below.
  std::vector<std::pair<QPushButton*, int>> buttons;
  auto add = [&](QMessageBox::StandardButton b, int answer) {
    buttons.push_back({mb.addButton(b), answer});
    caption_button(buttons.back().first, answer);
  };
  for (int a : answers(box.buttons)) {
    switch (a) {
      case kOk: add(QMessageBox::Ok, a); break;
      case kCancel: add(QMessageBox::Cancel, a); break;
      case kAbort: add(QMessageBox::Abort, a); break;
      case kRetry: add(QMessageBox::Retry, a); break;
      case kIgnore: add(QMessageBox::Ignore, a); break;
      case kYes: add(QMessageBox::Yes, a); break;
      case kNo: add(QMessageBox::No, a); break;
    }
  }
  // A default beyond the set falls on its last button: 3 on a Yes/No box selects No.
  int def = std::clamp(box.default_button, 1, int(buttons.size()));
  mb.setDefaultButton(buttons[size_t(def - 1)].first);
  mb.exec();
  for (auto& [button, answer] : buttons) {
    if (mb.clickedButton() == static_cast<QAbstractButton*>(button)) return answer;
  }
  return safe_answer(box.buttons);  // closed with Esc or the close box
}

Bytes QtDialogs::input(const InputBox& box) {
  QInputDialog dlg(owner());
  dlg.setWindowTitle(box_title(box.title));
  dlg.setLabelText(rt::to_qstring(box.prompt));
  dlg.setTextValue(rt::to_qstring(box.default_text));
  if (const Bytes ok = button_word(kOk); !ok.empty()) dlg.setOkButtonText(rt::to_qstring(ok));
  if (const Bytes cancel = button_word(kCancel); !cancel.empty()) dlg.setCancelButtonText(rt::to_qstring(cancel));
  // Both coordinates must be given, otherwise the placing is left to Qt; 3000 twips become 200
  // pixels.
  if (box.x_twips >= 0 && box.y_twips >= 0) dlg.move(box.x_twips / kTwipsPerPixel, box.y_twips / kTwipsPerPixel);
  // Callers can't tell Cancel from an accepted empty text: both come back empty.
  if (dlg.exec() != QDialog::Accepted) return {};
  return rt::from_qstring(dlg.textValue());
}

Bytes dialog_start_folder(const Bytes& folder) {
  if (folder.empty()) return {};
  // The error code keeps is_directory from throwing on an unreadable path; such a folder just
  // counts as not there.
  std::error_code ec;
  std::filesystem::path p =
      is_drive_path(folder) ? map_path(folder) : std::filesystem::path(rt::to_qstring(folder).toStdString());
  // The climb stops here: at the drive's root for a drive path, so the dialog doesn't open above
  // it, or at the host path's own root. If only /data exists, "/data/a/b" gives "/data".
  const std::filesystem::path floor = is_drive_path(folder) ? drive_c_root() : p.root_path();
  while (!p.empty() && !std::filesystem::is_directory(p, ec) && p != floor && p.has_parent_path() &&
         p.parent_path() != p)
    p = p.parent_path();
  // A relative path has no root, so when no part of it is found the result is empty.
  if (!std::filesystem::is_directory(p, ec)) p = floor;
  return rt::from_qstring(QString::fromStdString(p.string()));
}

OpenDialogFlags& last_open_dialog_flags() {
  static OpenDialogFlags f;
  return f;
}

Bytes QtDialogs::file(const FileDialog& box) {
  // Save dialogs leave the remembered flags alone; they describe the last open dialog only.
  if (!box.save) last_open_dialog_flags() = {box.multiple, box.must_exist};
  // Must come before the dialog is built, since its labels are translated as they are created.
  speak_program_language();
  QFileDialog dlg(owner(), rt::to_qstring(box.title), rt::to_qstring(dialog_start_folder(box.initial_folder)),
                  qt_filter(box.filter));
  dlg.setAcceptMode(box.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // AnyFile is tested first, so `multiple` has an effect only on an open dialog whose files must
  // exist.
  dlg.setFileMode(box.save || !box.must_exist ? QFileDialog::AnyFile
                 : box.multiple              ? QFileDialog::ExistingFiles
                                             : QFileDialog::ExistingFile);
  // The program asks before a file is replaced, on its own save-as road.
  dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
  const QStringList filters = dlg.nameFilters();
  // The index counts from 1; one outside the list leaves Qt's own selection.
  if (box.filter_index >= 1 && box.filter_index <= filters.size()) dlg.selectNameFilter(filters[box.filter_index - 1]);
  // A proposed name of the drive is shown as the host file it stands for.
  if (!box.file_name.empty())
    dlg.selectFile(is_drive_path(box.file_name) ? QString::fromStdString(map_path(box.file_name).string())
                                                : rt::to_qstring(box.file_name));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) {
    if (box.cancel_error) rt::raise(rt::kCancelled);
    return {};
  }
  // A file on the drive is named as the program names it everywhere else
  // (messages, logs, cell comments, working files).
  const QStringList chosen = dlg.selectedFiles();
  if (chosen.size() == 1) return drive_path_of(chosen.front());
  // Several files share one folder, so it is taken from the first. Choosing a.txt and b.txt gives
  // the folder, NUL, "a.txt", NUL, "b.txt".
  Bytes answer = drive_path_of(QFileInfo(chosen.front()).absolutePath());
  for (const QString& f : chosen) answer += '\0' + rt::from_qstring(QFileInfo(f).fileName());
  return answer;
}

Bytes ScriptedDialogs::Record::text() const {
  switch (kind) {
    case kMessage: return message.text;
    case kInput: return input.prompt;
    case kFile: return file.title;
    case kPrinter: return printer.title;
  }
  return {};
}

bool QtDialogs::printer(const PrinterDialog& box) {
  speak_program_language();
  PrinterChoice& chosen = printer_choice();
  QPrinter printer(QPrinter::HighResolution);
  // The dialog starts from the choice in force but works on a local QPrinter, so a cancelled
  // dialog leaves the stored choice as it was.
  set_up_printer(printer, chosen);
  int answer = QDialog::Rejected;
  if (box.page_setup) {
    QPageSetupDialog dlg(&printer, owner());
    dlg.setWindowTitle(rt::to_qstring(box.title));
    answer = dlg.exec();
  } else {
    QPrintDialog dlg(&printer, owner());
    dlg.setWindowTitle(rt::to_qstring(box.title));
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    answer = dlg.exec();
  }
  if (answer != QDialog::Accepted) return false;
  // Everything the dialog set that the print needs: a print to file has its
  // file and no printer.
  const bool to_file = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
  chosen.name = to_file ? Bytes() : rt::from_qstring(printer.printerName());
  chosen.output_file = to_file ? rt::from_qstring(printer.outputFileName()) : Bytes();
  // A QPageSize doesn't turn with the orientation, so these are the upright measures
  // set_up_printer expects back.
  const QSizeF paper = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
  chosen.paper_width_mm = paper.width();
  chosen.paper_height_mm = paper.height();
  chosen.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  return true;
}

ScriptedDialogs::ScriptedDialogs(std::vector<Reply> replies) : replies_(replies.begin(), replies.end()) {}

template <class T>
std::optional<T> ScriptedDialogs::take() {
  // A front reply of another type is left in the queue for a later box; only a matching one is
  // removed. An empty optional means no reply, which differs from a reply of empty text.
  if (replies_.empty() || !std::holds_alternative<T>(replies_.front())) {
    ++unanswered_;
    return std::nullopt;
  }
  T a = std::get<T>(std::move(replies_.front()));
  replies_.pop_front();
  return a;
}

int ScriptedDialogs::message(const MessageBox& box) {
  // Recorded before any answer is sought, so the box appears in the records even when nothing
  // answers it.
  records_.push_back(Record{Record::kMessage, box, {}, {}, {}});
  // A button the box does not have waits for a box that has it: a Yes meant
  // for a question is not spent on a notice that comes up before it.
  if (!replies_.empty() && std::holds_alternative<int>(replies_.front())) {
    const std::vector<int>& set = answers(box.buttons);
    if (std::find(set.begin(), set.end(), std::get<int>(replies_.front())) == set.end()) {
      // With Yes (6) queued, an OK-only box returns OK (1), counts as unanswered and leaves the
      // Yes pending.
      ++unanswered_;
      return safe_answer(box.buttons);
    }
  }
  // Reached with a button the box has, an empty queue or a reply of another type; the last two
  // fall back on the safe answer.
  return take<int>().value_or(safe_answer(box.buttons));
}

Bytes ScriptedDialogs::input(const InputBox& box) {
  records_.push_back(Record{Record::kInput, {}, box, {}, {}});
  return take<Bytes>().value_or(Bytes());
}

Bytes ScriptedDialogs::file(const FileDialog& box) {
  if (!box.save) last_open_dialog_flags() = {box.multiple, box.must_exist};
  records_.push_back(Record{Record::kFile, {}, {}, box, {}});
  // An empty queue looks like Cancel here, so a box with cancel_error raises then as well.
  Bytes a = take<Bytes>().value_or(Bytes());
  if (a.empty() && box.cancel_error) rt::raise(rt::kCancelled);
  return a;
}

bool ScriptedDialogs::printer(const PrinterDialog& box) {
  records_.push_back(Record{Record::kPrinter, {}, {}, {}, box});
  // Tested before taking, because a failed take would count the box as unanswered even when a
  // button number is waiting for the line below.
  if (!replies_.empty() && std::holds_alternative<PrinterChoice>(replies_.front())) {
    set_chosen_printer(*take<PrinterChoice>());
    return true;
  }
  // OK leaves the stored printer choice unchanged; any other number, or no reply, means cancelled.
  return take<int>().value_or(kCancel) == kOk;
}

ScopedScriptedDialogs::ScopedScriptedDialogs(std::vector<ScriptedDialogs::Reply> replies) {
  auto d = std::make_unique<ScriptedDialogs>(std::move(replies));
  // Taken before the move hands ownership to the slot; this pointer only observes.
  boxes_ = d.get();
  previous_ = set_dialogs(std::move(d));
}

// Putting the previous dialogs back destroys the scripted ones, so pointers and records taken from
// them end here. Nested scopes must close in reverse order for each to restore the right object.
ScopedScriptedDialogs::~ScopedScriptedDialogs() { set_dialogs(std::move(previous_)); }

}  // namespace platform
