#pragma once
// The program's forms. Each form has one instance, created on first use (its
// Form_Load runs then) and reachable by name from any module. Controls are
// members named as the forms name them; control arrays are indexed maps, and
// each element carries its index in the property "Index".

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "forms/flex_grid.h"
#include "platform/dialogs.h"
#include "runtime/text.h"
#include "runtime/trap.h"
namespace view {
class DrawingSurface;  // made by app/ when the window is created
}  // namespace view

namespace forms {

using rt::Bytes;

// Names a control as the forms name it; an element of a control array also
// gets its index.
void name_control(QObject* control, const char* name, int index = -1);
// The "caption" of any control or menu item (text, title or window title)
// and its setter; false when the control has none.
bool has_caption(const QObject* control);
Bytes caption_of(const QObject* control);
void set_caption(QObject* control, const Bytes& caption);

inline constexpr double kTwipsPerPixel = platform::kTwipsPerPixel;
// A length in twips as whole pixels, to the nearest (halves away from zero).
inline int twips_to_pixels(double twips) { return int(std::lround(twips / kTwipsPerPixel)); }

// The main window.
class VorlanForm : public QMainWindow {
  Q_OBJECT
 public:
  VorlanForm();
  ~VorlanForm() override;

  // What the window's events run beyond its own layout and closing: the
  // load stages, the layout by application, the timer, the second-level bar
  // and the exit items call the subsystems, so app/ binds them when the
  // window is made (app/main_window_wiring.cpp). Unbound, an event does
  // nothing.
  struct Handlers {
    std::function<void(VorlanForm&)> load, resize, timer2;
    std::function<void(VorlanForm&, int, Qt::MouseButton)> dos_mouse_down;
    std::function<void(VorlanForm&, int)> dos_mouse_move, contextual_click;
    std::function<void(VorlanForm&, const char*)> exit_item;
    // Step 6 of the clean-up: what the run started outside (the office).
    std::function<void()> close_services;
  };
  Handlers handlers;

  // Start-up of the window, both stages; ends the program when an
  // automation server the application needs cannot be started.
  void Form_Load();
  // The close request: asks text 2703 unless the program itself is closing.
  void Form_QueryUnload(bool& cancel);
  // The clean-up of the run; safe to run more than once.
  void Form_Unload();
  // Lays the window out for its application.
  void Form_Resize();

  void Timer1_Timer() {}
  void Timer2_Timer();
  void lastcommand_Click() {}

  // The second-level bar.
  void dos_MouseDown(int index, Qt::MouseButton button);
  void dos_MouseMove(int index);
  void dos_MouseUp() {}
  // The popup of the second-level bar.
  void contextual_Click(int index);

  // The exit items.
  void mnuFileExit_Click();
  void fin_de_programa_Click();
  void Fin_de_sesion_Click();
  void Finalizar_Click();

  // The window's placement as the user left it (the settings store, in
  // twips of the client area), brought onto the screen; and its save.
  void restore_placement(rt::Trap& t);
  void save_placement(rt::Trap& t);

  // ------------------------------------------------------------ controls
  view::DrawingSurface* Picture1 = nullptr;
  // Takes the drawing surface that app/ makes for Picture1 (seen here as a
  // plain widget) and gives it its place in the window's design.
  void set_picture(view::DrawingSurface* surface, QWidget* widget);
  QWidget* picture_widget() const { return picture_widget_; }
  QToolBar* tbToolBar = nullptr;
  std::map<int, QAction*> tbButtons;  // toolbar buttons 1..11
  QFrame* Frame1 = nullptr;           // the command panel
  std::map<int, QPushButton*> uno;    // 0 (design copy) .. 18
  QFrame* Frame4 = nullptr;           // the second-level bar
  std::map<int, QPushButton*> dos;    // 0 (hidden) .. 48
  QListWidget* masinfo = nullptr;     // the message list
  QPlainTextEdit* Text1 = nullptr;
  QLineEdit *Text2 = nullptr, *Text3 = nullptr, *Text4 = nullptr, *Text5 = nullptr, *Text6 = nullptr, *Text7 = nullptr,
            *Text8 = nullptr, *Text9 = nullptr, *Text10 = nullptr;
  QLabel* textoinf = nullptr;     // help line
  QLabel* pictureinfb = nullptr;  // info box
  QListWidget* sysinfo = nullptr;  // the system-information box, filled at start-up
  FlexGrid *flex1 = nullptr, *Flex2 = nullptr;
  QListWidget *relacplant = nullptr, *plantList = nullptr, *List1 = nullptr, *lospuntos = nullptr,
              *lastlistb = nullptr, *procesos = nullptr, *proceso = nullptr, *procesoptions = nullptr;
  QComboBox *hojas1 = nullptr, *Hojas2 = nullptr;
  QTreeWidget *TreeView1 = nullptr, *TreeView2 = nullptr, *TreeView3 = nullptr;
  QPushButton *lastmensaje = nullptr, *lastmensajeb = nullptr, *lastmensajec = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr;
  QPushButton* lastcommand = nullptr;  // the status button
  std::map<int, QLabel*> Labels;       // Label1 .. Label8
  QProgressBar* ProgressBar1 = nullptr;
  std::map<int, QGroupBox*> opciones_frame;
  // The option panels' frames and controls (forms/option_panels.cpp): the
  // sections panel opciones_frame(0) and the correction panel's twin
  // opciones_frame(1).
  std::map<int, QGroupBox*> Frame3;
  std::map<int, QCheckBox*> Check1, Check2;
  std::map<int, QRadioButton*> Option2;
  std::map<int, QLabel*> Label9, Label10, Label11, Label12;
  std::map<int, QPushButton*> Command4;
  QGroupBox* Frame2 = nullptr;
  // Text11(0..4): the values of the title block beside their captions
  // Label13(0..4), in Frame2.
  std::map<int, QLineEdit*> Text11, Text12, Text13, Text14;
  std::map<int, QLabel*> Label13;
  // The scale frame's read-out (element 3), written by the repaint.
  std::map<int, QLineEdit*> Text15;
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;  // the 50 ms timer, disabled in the design
  QMenu* contextual1 = nullptr;
  std::map<int, QAction*> contextual1_items;

  // Menus and their items. Arrays of items are indexed as the menus number
  // them; an item that opens a sub-menu is that sub-menu's action.
  QMenu *mnuFile = nullptr, *mnuficheros = nullptr, *mnuEdit = nullptr, *mnuView = nullptr, *verificar_ = nullptr,
        *opciones = nullptr, *parametros_ = nullptr, *graficos = nullptr, *mnuVer = nullptr, *Contorneado = nullptr,
        *Invertir = nullptr, *medic_pcdmis = nullptr, *plantillas = nullptr, *correcciones = nullptr,
        *metrolog_menu = nullptr, *pcdmis_menu = nullptr, *utiles = nullptr, *mnuTools = nullptr,
        *mnuWindow = nullptr, *mnuHelp = nullptr;
  // The items of the file-reading menu mnuficheros.
  QAction* salir = nullptr;
  std::map<int, QAction*> leevda;
  // ISO programs to VDA-FS files.
  QMenu* isovda = nullptr;
  QAction *isovdafile = nullptr, *salirisovda = nullptr;
  // Options (verdos 0..34) and parameters (para_metros 0..10) with their
  // sub-menus.
  std::map<int, QAction*> verdos, verdoss, verdost, verdosu, verdosv, verdosw, verdoswa, verdosx;
  std::map<int, QAction*> para_metros, para_metros_a, para_metros_b, para_metros_c, curva_corregida;
  std::map<int, QAction*> vista_xy, ver_menu, verificaciones;
  QAction *ver_menus = nullptr, *menuacti = nullptr;
  QAction *mnuFileNew = nullptr, *mnuFileOpen = nullptr, *mnuFileClose = nullptr, *mnuFileSave = nullptr,
          *mnuFileSaveAs = nullptr, *mnuFileSaveAll = nullptr, *mnuFileProperties = nullptr,
          *mnuFilePageSetup = nullptr, *mnuFilePrintPreview = nullptr, *mnuFilePrint = nullptr,
          *mnuFileSend = nullptr, *mnuFileExit = nullptr;
  std::map<int, QAction*> mnuFileMRU;
  QAction *mnuEditUndo = nullptr, *mnuEditCut = nullptr, *mnuEditCopy = nullptr, *mnuEditPaste = nullptr,
          *mnuEditPasteSpecial = nullptr;
  QAction *mnuViewToolbar = nullptr, *mnuViewStatusBar = nullptr, *mnuViewRefresh = nullptr,
          *mnuViewOptions = nullptr, *mnuViewWebBrowser = nullptr, *mnuToolsOptions = nullptr;
  QAction *mnuWindowNewWindow = nullptr, *mnuWindowCascade = nullptr, *mnuWindowTileHorizontal = nullptr,
          *mnuWindowTileVertical = nullptr, *mnuWindowArrangeIcons = nullptr;
  QAction *mnuHelpContents = nullptr, *mnuHelpSearchForHelpOn = nullptr, *mnuHelpAbout = nullptr;
  QAction *fin_de_programa = nullptr, *Fin_de_sesion = nullptr, *finalizar = nullptr;
  QAction *factormet = nullptr, *factorpcdem = nullptr, *ep_metrolog = nullptr, *ep_pcdmis = nullptr;
  // The curve-correction menus: "Correciones" (correcciones, items
  // iniciar), the point menus, the corrected curve (items curva_corregida),
  // the zero line and "Geometría".
  QMenu *crearpuntos = nullptr, *anadirpuntos = nullptr, *curvacorregida = nullptr, *lineacero = nullptr,
        *geometria = nullptr;
  std::map<int, QAction*> iniciar, crea_puntos, anade_puntos, linea_cero, opci_medicion;
  // The customer workbook menu "Trevo" and its items 0 to 4.
  QMenu* opciones_trevo = nullptr;
  std::map<int, QAction*> opcionesTrevo;
  QStatusBar* sbStatusBar = nullptr;
  // The measuring machine's menu "Configuración" (config_med, with the
  // communication sub-menu config_com), the parameter sets' menu
  // "Configuracion" (configu_raciones) and the toolbar's probe-orientation
  // list Combo1.
  QMenu *configuracion_med = nullptr, *cofigu_racion = nullptr;
  std::map<int, QAction*> config_med, config_com, configu_raciones;
  QComboBox* Combo1 = nullptr;
  // The scripts, ISO-to-TNC, restrictions, Z-cancelling, sections, personal
  // tools and filter menus. The templates items are found by name.
  QMenu *guiones = nullptr, *iso_a_tnc = nullptr, *limitar_por_restriccion = nullptr, *anula_zetas = nullptr,
        *secciones = nullptr, *mis_cosas = nullptr, *filtros_de_entrada = nullptr, *ficheros_filtros = nullptr;
  std::map<int, QAction*> inicio_guiones, definir_restriccion, busca_secciones, cambia_hyper, filtros_inn,
      ficheros_filtross;
  QAction *coge_iso = nullptr, *fin_de_iso_a_tnc = nullptr, *geo_pcdmis = nullptr, *medir_pcdmis = nullptr;

  // ------------------------------------------------------------ scale
  // The user scale of the client area: (x1, y1) top-left, (x2, y2)
  // bottom-right; positions of the window's controls are in these units.
  struct Scale {
    double x1 = -1000, y1 = -1000, x2 = 1000, y2 = 1000;
  };
  void set_scale(double x1, double y1, double x2, double y2) { scale_ = {x1, y1, x2, y2}; }
  const Scale& scale() const { return scale_; }
  double ScaleWidth() const { return scale_.x2 - scale_.x1; }
  double ScaleHeight() const { return scale_.y2 - scale_.y1; }
  // A control's rectangle in the window's current scale units.
  struct Box {
    double left = 0, top = 0, width = 0, height = 0;
  };
  Box box(const QWidget* control) const;
  // Places a control; an unset value keeps what it was.
  void place(QWidget* control, std::optional<double> left, std::optional<double> top,
             std::optional<double> width = std::nullopt, std::optional<double> height = std::nullopt);
  // A control's size in twips (the window's scale set to twips).
  double width_tw(const QWidget* control) const;
  double height_tw(const QWidget* control) const;
  // The client area in pixels.
  QSize client_size() const;
  // Docks the drawing surface at the top: as wide as the client area at every
  // size of the window, `height_tw` high, behind every other control.
  void dock_picture_at_top(double height_tw);
  bool picture_docked() const { return picture_dock_height_tw_ > 0; }

  bool unloaded() const { return unloaded_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build_menus();
  void apply_box(QWidget* control);
  void apply_picture_dock();

  Scale scale_;
  QWidget* picture_widget_ = nullptr;
  std::map<const QWidget*, Box> boxes_;  // in units of scale 0..1 of the client area
  bool unloaded_ = false;
  double picture_dock_height_tw_ = 0;
  bool placement_restored_ = false;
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

// The list panel beside the main window: the measured points, re-pass sets,
// film sequences, template elements or CAD elements in the grid flex1, the
// buttons Command1(0) to (6) under it, the floating cell editor Text1, and
// List1 and Combo1 of the CAD lists. Its handlers are measurement/'s,
// bound by app/; sizes are in twips as the layout counts them.
class miscoForm : public QWidget {
  Q_OBJECT
 public:
  miscoForm();
  FlexGrid* flex1 = nullptr;
  std::map<int, QPushButton*> Command1;
  QLineEdit* Text1 = nullptr;
  QListWidget* List1 = nullptr;
  QComboBox* Combo1 = nullptr;
  // The designed size in twips.
  static constexpr int kDesignedWidth = 12465, kDesignedHeight = 6555;
  // Place and size in twips.
  int width_twips() const { return width() * 15; }
  int height_twips() const { return height() * 15; }
  static QSize pixels_for_twips(int w, int h) { return {std::max(1, w / 15), std::max(1, h / 15)}; }
  void resize_twips(int w, int h) { resize(pixels_for_twips(w, h)); }
  // A close request from the panel's own close box (reason 0, a close the
  // window system sends): the handler may cancel it; any other close passes.
  std::function<void(bool& cancel)> Form_QueryUnload_handler;
  std::function<void()> Form_Resize_handler;
  std::function<void(int index)> Command1_Click_handler;
  std::function<void()> Text1_Change_handler, Text1_LostFocus_handler;
  std::function<void(int key)> Text1_KeyPress_handler;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The forms by name; the first use creates and loads them.
VorlanForm& Vorlan();
SelemForm& Selem();
StipoForm& Stipo();
miscoForm& misco();

bool vorlan_loaded();
// The main window's caption; its design caption while it is not loaded.
Bytes main_window_caption();
// Runs the main window's clean-up once (also from Abort) and closes it.
void unload_main_window();
// Deletes every form (tests start from a clean slate).
void unload_all_forms();
// Deletes every loaded form but the main window, the last loaded first.
void unload_other_forms();
// The names of the loaded forms, in load order.
std::vector<std::string> loaded_forms();

// Deletes every file that aborrar.dat lists, then the list itself (not in
// application mode 143). Only files inside the temp folder are ever deleted.
void delete_working_files();
// True when a line of aborrar.dat names a file inside the run's temp folder.
bool is_working_file(const Bytes& path);
// True when that file is a regular file (not a link) whose real folder lies
// inside the real temp folder.
bool deletable_working_file(const Bytes& path);

}  // namespace forms
