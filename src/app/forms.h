#pragma once
// The program's forms. Each form has one instance, created on first use (its
// Form_Load runs then) and reachable by name from any module. Controls are
// members named as the forms name them; control arrays are indexed maps.

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <map>

#include "runtime/text.h"
#include "view/surface.h"

namespace app {

using rt::Bytes;

// The main window.
class VorlanForm : public QMainWindow {
  Q_OBJECT
 public:
  VorlanForm();
  ~VorlanForm() override;

  void Form_Load();
  // The clean-up of the run: closes every file, reopens the message table so
  // that errors can still be reported, and deletes the run's working files.
  void Form_Unload();

  view::DrawingSurface* Picture1 = nullptr;  // the drawing surface
  QListWidget* masinfo = nullptr;  // the message list
  QTimer* Timer2 = nullptr;        // the 50 ms timer, disabled in the design
  QPushButton* lastcommand = nullptr;
  std::map<int, QGroupBox*> opciones_frame;
  QGroupBox* Frame2 = nullptr;
  std::map<int, QLineEdit*> Text11, Text12, Text13, Text14;
  QAction* factormet = nullptr;
  QAction* factorpcdem = nullptr;
  QMenu* menu_archivo = nullptr;
  QAction* salir = nullptr;

  bool unloaded() const { return unloaded_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place_controls();
  bool unloaded_ = false;
};

// The entity-type toolbar and the snap toolbar: borderless forms with a
// button array `dos`.
class ToolbarForm : public QWidget {
  Q_OBJECT
 public:
  ToolbarForm(const char* name, const std::vector<const char*>& captions);
  std::map<int, QPushButton*> dos;
  int button_count() const { return int(dos.size()); }
};

class SelemForm : public ToolbarForm {
  Q_OBJECT
 public:
  SelemForm();
};

class StipoForm : public ToolbarForm {
  Q_OBJECT
 public:
  StipoForm();
};

// The measured-points grid.
class miscoForm : public QWidget {
  Q_OBJECT
 public:
  miscoForm();
  QTableWidget* flex1 = nullptr;
};

// The video window.
class OstivaForm : public QWidget {
  Q_OBJECT
 public:
  OstivaForm();
};

// The forms by name; the first use creates and loads them.
VorlanForm& Vorlan();
SelemForm& Selem();
StipoForm& Stipo();
miscoForm& misco();
OstivaForm& Ostiva();

bool vorlan_loaded();
// Runs the main window's clean-up once (also from Abort) and closes it.
void unload_main_window();
// Deletes every form (tests start from a clean slate).
void unload_all_forms();

// Deletes every file that aborrar.dat lists, then the list itself (not in
// application mode 143). Only files inside c:\K_T_R\temp are ever deleted.
void delete_working_files();
// True when a line of aborrar.dat names a file inside the run's temp folder.
bool is_working_file(const Bytes& path);

}  // namespace app
