#pragma once
// The side forms that float beside the main window: point-taking options,
// the approximation panel, the data-entry panel, the machine and result
// forms, the correction panels, the About box and the rename dialog of the
// second-level bar. Positions of forms are in twips.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "forms/designed_captions.h"
#include "forms/readout.h"
#include "runtime/text.h"

namespace forms {

using rt::Bytes;

// A form's outer left edge in twips.
double form_left_tw(const QWidget* form);
// Moves and sizes a form in twips; what is not given stays.
void set_form_tw(QWidget* form, std::optional<double> left, std::optional<double> top,
                 std::optional<double> width = std::nullopt, std::optional<double> height = std::nullopt);
// Shows a form without waiting, owned by the main window.
void show_owned(QWidget* form);
// Makes a top-level window without a parent transient for the main window,
// so that the window manager keeps it above the main window.
void own_by_main_window(QWidget& window);
// From now on every window shown while `main` lives is owned by it.
void own_shown_windows(QWidget& main);
// Where a side window opens the first time (until it is moved): beside
// `anchor`, right of it when the screen has room, else under it, left of it
// or above it, else beside another side window shown; where nothing fits,
// where it lies least over the others. Never over the main window's menus
// and tool bar where the screen allows it, and with its title bar on the
// screen.
void place_beside(QWidget& form, const QWidget& anchor);
// The same placement the first time a form is shown there, whatever placed
// it before (a form shown and hidden during the start holds the window
// system's first guess); placed for the size `will_be` when the form takes
// it once shown.
void place_beside_once(QWidget& form, const QWidget& anchor, std::optional<QSize> will_be = std::nullopt);

class SideForm : public QWidget {
  Q_OBJECT
 public:
  explicit SideForm(const char* name, const char* title = "");
};

// The point-taking options: labels 1 to 12 toggle between grey (off) and
// dark red (on) on every press and double click; label 1 switches the
// search among tool-path points of the point-chain commands. Closing it from
// its title bar does nothing.
class cogepunForm : public SideForm {
  Q_OBJECT
 public:
  cogepunForm();
  std::map<int, QLabel*> Label12;  // 0..12
  void Form_Load();
  void Label12_MouseDown(int index);
  void Label12_DblClick(int index);
  bool label_on(int index) const;
  // Label 1's switch of the search among tool-path points, told the new
  // state; bound by app/.
  std::function<void(bool on)> path_search_switched;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void set_label_on(int index, bool on);
  void toggle(int index);
};

// The approximation panel: a column of clickable entries that serves the
// approximation options of command 33, the contouring panel, the utilities
// dialog and the correction menu; a click runs the action of every use in
// force, in that order.
class aproximacionForm : public SideForm {
  Q_OBJECT
 public:
  aproximacionForm();
  std::map<int, QLabel*> Label1;  // 0..17
  void Form_Load();
  // The entry under the mouse turns dark red; the one before it goes back
  // to the button face.
  void Label1_MouseMove(int index);
  void Label1_Click(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The tool compensation applications keep their contouring panel open.
  void closeEvent(QCloseEvent* event) override;
  // The entries' captions, which carry the values in force, are fitted to
  // the panel whenever they change or it is shown or resized.
  bool event(QEvent* event) override;

 private:
  int last_hovered_ = 0;
  DesignedCaptions captions_;
};

// The data-entry dialog: rows 0 to 4 of a label and a text box, no
// buttons; its callers read what is typed. A resize shrinks it to the rows
// up to frame's entry_panel_last_row; the focus follows the mouse.
class EntradadatosForm : public SideForm {
  Q_OBJECT
 public:
  EntradadatosForm();
  std::map<int, QLabel*> Label1;    // 0..4
  std::map<int, QLineEdit*> Text1;  // 0..4

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The labels' words ("Columna del primer campo") are longer than their
  // designed width.
  DesignedCaptions captions_;
};

// The manual point entry: boxes 0 to 2 hold x, y, z, boxes 3 to 5 the
// direction i, j, k of a hand-typed point.
class SinMaquinaForm : public SideForm {
  Q_OBJECT
 public:
  SinMaquinaForm();
  std::map<int, QLineEdit*> Text1;  // 0..5
  // Beside each box, the same index.
  std::map<int, QScrollBar*> VScroll1;
  // 0 ENVIAR, 1 Fin.
  std::map<int, QPushButton*> Command1;
};

class frmAboutForm : public QDialog {
  Q_OBJECT
 public:
  frmAboutForm();
  QLabel *lblDisclaimer, *lblTitle, *lblVersion, *lblDescription, *picIcon;
  QPushButton *cmdSysInfo, *cmdOK;
};

class InputtextForm : public QWidget {
  Q_OBJECT
 public:
  InputtextForm();
  QLabel* Label1;
  QPlainTextEdit* Text1;
  // The heading: texts 581 and 582 on two lines.
  void Form_Load();
  QPushButton *Command1, *Command2;
  // OK: the new caption goes on the button and into its record.
  void Command1_Click();
  void Command2_Click();
};

// The results read-out: rows 1 to 7 of a label box Text1(i) and a read-out
// MorphDisplay1(i) (Text1(0) unused, out of sight). Its layout procedure
// lives with the edge-point measurement, which binds `resized`.
class ResultadosForm : public SideForm {
  Q_OBJECT
 public:
  ResultadosForm();
  std::map<int, QLineEdit*> Text1;      // 0..7
  std::map<int, Readout*> MorphDisplay1;  // 1..7
  std::function<void()> resized;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// The punch results panel: the chosen punch's X, Y, Z, DX, DY, DZ in
// Text1(0..5), its label in Text2, the reference systems in Sist_Ref. The
// close box hides it (`closed` unchecks its menu item); a click in
// Sist_Ref calls `system_clicked`.
class ResulpunzonesForm : public SideForm {
  Q_OBJECT
 public:
  ResulpunzonesForm();
  std::map<int, QLabel*> Label1;     // 0..5
  std::map<int, QLineEdit*> Text1;   // 0..5
  std::map<int, QPushButton*> Command1;  // 0 Proyectar, 1 Seleccionar Punzón
  QLineEdit* Text2;
  QListWidget* Sist_Ref;
  std::function<void()> closed;
  std::function<void()> system_clicked;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

cogepunForm& cogepun();
aproximacionForm& aproximacion();
EntradadatosForm& Entradadatos();
ResultadosForm& resultados();
SinMaquinaForm& Sin_Maquina();
ResulpunzonesForm& resulpunzones();
frmAboutForm& frmAbout();
InputtextForm& Inputtext();

}  // namespace forms
