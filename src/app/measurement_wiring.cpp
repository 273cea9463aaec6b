// Binds the measuring machine's menus, dialogs, toolbar list and manual
// point entry to their handlers in measurement/.

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

#include "app/measurement_wiring.h"
#include "forms/forms.h"
#include "forms/machine_forms.h"
#include "forms/puntosurf.h"
#include "forms/side_forms.h"
#include "measurement/edge_point.h"
#include "measurement/machine_config.h"
#include "measurement/manual_point.h"
#include "measurement/metrolog_results.h"
#include "measurement/parameter_set.h"
#include "measurement/probe_link.h"
#include "measurement/punch_panel.h"
#include "measurement/results_readout.h"
#include "measurement/section_curves.h"

namespace app {

// Every handler is wrapped by rt::trapped under a label that names its procedure. The connections
// on the main window's controls use the window as context object and those on a dialog's controls
// use that dialog, so Qt drops each connection when its context object goes away.
void bind_measurement(forms::VorlanForm& v) {
  QObject::connect(v.configuracion_med, &QMenu::aboutToShow, &v, rt::trapped("configuracion_med_Click ", [] { measurement::configuracion_med_Click(); }));
  // Index 1 is passed over: that element gets no handler here.
  for (int i : {0, 2, 3, 4, 5})
    QObject::connect(v.config_med.at(i), &QAction::triggered, &v, rt::trapped("config_med_Click ", [i] { measurement::config_med_Click(i); }));
  for (int i : {0, 1})
    QObject::connect(v.config_com.at(i), &QAction::triggered, &v, rt::trapped("config_com_Click ", [i] { measurement::config_com_Click(i); }));
  QObject::connect(v.cofigu_racion, &QMenu::aboutToShow, &v, rt::trapped("cofigu_racion_Click ", [] { measurement::cofigu_racion_Click(); }));
  for (int i = 0; i <= 3; ++i)
    QObject::connect(v.configu_raciones.at(i), &QAction::triggered, &v,
                     rt::trapped("configu_raciones_Click ", [i] { measurement::configu_raciones_Click(i); }));
  // QComboBox::activated fires only when the user picks a row, so filling the list from code does
  // not run the handler.
  QObject::connect(v.Combo1, qOverload<int>(&QComboBox::activated), &v,
                   rt::trapped<int>("Combo1_Click ", [](int row) { measurement::Combo1_Click(row); }));
  // The window may hold no List1; the double click is then left unbound.
  if (v.List1)
    QObject::connect(v.List1, &QListWidget::itemDoubleClicked, &v, rt::trapped("List1_DblClick ", [] { measurement::List1_DblClick(); }));
  // Element 0 is looked up only after count has found it, so a window without it leaves the
  // reading of sections unbound.
  if (QAction* read_sections = v.busca_secciones.count(0) ? v.busca_secciones.at(0) : nullptr)
    QObject::connect(read_sections, &QAction::triggered, &v, rt::trapped("lee_secciones_mmc ", [] { measurement::lee_secciones_mmc(); }));

  forms::MaquinasForm& m = forms::maquinas();
  for (int i : {0, 1})
    QObject::connect(m.Command1.at(i), &QPushButton::clicked, &m, rt::trapped("maquinas_Command1_Click ", [i] { measurement::maquinas_Command1_Click(i); }));
  forms::ConexionForm& c = forms::conexion();
  for (int i : {0, 1})
    QObject::connect(c.Command1.at(i), &QPushButton::clicked, &c, rt::trapped("conexion_Command1_Click ", [i] { measurement::conexion_Command1_Click(i); }));
  // These dialog events are plain callback members, not Qt signals: an assignment replaces the
  // handler set before, and no trap is put round the call here.
  c.label_clicked = [](int i) { measurement::conexion_Label1_Click(i); };

  forms::SinMaquinaForm& s = forms::Sin_Maquina();
  for (int i : {0, 1})
    QObject::connect(s.Command1.at(i), &QPushButton::clicked, &s,
                     rt::trapped("Sin_Maquina_Command1_Click ", [i] { measurement::Sin_Maquina_Command1_Click(i); }));
  forms::resultados().resized = [] { measurement::resultados_Form_Resize(); };
  forms::ResulpunzonesForm& punches = forms::resulpunzones();
  punches.closed = [] { measurement::resulpunzones_closed(); };
  punches.system_clicked = [] { measurement::Sist_Ref_Click(); };
  forms::PuntosurfForm& p = forms::Puntosurf();
  QObject::connect(p.Combo1, qOverload<int>(&QComboBox::activated), &p,
                   rt::trapped<int>("Puntosurf_Combo1_Click ", [](int) { measurement::Puntosurf_Combo1_Click(); }));
}

// Called at the end of the second stage of the menu sets for every mode, so its choice stands over
// what a set did to the list.
void machine_menus(int app_mode) {
  forms::VorlanForm& v = forms::Vorlan();
  const bool list_shown = !(app_mode == 17 || app_mode == 18 || app_mode == 20 || app_mode == 21);
  // A widget on a toolbar is shown and hidden through the action that holds it; hiding the widget
  // itself would not last.
  for (QAction* a : v.tbToolBar->actions())
    if (v.tbToolBar->widgetForAction(a) == v.Combo1) a->setVisible(list_shown);
  // Mode 17, for example, hides the list and leaves it unfilled, while mode 16 shows it and fills
  // it.
  if (list_shown) measurement::carga_orientaciones();
}

}  // namespace app
