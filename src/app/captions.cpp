#include "app/captions.h"

#include <QAction>
#include <QMenu>

#include "app/about.h"
#include "forms/bar_files.h"
#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "correction/corr_curv.h"
#include "correction/correction_menus.h"
#include "forms/corr_curv.h"
#include "frame/formatting.h"
#include "geometry/numerics.h"
#include "frame/working_files.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"

namespace app {

using namespace frame;
using namespace forms;

FaceState& face_state() {
  static FaceState face;
  return face;
}

namespace {

// The plain number after a label: a blank for a sign that is not negative,
// "." as the point, no zero before it.
Bytes fixed_number(double v) {
  Bytes n = rt::rtrim(rt::print_number(v));
  for (const char* zero : {" 0.", "-0."})
    if (n.compare(0, 3, zero) == 0) n.erase(1, 1);
  return n;
}
// The same number standing alone, with a zero before the point.
Bytes plain_number(double v) {
  Bytes n = rt::trim(rt::print_number(v));
  if (!n.empty() && n[0] == '.') n.insert(0, "0");
  if (n.size() > 1 && n[0] == '-' && n[1] == '.') n.insert(1, "0");
  return n;
}

const Bytes kOutputZ = "Sacar trayectoria en cota Z: ", kSafetyZ = "Plano de seguridad en cota Z: ";
const Bytes kTensionMask = " ######0.0## ";

}  // namespace

// texts: 30 31 109 137 1614-1617 1619-1687 1688-1783 1784-1799 1800-1882 4989 4990 4991 4992
void captions() {
  if (!vorlan_loaded()) {
    captions_b();
    return;
  }
  rt::Trap t("captions");
  VorlanForm& v = Vorlan();
  State& s = state();
  auto title = [&](QMenu* m, const Bytes& caption) { t([&] { m->setTitle(rt::to_qstring(caption)); }); };
  auto set = [&](QAction* a, const Bytes& caption) { t([&] { a->setText(rt::to_qstring(caption)); }); };
  auto run = [&](std::map<int, QAction*>& items, int first_item, int last_item, int first_text) {
    for (int i = first_item; i <= last_item; ++i) set(items.at(i), text(first_text + i - first_item));
  };
  auto named = [&](const char* name) { return v.findChild<QAction*>(QString::fromLatin1(name)); };

  title(v.plantillas, text(1614));
  title(v.opciones, text(1615));
  title(v.filtros_de_entrada, text(1616));
  title(v.ficheros_filtros, text(1617));
  title(v.mnuHelp, text(1618));
  // texts: 1613
  // The parameter menu's title follows the language too.
  title(v.parametros_, text(1613));
  int n = 1619;
  for (const char* item : {"openpcdemis", "openoutput", "fileordenado", "leeplantilla_buscando", "leeplant",
                           "guardaplant", "cogemult", "ejecuplant", "ejecuta_con_uno_solo", "borrarasignaciones",
                           "borramultfich", "copiaportap", "plantilla_auto", "fintablas"})
    set(named(item), text(n++));
  run(v.busca_secciones, 0, 8, 1633);
  // The sections' marks are the user's after the first pass.
  if (face_state().sections_marked == 0) {
    for (int i : {5, 6, 7}) t([&] { v.busca_secciones.at(i)->setChecked(true); });
    face_state().sections_marked = 1;
  }
  run(v.cambia_hyper, 0, 38, 1642);
  set(v.cambia_hyper.at(39), text(4989));
  run(v.cambia_hyper, 40, 46, 1681);
  set(v.cambia_hyper.at(47), "libera_en_textos_a_file");

  set(v.para_metros.at(0), text(1688));
  set(v.para_metros.at(1), text(4990));
  set(v.para_metros.at(2), text(1689, 1690) + fixed_number(s.active_param_1));
  set(v.para_metros.at(3), text(1691));
  set(v.para_metros.at(4), text(1692));
  set(v.para_metros.at(5), text(1693) + plain_number(s.active_param_9));
  set(v.para_metros.at(6), text(1694) + plain_number(s.active_param_10));
  set(v.para_metros.at(7), text(1695) + plain_number(s.active_param_11));
  set(v.para_metros.at(8), text(1696));
  set(v.para_metros.at(9), text(1697));
  set(v.para_metros.at(10), text(1698) + rt::trim(fixed_number(s.active_param_14)));
  set(v.para_metros_a.at(0), text(1699));
  set(v.para_metros_a.at(1), kOutputZ + fixed_number(s.path_output_z));
  set(v.para_metros_b.at(0), kSafetyZ + fixed_number(s.safety_plane_z));
  set(v.para_metros_b.at(1), text(1700) + fixed_number(s.active_param_3));
  set(v.para_metros_c.at(0), text(1701));
  set(v.para_metros_c.at(1), text(1702));

  run(v.configu_raciones, 0, 3, 1703);
  run(v.vista_xy, 0, 8, 1707);
  run(v.leevda, 0, 12, 1716);
  set(v.leevda.at(14), text(109));
  set(v.leevda.at(15), text(137));
  set(v.leevda.at(17), text(1729));
  run(v.definir_restriccion, 0, 9, 1730);

  run(v.verdos, 0, 20, 1740);
  set(v.verdos.at(21), text(1761, 1762));
  set(v.verdos.at(22), text(1763));
  set(v.verdos.at(23), text(1764) + plain_number(s.active_param_9));
  set(v.verdos.at(24), text(1765) + plain_number(s.active_param_10));
  set(v.verdos.at(25), text(1766) + plain_number(s.active_param_11));
  run(v.verdos, 26, 28, 1767);
  set(v.verdos.at(29), text(4991));
  set(v.verdos.at(30), text(1770, 1771) + fixed_number(s.active_param_1));
  set(v.verdos.at(31), text(1772));
  set(v.verdos.at(32), text(1773) + rt::trim(fixed_number(s.active_param_14)));
  set(v.verdos.at(33), text(30));
  set(v.verdos.at(34), text(31));

  run(v.verdoss, 0, 1, 1774);
  run(v.verdost, 0, 1, 1776);
  run(v.verdosu, 0, 1, 1778);
  set(v.verdosu.at(2), "3D");
  set(v.verdosv.at(0), "ISO");
  set(v.verdosv.at(1), text(1780));
  set(v.verdosw.at(0), "ISO");
  set(v.verdosw.at(1), text(1781));
  set(v.verdoswa.at(0), text(1782));
  set(v.verdoswa.at(1), kOutputZ + fixed_number(s.path_output_z));
  set(v.verdosx.at(0), kSafetyZ + fixed_number(s.safety_plane_z));
  set(v.verdosx.at(1), text(1783) + fixed_number(s.active_param_3));

  run(v.inicio_guiones, 0, 2, 1784);
  set(v.inicio_guiones.at(3), text(4992));
  run(v.inicio_guiones, 4, 6, 1787);

  for (int i = 0; i <= 2; ++i) {
    set(v.contextual1_items.at(i), text(1790 + i));
    t([&] { v.contextual1_items.at(i)->setVisible(true); });
  }
  for (int i = 3; i <= 6; ++i) t([&] { v.contextual1_items.at(i)->setSeparator(true); });

  run(v.iniciar, 0, 6, 1793);
  run(v.crea_puntos, 0, 11, 1800);
  t([&] { v.crea_puntos.at(12)->setVisible(false); });
  run(v.anade_puntos, 0, 12, 1812);
  t([&] { v.anade_puntos.at(13)->setVisible(false); });
  run(v.curva_corregida, 0, 2, 1825);
  set(v.curva_corregida.at(3), text(1828) + formato(s.start_tension, kTensionMask));
  set(v.curva_corregida.at(4), text(1829) + formato(s.end_tension, kTensionMask));
  set(v.curva_corregida.at(5), text(1830) + formato(geometry::numerics().smoothing_factor, kTensionMask));
  set(v.curva_corregida.at(6), text(1831));
  t([&] { set(v.curva_corregida.at(7), text(1832) + rt::from_qstring(Corr_Curv().Text12.at(1)->text())); });
  run(v.curva_corregida, 8, 10, 1833);
  run(v.ver_menu, 0, 3, 1836);
  run(v.verificaciones, 0, 2, 1840);
  set(v.linea_cero.at(0), text(1843));
  // The tolerance in force, as the zero-line item that changes it shows it.
  // texts: 2997
  set(v.linea_cero.at(1), text(2997) + formato(correction::zero_line_tolerance(), "#####0.0##"));
  run(v.opcionesTrevo, 0, 4, 1844);
  run(v.opci_medicion, 0, 5, 1849);
  run(v.ficheros_filtross, 0, 7, 1855);
  run(v.filtros_inn, 0, 7, 1863);
  run(v.config_med, 0, 2, 1871);
  for (int i = 3; i <= 5; ++i) set(v.config_med.at(i), "");
  set(v.config_com.at(0), text(1874));
  set(v.config_com.at(1), "USB");
  // The correction menus speak the user's language wherever they show; the
  // application's own menu titles are curve correction's alone.
  title(v.crearpuntos, text(1876));
  title(v.anadirpuntos, text(1877));
  title(v.curvacorregida, text(1878));
  title(v.lineacero, text(1879));
  if (s.app_mode == 17) {
    title(v.mnuficheros, text(1875));
    title(v.mnuVer, "Ver");
    title(v.graficos, text(1880));
    title(v.opciones, text(1881));
    title(v.verificar_, text(1882));
  }
  // The correction panel's value items show its boxes.
  t([&] {
    for (int i : {7, 0, 6}) correction::corrcurvText15_Change(i);
  });
  captions_b();
}

void captions_b() {
  rt::Trap t("captions_b ");
  State& s = state();
  t([&] { aplicaciones(); });
  // texts: 2652
  t([&] {
    Bytes title = text(2652);
    if (!s.about_title.empty()) title += " - " + s.about_title;
    Vorlan().setWindowTitle(rt::to_qstring(title));
  });
}

void menudos(const int& code, const int& index) {
  rt::Trap t("menudos ");
  State& s = state();
  constexpr int kFile = 5;
  int16_t entry = 0;
  t([&] { rt::files().close(kFile); });
  t([&] { rt::files().open_random(kFile, kPanelProfilePath, panel_profile_layout.size); });
  t([&] { entry = panel_profile_layout.decode(rt::files().get(kFile, kBarAssignmentEntry)).entry; });
  t([&] { rt::files().close(kFile); });
  if (entry == -1) return;
  BarButtonRecord record;
  VorlanForm& v = Vorlan();
  Bytes caption;
  t([&] { caption = rt::from_qstring(v.uno.at(code % 18)->text()); });
  t([&] { v.dos.at(index)->setText(rt::to_qstring(caption)); });
  if (code == 30000) t([&] { v.dos.at(index)->setText(QString()); });
  t([&] { s.dos_button_codes.at(size_t(index)) = code - 18; });
  record.caption.set(caption);
  record.code.set(std::to_string(code - 18));
  t([&] { rt::replace_records(kBarButtonsPath, kBarButtonSlot, {{index, bar_button_layout.encode(record)}}); });
}

}  // namespace app
