// The main window's handlers bound to its controls (see app/forms_wiring.h):
// the drawing surface it holds, the command panel's buttons, the
// second-level bar, the timers, the popup of the bar and every menu item.
#include <QListWidget>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "app/developer_views.h"
#include "app/forms_wiring.h"
#include "app/main_window.h"
#include "app/measurement_wiring.h"
#include "app/office.h"
#include "app/templates_wiring.h"
#include "cad_io/file_menu.h"
#include "commands/panel_process.h"
#include "commands/menus.h"
#include "commands/options.h"
#include "commands/panel.h"
#include "correction/correction_menus.h"
#include "forms/forms.h"
#include "forms/option_panels.h"
#include "measurement/customer_menu.h"
#include "forms/side_forms.h"
#include "frame/state.h"
#include "templates/report_open.h"
#include "templates/results_popup.h"
#include "templates/workbook_open.h"
#include "view/mouse.h"
#include "view/surface.h"

namespace app {

namespace {

// The events of the drawing surface, the panel's buttons and frame, the
// bar's buttons and the labels, handed to their handlers.
class MainWindowEvents : public QObject {
 public:
  explicit MainWindowEvents(forms::VorlanForm& v) : QObject(&v), v_(v) {
    setObjectName(QString::fromLatin1(forms::kWindowFilterName));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // True when a handler took the event.
  bool dispatch(QObject* watched, QEvent* event);
  forms::VorlanForm& v_;
};

bool MainWindowEvents::eventFilter(QObject* watched, QEvent* event) {
  bool taken = false;
  rt::Trap t(rt::from_qstring(watched->objectName()) + "_Event ");
  t([&] { taken = dispatch(watched, event); });
  return taken || QObject::eventFilter(watched, event);
}

bool MainWindowEvents::dispatch(QObject* watched, QEvent* event) {
  // A window being taken apart (no longer among the loaded forms) runs no
  // handler: the events of its dying controls would act on a run that has
  // already been cleaned up.
  if (!forms::vorlan_loaded()) return QObject::eventFilter(watched, event);
  forms::VorlanForm& v = v_;
  const auto type = event->type();
  if (watched == v.Picture1) {
    // The pointer on the drawing surface ends a waiting bar assignment.
    if (type == QEvent::MouseMove) frame::state().bar_assign_pending = 0;
    // A release under a point-taking command takes the point under it.
    if (type == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      developer_keys(key->key(), key->modifiers().testFlag(Qt::KeypadModifier));
    }
    if (view::surface_event(*v.Picture1, event)) return true;
    return QObject::eventFilter(watched, event);
  }
  if ((type == QEvent::KeyPress || type == QEvent::FocusOut) && watched->objectName() == QLatin1String("uno")) {
    const int index = watched->property("Index").toInt();
    if (type == QEvent::FocusOut) {
      commands::uno_LostFocus(index);
    } else {
      const int key = static_cast<QKeyEvent*>(event)->key();
      commands::uno_KeyDown(index, key == Qt::Key_Escape ? 27 : key);
    }
    return QObject::eventFilter(watched, event);
  }
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::Enter &&
      type != QEvent::MouseButtonRelease)
    return QObject::eventFilter(watched, event);
  const QVariant index = watched->property("Index");
  const QString name = watched->objectName();
  if (name == QLatin1String("dos") && index.isValid()) {
    if (type == QEvent::MouseButtonPress) {
      v.dos_MouseDown(index.toInt(), static_cast<QMouseEvent*>(event)->button());
      // The press is handled here; the button does not click.
      return true;
    }
    if (type == QEvent::MouseButtonRelease) {
      v.dos_MouseUp();
      return true;
    }
    v.dos_MouseMove(index.toInt());
  } else if (name == QLatin1String("uno") && index.isValid()) {
    const auto* mouse = type == QEvent::Enter ? nullptr : static_cast<QMouseEvent*>(event);
    const QPoint at = mouse ? mouse->globalPosition().toPoint() : QPoint();
    if (type == QEvent::MouseButtonPress) {
      commands::uno_MouseDown(index.toInt(), mouse->button() == Qt::LeftButton ? 1 : 2, at.x(), at.y());
    } else if (type == QEvent::MouseButtonRelease) {
      commands::uno_MouseUp(index.toInt());
    } else {
      commands::uno_MouseMove(index.toInt());
      if (mouse && mouse->buttons().testFlag(Qt::LeftButton)) commands::uno_MouseDrag(index.toInt(), at.x(), at.y());
    }
  } else if (name.startsWith(QLatin1String("Label")) && type == QEvent::MouseButtonRelease) {
    const int label = name.mid(5).toInt();
    if (label >= 4 && label <= 7) commands::Label_Click(label);
  } else if (watched == v.Frame1 && type == QEvent::MouseMove) {
    commands::Frame1_MouseMove();
  }
  return QObject::eventFilter(watched, event);
}

// A menu item's handler is named after the item, as the reporter names
// procedures.
std::string click_name(const QObject* o) { return rt::from_qstring(o->objectName()) + "_Click "; }

void bind_menus(forms::VorlanForm& v) {
  using forms::frmAbout;
  auto on = [&v](QAction* a, auto handler) { QObject::connect(a, &QAction::triggered, &v, rt::trapped(click_name(a), handler)); };
  auto array = [&](std::map<int, QAction*>& items, auto handler) {
    for (auto& [i, a] : items) {
      if (!a->menu()) on(a, [handler, i = i] { handler(i); });
    }
  };
  auto guarded = [&v](QMenu* m, void (*handler)()) {
    QObject::connect(m, &QMenu::aboutToShow, &v, rt::trapped(click_name(m), handler));
  };
  // A check item whose mark its handler sets: the toolkit's own toggle is
  // undone before the handler runs.
  auto handled_mark = [&v](QAction* a, void (*handler)()) {
    QObject::connect(a, &QAction::triggered, &v, rt::trapped(click_name(a), [a, handler] {
      a->setChecked(!a->isChecked());
      handler();
    }));
  };
  // Every check mark of these menus is set by its handler: the toolkit's own
  // toggle is undone before the handler runs.
  auto handled_marks = [&](std::map<int, QAction*>& items, void (*handler)(int)) {
    for (auto& [i, a] : items) {
      if (a->menu()) continue;
      QObject::connect(a, &QAction::triggered, &v, rt::trapped(click_name(a), [a = a, handler, i = i] {
        if (a->isCheckable()) a->setChecked(!a->isChecked());
        handler(i);
      }));
    }
  };

  on(v.mnuFileNew, commands::mnuFileNew_Click);
  on(v.mnuFileOpen, commands::mnuFileOpen_Click);
  on(v.mnuFileSaveAs, commands::mnuFileSaveAs_Click);
  on(v.mnuFileClose, commands::mnuFileClose_Click);
  on(v.mnuFileSave, commands::mnuFileSave_Click);
  on(v.mnuFileSaveAll, commands::mnuFileSaveAll_Click);
  on(v.mnuFileProperties, commands::mnuFileProperties_Click);
  on(v.mnuFilePageSetup, commands::mnuFilePageSetup_Click);
  on(v.mnuFilePrintPreview, commands::mnuFilePrintPreview_Click);
  on(v.mnuFilePrint, commands::mnuFilePrint_Click);
  on(v.mnuFileSend, commands::mnuFileSend_Click);
  on(v.mnuFileExit, [&v] { v.mnuFileExit_Click(); });

  // Every item of the file menu runs its own index of the dispatch; the last
  // is the exit.
  for (auto& [i, a] : v.leevda) {
    if (!a->isSeparator() && a != v.salir)
      QObject::connect(a, &QAction::triggered, &v, rt::trapped("leevda_Click ", [i = i] { cad_io::leevda_Click(i); }));
  }
  QObject::connect(v.salir, &QAction::triggered, &v, rt::trapped("salir_Click ", [&v] { v.close(); }));
  guarded(v.mnuficheros, commands::mnuficheros_Click);

  on(v.mnuEditUndo, commands::mnuEditUndo_Click);
  on(v.mnuEditCut, commands::mnuEditCut_Click);
  on(v.mnuEditCopy, commands::mnuEditCopy_Click);
  on(v.mnuEditPaste, commands::mnuEditPaste_Click);
  on(v.mnuEditPasteSpecial, commands::mnuEditPasteSpecial_Click);
  guarded(v.mnuEdit, commands::mnuEdit_Click);

  handled_mark(v.mnuViewToolbar, commands::mnuViewToolbar_Click);
  handled_mark(v.mnuViewStatusBar, commands::mnuViewStatusBar_Click);
  on(v.mnuViewRefresh, commands::mnuViewRefresh_Click);
  on(v.mnuViewOptions, commands::mnuViewOptions_Click);
  on(v.mnuViewWebBrowser, commands::mnuViewWebBrowser_Click);

  array(v.verificaciones, commands::verificaciones_Click);
  guarded(v.verificar_, commands::verificar__Click);
  guarded(v.opciones, commands::opciones_Click);
  guarded(v.parametros_, commands::parametros__Click);

  handled_marks(v.verdos, commands::verdos_Click);
  handled_marks(v.verdoss, commands::verdoss_Click);
  handled_marks(v.verdost, commands::verdost_Click);
  handled_marks(v.verdosu, commands::verdosu_Click);
  handled_marks(v.verdosv, commands::verdosv_Click);
  handled_marks(v.verdoswa, commands::verdoswa_Click);
  handled_marks(v.verdosx, commands::verdosx_Click);
  handled_marks(v.para_metros, commands::para_metros_Click);
  handled_marks(v.para_metros_a, commands::para_metros_a_Click);
  handled_marks(v.para_metros_b, commands::para_metros_b_Click);
  handled_marks(v.para_metros_c, commands::para_metros_c_Click);
  handled_marks(v.verdosw, commands::verdosw_Click);

  QObject::connect(v.isovdafile, &QAction::triggered, &v, rt::trapped("isovdafile_Click ", [] { cad_io::isovdafile_Click(); }));

  array(v.opci_medicion, cad_io::opci_medicion_Click);
  array(v.opcionesTrevo, measurement::opcionesTrevo_Click);
  array(v.iniciar, correction::iniciar_Click);
  handled_marks(v.crea_puntos, correction::crea_puntos_Click);
  handled_marks(v.anade_puntos, correction::anade_puntos_Click);
  handled_marks(v.curva_corregida, correction::curva_corregida_Click);
  array(v.linea_cero, correction::linea_cero_Click);
  guarded(v.crearpuntos, correction::crearpuntos_Click);
  guarded(v.anadirpuntos, correction::anadirpuntos_Click);
  guarded(v.curvacorregida, correction::curvacorregida_Click);
  guarded(v.lineacero, correction::lineacero_Click);
  guarded(v.geometria, correction::geometria_Click);

  array(v.vista_xy, commands::vista_xy_Click);
  handled_marks(v.ver_menu, commands::ver_menu_Click);
  handled_mark(v.ver_menus, commands::ver_menus_Click);
  QObject::connect(v.Fin_de_sesion, &QAction::triggered, &v, rt::trapped("Fin_de_sesion_Click ", [&v] { v.Fin_de_sesion_Click(); }));
  QObject::connect(v.finalizar, &QAction::triggered, &v, rt::trapped("Finalizar_Click ", [&v] { v.Finalizar_Click(); }));
  QObject::connect(v.fin_de_programa, &QAction::triggered, &v, rt::trapped("fin_de_programa_Click ", [&v] { v.fin_de_programa_Click(); }));

  on(v.menuacti, commands::menuacti_Click);
  on(v.mnuToolsOptions, commands::mnuToolsOptions_Click);
  on(v.mnuWindowNewWindow, commands::mnuWindowNewWindow_Click);
  on(v.mnuWindowCascade, commands::mnuWindowCascade_Click);
  on(v.mnuWindowTileHorizontal, commands::mnuWindowTileHorizontal_Click);
  on(v.mnuWindowTileVertical, commands::mnuWindowTileVertical_Click);
  on(v.mnuWindowArrangeIcons, commands::mnuWindowArrangeIcons_Click);
  on(v.mnuHelpContents, commands::mnuHelpContents_Click);
  QObject::connect(v.mnuHelpAbout, &QAction::triggered, &v, rt::trapped("mnuHelpAbout_Click ", [] { frmAbout().show(); }));
  guarded(v.mnuHelp, commands::mnuHelp_Click);

  // The templates menu: its first item opens a report into the results grid.
  on(v.plantillas->actions().at(0), templates::openpcdemis_Click);
  on(v.plantillas->actions().at(1), templates::openoutput_Click);
  QObject::connect(v.Hojas2, &QComboBox::activated, &v, rt::trapped<int>("Hojas2_Click ", [](int index) { templates::Hojas2_Click(index); }));
  // The results grid's right button opens the shared popup on its head row.
  v.flex1->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(v.flex1, &QWidget::customContextMenuRequested, &v,
                   rt::trapped<const QPoint&>("flex1_MouseUp ", [&v](const QPoint& at) {
                     const QModelIndex cell = v.flex1->indexAt(at);
                     if (cell.isValid()) templates::flex1_right_button(cell.row(), cell.column());
                   }));
}

}  // namespace

void bind_main_window(forms::VorlanForm& v) {
  // What the window's events run beyond its own layout.
  forms::VorlanForm::Handlers& h = v.handlers;
  h.load = Form_Load;
  h.resize = Form_Resize;
  h.timer2 = Timer2_Timer;
  h.dos_mouse_down = dos_MouseDown;
  h.dos_mouse_move = dos_MouseMove;
  h.contextual_click = contextual_Click;
  h.exit_item = exit_item;
  h.close_services = close_spreadsheet_at_exit;
  // The drawing surface belongs to the view. Its handlers are installed
  // before the window's own drag of the panels, which sees events first.
  auto* events = new MainWindowEvents(v);
  auto* surface = new view::DrawingSurface(v.centralWidget());
  surface->installEventFilter(events);
  v.set_picture(surface, surface);
  for (auto& [i, b] : v.uno) {
    b->installEventFilter(events);
    QObject::connect(b, &QPushButton::clicked, &v, rt::trapped("uno_Click ", [i = i] { commands::uno_Click(i); }));
  }
  v.Frame1->installEventFilter(events);
  for (auto& [i, b] : v.dos) b->installEventFilter(events);
  for (auto& [i, l] : v.Labels) l->installEventFilter(events);
  QObject::connect(v.lastcommand, &QPushButton::clicked, &v, rt::trapped("lastcommand_Click ", [&v] { v.lastcommand_Click(); }));
  QObject::connect(v.Timer1, &QTimer::timeout, &v, rt::trapped("Timer1_Timer ", [&v] { v.Timer1_Timer(); }));
  QObject::connect(v.Timer2, &QTimer::timeout, &v, rt::trapped("Timer2_Timer ", [&v] { v.Timer2_Timer(); }));
  for (auto& [i, a] : v.contextual1_items)
    QObject::connect(a, &QAction::triggered, &v, rt::trapped("contextual_Click ", [&v, i = i] { v.contextual_Click(i); }));
  bind_menus(v);
  bind_measurement(v);
  bind_templates(v);
  // The process lists of the process commands.
  QObject::connect(v.procesos, &QListWidget::itemClicked, &v, rt::trapped("procesos_Click ", [] { commands::procesos_Click(); }));
  QObject::connect(v.proceso, &QListWidget::itemClicked, &v, rt::trapped("proceso_Click ", [] { commands::proceso_Click(); }));
  QObject::connect(v.procesoptions, &QListWidget::itemClicked, &v, rt::trapped("procesoptions_Click ", [] { commands::procesoptions_Click(); }));
}

}  // namespace app
