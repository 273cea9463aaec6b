/*
 * Checks the program's message, input and file boxes twice over: through ScopedScriptedDialogs,
 * which answers from a queue and records what was asked, and through QtDialogs, which opens real
 * Qt widgets. A real box blocks its caller, so when_shown has to queue its action before the call
 * that opens the box; the action then inspects the widget and closes it. Program texts are code
 * page 1252 bytes while Qt's are QString, so several tests compare both sides of that conversion.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/drive.h"
#include "support/error_of.h"
#include "runtime/errors.h"

using namespace platform;

namespace {

TEST(ScriptedDialogs, RecordsEveryBoxAndAnswersFromTheQueue) {
  ScopedScriptedDialogs boxes({kNo, Bytes("12,5"), Bytes("/home/u/pieza.igs"), kRetry});
  // The literal is split because B is a hex digit and would otherwise be read as part of the \xBF
  // escape. The style is a sum of button set, icon and default button, which the record below
  // holds apart again, with kDefault2 as button 2.
  EXPECT_EQ(msgbox("\xBF" "Borrar?", kYesNo + kQuestion + kDefault2, "T\xEDtulo"), kNo);
  EXPECT_EQ(dialogs().input({"Valor", "Entrada", "0", 1200, 600}), "12,5");
  FileDialog open;
  open.title = "Abrir";
  open.filter = "IGES|*.igs;*.iges";
  EXPECT_EQ(dialogs().file(open), "/home/u/pieza.igs");
  EXPECT_EQ(msgbox("Error", kAbortRetryIgnore + kCritical), kRetry);

  ASSERT_EQ(boxes->count(), 4u);
  const auto& first = boxes->asked(0);
  EXPECT_EQ(first.kind, ScriptedDialogs::Record::kMessage);
  EXPECT_EQ(first.text(), "\xBF" "Borrar?");
  EXPECT_EQ(first.message.title, "T\xEDtulo");
  EXPECT_EQ(first.message.buttons, kYesNo);
  EXPECT_EQ(first.message.icon, kQuestion);
  EXPECT_EQ(first.message.default_button, 2);
  EXPECT_EQ(boxes->asked(1).kind, ScriptedDialogs::Record::kInput);
  EXPECT_EQ(boxes->asked(1).text(), "Valor");
  EXPECT_EQ(boxes->asked(1).input.x_twips, 1200);
  EXPECT_EQ(boxes->asked(2).kind, ScriptedDialogs::Record::kFile);
  EXPECT_EQ(boxes->asked(2).text(), "Abrir");
  EXPECT_EQ(boxes->asked(2).file.filter, "IGES|*.igs;*.iges");
  EXPECT_EQ(boxes->unanswered(), 0);
  EXPECT_EQ(boxes->pending(), 0u);
}

// With nothing queued, a message box answers with the last button of its set, such as Ignore for
// kAbortRetryIgnore. Each such call is recorded and also counted as unanswered: six message boxes,
// one input box and two file boxes make nine.
TEST(ScriptedDialogs, SafeAnswersWhenTheQueueIsEmpty) {
  ScopedScriptedDialogs boxes;
  struct Case {
    int buttons;
    int answer;
  } cases[] = {{kOkOnly, kOk},     {kOkCancel, kCancel}, {kAbortRetryIgnore, kIgnore},
               {kYesNoCancel, kCancel}, {kYesNo, kNo},   {kRetryCancel, kCancel}};
  for (const auto& c : cases) EXPECT_EQ(msgbox("?", c.buttons), c.answer) << c.buttons;
  EXPECT_EQ(dialogs().input({"Valor", "", "7"}), "");
  FileDialog save;
  save.save = true;
  // A cancelled file box raises an error as long as cancel_error keeps its initial value; once
  // that is cleared, the same cancel comes back as an empty name.
  EXPECT_EQ(error_of([&] { dialogs().file(save); }), rt::kCancelled);
  save.cancel_error = false;
  EXPECT_EQ(dialogs().file(save), "");
  EXPECT_EQ(boxes->unanswered(), 9);
  EXPECT_EQ(boxes->count(), 9u);
}

TEST(ScriptedDialogs, AnEmptyFileAnswerIsCancel) {
  ScopedScriptedDialogs boxes({Bytes(), Bytes()});
  FileDialog open;
  EXPECT_EQ(error_of([&] { dialogs().file(open); }), rt::kCancelled);
  open.cancel_error = false;
  EXPECT_EQ(dialogs().file(open), "");
}

TEST(ScriptedDialogs, AnAnswerOfTheWrongKindIsNotTaken) {
  // Only the front of the queue is considered: kYes would suit the first box, but it stands behind
  // the text, so that box falls back to No.
  ScopedScriptedDialogs boxes({Bytes("texto"), kYes});
  EXPECT_EQ(msgbox("?", kYesNo), kNo);  // the text waits for an input box
  EXPECT_EQ(boxes->unanswered(), 1);
  EXPECT_EQ(dialogs().input({"?", "", ""}), "texto");
  // A button the box lacks waits for a box that has it: a notice shown
  // before a question does not spend the question's Yes.
  EXPECT_EQ(msgbox("!", kOkOnly | kInformation), kOk);
  // The OK notice is the second unanswered box, and kYes is still queued for the question after
  // it.
  EXPECT_EQ(boxes->unanswered(), 2);
  EXPECT_EQ(msgbox("?", kYesNo), kYes);
}

TEST(ScriptedDialogs, TheScopeRestoresThePreviousDialogs) {
  Dialogs* before = &dialogs();
  {
    ScopedScriptedDialogs outer;
    {
      // While inner lives it alone receives the calls; outer records again once inner is destroyed
      // at the end of the block.
      ScopedScriptedDialogs inner({kYes});
      EXPECT_EQ(msgbox("?", kYesNo), kYes);
      EXPECT_EQ(outer->count(), 0u);
    }
    msgbox("?");
    EXPECT_EQ(outer->count(), 1u);
  }
  EXPECT_EQ(&dialogs(), before);
}

TEST(Msgbox, SplitsTheStyleNumber) {
  struct Case {
    int style;
    int buttons, icon, default_button;
  } cases[] = {
      {0, kOkOnly, kNoIcon, 1},
      {kAbortRetryIgnore + kCritical, kAbortRetryIgnore, kCritical, 1},
      {kYesNo + kQuestion + kDefault2, kYesNo, kQuestion, 2},
      {kYesNoCancel + kExclamation + kDefault3, kYesNoCancel, kExclamation, 3},
      {kOkCancel + kInformation, kOkCancel, kInformation, 1},
      {kRetryCancel + 4096, kRetryCancel, kNoIcon, 1},  // system-modal adds nothing here
  };
  ScopedScriptedDialogs boxes;
  for (const auto& c : cases) {
    msgbox("x", c.style);
    const auto& box = boxes->records().back().message;
    EXPECT_EQ(box.buttons, c.buttons) << c.style;
    EXPECT_EQ(box.icon, c.icon) << c.style;
    EXPECT_EQ(box.default_button, c.default_button) << c.style;
  }
}

}  // namespace

namespace {

// The real boxes, answered by a timer that acts on the modal box once it shows.
template <class Box, class F>
void when_shown(F act) {
  // A zero timer fires only once an event loop runs, which here is the box's own modal loop. The
  // action is copied into the lambda because when_shown has returned by then. A failed ASSERT
  // returns from the lambda alone, not from the test.
  QTimer::singleShot(0, [act] {
    auto* box = qobject_cast<Box*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    act(*box);
  });
}

// Every case asks for default button 3, even for sets with one or two buttons; the expected
// default is then the last one, such as No for kYesNo.
TEST(QtDialogs, ButtonsInOrderAndTheAnswerOfTheOneClicked) {
  QtDialogs real;
  struct Case {
    int buttons;
    std::vector<QMessageBox::StandardButton> shown;
    int click;  // index of the button clicked
    int answer;
  } cases[] = {
      {kOkOnly, {QMessageBox::Ok}, 0, kOk},
      {kOkCancel, {QMessageBox::Ok, QMessageBox::Cancel}, 1, kCancel},
      {kAbortRetryIgnore, {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, 1, kRetry},
      {kYesNoCancel, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, 1, kNo},
      {kYesNo, {QMessageBox::Yes, QMessageBox::No}, 0, kYes},
      {kRetryCancel, {QMessageBox::Retry, QMessageBox::Cancel}, 0, kRetry},
      {6, {QMessageBox::Ok}, 0, kOk},  // no such set: OK alone
  };
  for (const auto& c : cases) {
    when_shown<QMessageBox>([&c](QMessageBox& box) {
      // The count has to match as well: the loop below only proves that the expected buttons are
      // there, not that there are no others.
      ASSERT_EQ(box.buttons().size(), qsizetype(c.shown.size()));
      for (auto b : c.shown) EXPECT_NE(box.button(b), nullptr);
      EXPECT_EQ(box.defaultButton(), box.button(c.shown.back()));  // the third default of the style
      box.button(c.shown[size_t(c.click)])->click();
    });
    MessageBox m{"\xBFSeguro?", "T\xEDtulo", c.buttons, kQuestion, 3};
    EXPECT_EQ(real.message(m), c.answer) << c.buttons;
  }
}

// The buttons carry the words the program gives them, the input box's two
// buttons too; without words the platform's own stay.
TEST(QtDialogs, ButtonsSpeakTheWordsTheProgramGives) {
  QtDialogs real;
  // The words are asked for by answer number, and an empty result means there is no word. They are
  // set on the class, not on this object, so they would hold for later tests too without the
  // nullptr at the end.
  QtDialogs::set_button_words([](int answer) -> Bytes {
    switch (answer) {
      case kAbort: return "Anular";
      case kRetry: return "Reintentar";
      case kIgnore: return "Omitir";
      case kOk: return "Aceptar";
      case kCancel: return "Cancelar";
      default: return {};
    }
  });
  when_shown<QMessageBox>([](QMessageBox& box) {
    EXPECT_EQ(box.button(QMessageBox::Abort)->text(), QStringLiteral("Anular"));
    EXPECT_EQ(box.button(QMessageBox::Retry)->text(), QStringLiteral("Reintentar"));
    EXPECT_EQ(box.button(QMessageBox::Ignore)->text(), QStringLiteral("Omitir"));
    box.button(QMessageBox::Ignore)->click();
  });
  EXPECT_EQ(real.message({"?", "", kAbortRetryIgnore}), kIgnore);
  when_shown<QMessageBox>([](QMessageBox& box) {
    EXPECT_FALSE(box.button(QMessageBox::Yes)->text().isEmpty());  // no word given: the platform's
    box.button(QMessageBox::No)->click();
  });
  EXPECT_EQ(real.message({"?", "", kYesNo}), kNo);
  when_shown<QInputDialog>([](QInputDialog& box) {
    EXPECT_EQ(box.okButtonText(), QStringLiteral("Aceptar"));
    EXPECT_EQ(box.cancelButtonText(), QStringLiteral("Cancelar"));
    box.reject();
  });
  EXPECT_EQ(real.input({"Valor", "Entrada", ""}), "");
  QtDialogs::set_button_words(nullptr);
}

// A box asked without a title takes its owner's; one with a title keeps it.
TEST(QtDialogs, AnUntitledBoxTakesItsOwnersTitle) {
  QtDialogs real;
  QWidget owner;
  owner.setWindowTitle(QStringLiteral("Correcci\u00f3n de curvas"));
  // The owner is a local widget handed over by pointer, so it has to be cleared before the widget
  // goes out of scope at the end of the test.
  QtDialogs::set_owner(&owner);
  const struct {
    Bytes title;
    QString shown;
  } cases[] = {{"", QStringLiteral("Correcci\u00f3n de curvas")}, {"Aviso", QStringLiteral("Aviso")}};
  for (const auto& c : cases) {
    when_shown<QMessageBox>([&c](QMessageBox& box) {
      EXPECT_EQ(box.windowTitle(), c.shown);
      box.button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(real.message({"?", c.title, kOkOnly}), kOk);
    when_shown<QInputDialog>([&c](QInputDialog& box) {
      EXPECT_EQ(box.windowTitle(), c.shown);
      box.reject();
    });
    EXPECT_EQ(real.input({"Valor", c.title, ""}), "");
  }
  QtDialogs::set_owner(nullptr);
}

TEST(QtDialogs, EscapeIsCancelWhereThereIsOne) {
  QtDialogs real;
  // reject() closes the box without a button having been clicked, so the answer has to come from
  // the button set rather than from a click.
  when_shown<QMessageBox>([](QMessageBox& box) { box.reject(); });
  EXPECT_EQ(real.message({"?", "", kYesNoCancel}), kCancel);
  // Elsewhere the last button, the same answer a script that ran dry gets.
  struct Case {
    int buttons, answer;
  } cases[] = {{kOkOnly, kOk},     {kOkCancel, kCancel}, {kAbortRetryIgnore, kIgnore},
               {kYesNo, kNo},      {kRetryCancel, kCancel}};
  // The expected answers repeat the table in SafeAnswersWhenTheQueueIsEmpty; change both together,
  // or scripted and real boxes drift apart.
  for (const auto& c : cases) {
    when_shown<QMessageBox>([](QMessageBox& box) { box.reject(); });
    EXPECT_EQ(real.message({"?", "", c.buttons}), c.answer) << c.buttons;
  }
}

TEST(QtDialogs, TextsArriveAsCodePageBytes) {
  QtDialogs real;
  when_shown<QMessageBox>([](QMessageBox& box) {
    EXPECT_EQ(box.text(), QStringLiteral("Máquina ñ €"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Título"));
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    box.button(QMessageBox::Ok)->click();
  });
  // In code page 1252 E1 is á, F1 is ñ and 80 is €. The last one tells the page from Latin-1,
  // where 80 is a control character.
  EXPECT_EQ(real.message({"M\xE1quina \xF1 \x80", "T\xEDtulo", kOkOnly, kCritical}), kOk);

  when_shown<QInputDialog>([](QInputDialog& box) {
    EXPECT_EQ(box.textValue(), QStringLiteral("3.5"));
    box.setTextValue(QStringLiteral("ñ 4"));
    box.accept();
  });
  EXPECT_EQ(real.input({"Valor", "Entrada", "3.5"}), "\xF1 4");
  when_shown<QInputDialog>([](QInputDialog& box) { box.reject(); });
  EXPECT_EQ(real.input({"Valor", "Entrada", "3.5"}), "");
}

// The file dialog keeps its history in the user's Qt settings: kept in a
// folder of the test's own while it lives.
struct DialogSettings {
  // Members are destroyed after the destructor's body, so the settings paths point back home
  // before this folder is removed.
  QTemporaryDir config;
  DialogSettings() {
    // Both formats are redirected, so the history lands here whichever of them is used.
    // QSettings::setPath does not affect QSettings objects that already exist, so this has to be
    // built before the file dialog.
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, config.path());
  }
  ~DialogSettings() {
    // QSettings offers no way to ask for the former path, so it is worked out again from the
    // platform's configuration folder.
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, home);
  }
};

TEST(QtDialogs, CancelOfAFileDialog) {
  DialogSettings settings;
  ASSERT_TRUE(settings.config.isValid());
  QtDialogs real;
  FileDialog open;
  open.filter = "Geometr\xED" "a|*.boe|Todos|*.*";
  open.filter_index = 2;
  when_shown<QFileDialog>([](QFileDialog& box) {
    EXPECT_EQ(box.nameFilters(), (QStringList{"Geometría (*.boe)", "Todos (*.*)"}));
    EXPECT_EQ(box.selectedNameFilter(), "Todos (*.*)");
    box.reject();
  });
  EXPECT_EQ(error_of([&] { real.file(open); }), rt::kCancelled);
  open.cancel_error = false;
  when_shown<QFileDialog>([](QFileDialog& box) { box.reject(); });
  EXPECT_EQ(real.file(open), "");
}

// An open dialog that chooses where to save takes a name not written yet;
// an ordinary one only a file that exists.
TEST(QtDialogs, AnOpenDialogForSavingTakesANewName) {
  DialogSettings settings;
  QTemporaryDir folder;
  ASSERT_TRUE(settings.config.isValid() && folder.isValid());
  QtDialogs real;
  FileDialog open;
  open.filter = "Todos|*.*";
  open.initial_folder = folder.path().toStdString();
  open.cancel_error = false;
  for (bool must_exist : {true, false}) {
    SCOPED_TRACE(must_exist);
    open.must_exist = must_exist;
    when_shown<QFileDialog>([must_exist](QFileDialog& box) {
      EXPECT_EQ(box.fileMode(), must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
      EXPECT_EQ(box.acceptMode(), QFileDialog::AcceptOpen);
      // A name that must exist and does not would stop at the dialog's own
      // warning box: only the new name's road is taken here.
      if (must_exist) return box.reject();
      // A bare name is taken relative to the folder the dialog shows, here initial_folder, which
      // is why the result is nueva.geo inside that folder.
      box.selectFile("nueva.geo");
      // QFileDialog::accept is protected, so it is called by name through the meta-object system;
      // DirectConnection runs it at once.
      QMetaObject::invokeMethod(&box, "accept", Qt::DirectConnection);
    });
    const std::string chosen = real.file(open);
    if (must_exist) EXPECT_EQ(chosen, "");
    else EXPECT_EQ(chosen, folder.filePath("nueva.geo").toStdString());
  }
}

// A file of the drive is proposed as the host file it stands for and comes
// back in the drive's form, as the program names its files.
TEST(QtDialogs, DriveFilesGoInAsHostFilesAndComeBackInTheDrivesForm) {
  DialogSettings settings;
  QTemporaryDir drive;
  ASSERT_TRUE(settings.config.isValid() && drive.isValid());
  const std::filesystem::path root = std::filesystem::path(drive.path().toStdString()) / "drive_c";
  std::filesystem::create_directories(root / "K_T_R" / "temp");
  std::ofstream(root / "K_T_R" / "temp" / "a.txt") << "x";
  // The drive folder is set outside the dialog object, so it has to be in place before a c: name
  // is passed in, and it is emptied at the end because the temporary folder behind it goes away
  // with the test.
  set_drive_c_root(root);
  QtDialogs real;
  FileDialog open;
  open.filter = "Todos|*.*";
  open.file_name = "c:\\K_T_R\\temp\\a.txt";
  open.cancel_error = false;
  const QString host = QString::fromStdString((root / "K_T_R" / "temp" / "a.txt").string());
  when_shown<QFileDialog>([host](QFileDialog& box) {
    EXPECT_EQ(box.selectedFiles(), QStringList{host});
    QMetaObject::invokeMethod(&box, "accept", Qt::DirectConnection);
  });
  EXPECT_EQ(real.file(open), "c:\\K_T_R\\temp\\a.txt");
  set_drive_c_root({});
}

}  // namespace
