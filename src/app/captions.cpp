#include "app/captions.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "app/about.h"
#include "app/app_files.h"
#include "app/template_filters.h"
#include "forms/combinadas.h"
#include "forms/designed_captions.h"
#include "forms/desplazamientos.h"
#include "forms/form_registry.h"
#include "forms/puntosurf.h"
#include "forms/side_forms.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "video/capture.h"
#include "video/ostiva.h"
#include "video/state.h"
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

// The window titles of the templates and the video applications.
const char* const kTemplatesProductTitle = "TablaMed";
const char* const kVideoTitleEs = "KTR Vídeo - películas";
const char* const kVideoTitleEn = "KTR Video - films";

// The record of each text of a language's message table; where several
// records hold one text, the last, which for a caption is the command
// panel's (its pages' texts follow the menus').
std::map<Bytes, int> text_records(int language) {
  std::map<Bytes, int> records;
  const std::vector<Bytes> texts = table_texts(language);
  for (size_t i = 0; i < texts.size(); ++i)
    if (!texts[i].empty()) records[texts[i]] = int(i + 1);
  return records;
}

// The bar's captions are copied from the panel in the language of the day,
// and the installation delivers them in Spanish: a caption that only the
// other language's table holds shows the chosen language's text of that
// record. The user's own words, and the file, stay as they are.
void bar_in_language(rt::Trap& t, VorlanForm& v) {
  const int chosen = state().language == 1 ? 1 : 2;
  const std::map<Bytes, int> mine = text_records(chosen), other = text_records(3 - chosen);
  for (int i = 1; i <= kBarButtonCount; ++i) {
    const Bytes caption = rt::trim(rt::from_qstring(v.dos.at(i)->text()));
    const auto found = other.find(caption);
    if (caption.empty() || mine.count(caption) || found == other.end()) continue;
    const Bytes word = rt::trim(quiet_text(found->second));
    if (!word.empty()) t([&] { set_wrapped_caption(v.dos.at(i), rt::to_qstring(word)); });
  }
}

}  // namespace

// texts: 30 31 109 137 1614-1617 1619-1687 1688-1783 1784-1799 1800-1882 4989 4990 4991 4992
void captions() {
  // The platform's own words (file dialogs, an edit box's menu) follow too.
  platform::QtDialogs::speak_program_language();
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
  // The correction application's menu titles. The other applications that
  // show these menus take the same texts, so that a title reads in the
  // language chosen there too; the Spanish texts are the design's titles.
  title(v.mnuficheros, text(1875));
  if (s.app_mode == 17) title(v.mnuVer, "Ver");
  title(v.crearpuntos, text(1876));
  title(v.anadirpuntos, text(1877));
  title(v.curvacorregida, text(1878));
  title(v.lineacero, text(1879));
  title(v.graficos, text(1880));
  if (s.app_mode == 17) title(v.opciones, text(1881));
  title(v.verificar_, text(1882));
  // texts: 8711-8713
  title(v.Contorneado, text(8711));
  title(v.utiles, text(8712));
  title(v.cofigu_racion, text(8713));
  // The other menus of the bar that the design titles in Spanish.
  // texts: 8714-8728
  title(v.Invertir, text(8714));
  title(v.anula_zetas, text(8715));
  title(v.configuracion_med, text(8716));
  title(v.correcciones, text(8717));
  title(v.metrolog_menu, text(8718));
  title(v.pcdmis_menu, text(8719));
  title(v.geometria, text(8720));
  title(v.guiones, text(8721));
  title(v.limitar_por_restriccion, text(8722));
  title(v.medic_pcdmis, text(8723));
  title(v.mis_cosas, text(8724));
  title(v.mnuEdit, text(8725));
  title(v.mnuTools, text(8726));
  title(v.mnuWindow, text(8727));
  title(v.secciones, text(8728));
  // The stock File and View menus, shown in the general and video
  // applications, are laid out with Spanish words of their own.
  // texts: 8800 8801
  title(v.mnuFile, text(8800));
  title(v.mnuView, text(8801));
  bar_in_language(t, v);
  // The video window's row of buttons, in the video application only.
  // texts: 1883-1896
  if (s.app_mode == 19) {
    video::OstivaForm& o = video::Ostiva();
    for (int i = 0; i <= 13; ++i) t([&] { o.Command3.at(i)->setText(rt::to_qstring(text(1883 + i))); });
  }
  captions_b();
}

namespace {

// The filter trees' relabelling: (node key, text number or fixed word).
struct NodeText {
  int place;
  int number;
  const char* word;
};
// clang-format off
const NodeText kValueTreeTexts[] = {
    {1, 0, "METROLOG"}, {2, 0, "PCDMIS"}, {3, 0, "TUTOR"}, {4, 4629, nullptr}, {8, 4630, nullptr},
    {9, 4631, nullptr}, {15, 4632, nullptr}, {16, 4633, nullptr}, {20, 4634, nullptr}, {21, 4635, nullptr},
    {22, 4632, nullptr}, {23, 4636, nullptr}, {27, 4634, nullptr}, {28, 4635, nullptr}, {29, 4632, nullptr},
    {30, 4637, nullptr}, {31, 0, "DIST"}, {35, 4632, nullptr}, {36, 4629, nullptr}, {40, 0, "TP"},
    {41, 0, "T"}, {42, 4638, nullptr}, {46, 0, "TP"}, {47, 0, "T"}, {48, 4631, nullptr}, {52, 0, "DF"},
    {53, 0, "TP"}, {54, 0, "T"}, {55, 4639, nullptr}, {59, 0, "DF"}, {60, 0, "TP"}, {61, 0, "T"},
    {62, 4637, nullptr}, {66, 0, "TP"}, {67, 0, "T"}, {68, 0, "Picks"}, {72, 4638, nullptr},
    {73, 0, "DS"}, {74, 0, "AXY"}, {75, 0, "AXZ"}, {76, 0, "AYZ"}, {77, 4631, nullptr},
    // The PC-DMIS kind made after the three branches follows the language too.
    {81, 2304, nullptr}};
// clang-format on

// Relabels the nodes of `tree` found by their keys. A tree built smaller
// (one software's branch alone) lacks some keys: those nodes are not there
// to relabel, and the others keep their own texts.
void relabel_tree(rt::Trap& t, QTreeWidget* tree, bool value_tree, const NodeText* first, const NodeText* last) {
  if (tree->topLevelItemCount() == 0) return;
  std::map<Bytes, QTreeWidgetItem*> by_key;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) by_key[filter_node_key(*it)] = *it;
  for (const NodeText* n = first; n != last; ++n) {
    const Bytes caption = n->word ? Bytes(n->word) : text(n->number);
    const auto found = by_key.find(filter_tree_key(n->place, value_tree));
    if (found != by_key.end()) t([&] { found->second->setText(0, rt::to_qstring(caption)); });
  }
}

// The design words of the correction panels and the machine forms that the
// text tables hold, by the design's caption without its blanks.
// texts: 3480-3484 3487 1804-1806 1808 1871 8401 3267 4841 3251 1618 1792 8802
const std::map<QString, int> kDesignWords = {
    {QStringLiteral("Crear puntos"), 3480},      {QStringLiteral("Borrar puntos"), 3481},
    {QStringLiteral("Par\u00e1metro inicio"), 3482}, {QStringLiteral("Par\u00e1metro final"), 3483},
    {QStringLiteral("A\u00f1adir puntos"), 3484},    {QStringLiteral("Generar resto"), 3487},
    {QStringLiteral("Por distancia"), 1804},     {QStringLiteral("Por tolerancia"), 1805},
    {QStringLiteral("N\u00ba de puntos"), 1806},     {QStringLiteral("Tolerancia"), 1808},
    {QStringLiteral("M\u00e1quinas"), 1871},         {QStringLiteral("Aceptar"), 8401},
    {QStringLiteral("Abrir"), 3267},             {QStringLiteral("Guardar"), 4841},
    {QStringLiteral("Imprimir"), 3251},          {QStringLiteral("Ayuda"), 1618},
    {QStringLiteral("Eliminar"), 1792},          {QStringLiteral("Ayuda \u00bfQu\u00e9 es esto?"), 8802}};
const std::set<QString> kDesignWordForms = {QStringLiteral("Vorlan"), QStringLiteral("Corr_Curv"),
                                            QStringLiteral("Asociar"), QStringLiteral("maquinas"),
                                            QStringLiteral("conexion")};

// The current language's word for a design caption, with the design's
// leading blanks; nothing for a caption that is not one of the words, or
// without the tables (a form loaded before they open).
std::optional<QString> design_word(const QString& design) {
  const auto found = kDesignWords.find(design.trimmed());
  if (found == kDesignWords.end()) return std::nullopt;
  const Bytes word = rt::trim(quiet_text(found->second));
  if (word.empty()) return std::nullopt;
  return design.left(design.indexOf(design.trimmed())) + rt::to_qstring(word);
}

// A toolbar button's caption and tooltip the same way.
void translate_design_word(QAction* a) {
  if (!a->property("design_caption").isValid()) a->setProperty("design_caption", a->text());
  if (const auto caption = design_word(a->property("design_caption").toString())) {
    a->setText(*caption);
    a->setToolTip(*caption);
  }
}

// Gives a control whose design caption is one of those words the word of the
// current language, keeping the design's leading blanks. The design caption
// is kept on the control the first time, so a later switch finds it again.
void translate_design_word(QWidget* w) {
  QVariant design = w->property("design_caption");
  if (!design.isValid()) {
    if (w->isWindow()) design = w->windowTitle();
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) design = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w)) design = l->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w)) design = g->title();
    else return;
    w->setProperty("design_caption", design);
  }
  const auto caption = design_word(design.toString());
  if (!caption) return;
  if (w->isWindow()) w->setWindowTitle(*caption);
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(*caption);
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(*caption);
  else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(*caption);
}

// The caption of the video window's frame-size button follows the switch as
// it stands: a language switch must not change the size of grabbed frames.
int frame_size_caption(int flag) { return flag == 1 ? 217 : 200; }

}  // namespace

// texts: 563 2565 2566 3104 3105 4906 4907 4629-4639 2304 2025-2027 2317-2325 2657-2659 2680-2694
// texts: 2787-2796 2807-2828 4993-4995 3100-3103 3623-3636 117 23-27 146-151 1274-1280 4846
// texts: 4931 4932 41 44 47 90 93 4997-5027 4764-4766 4908-4929 200 217
void captions_b() {
  rt::Trap t("captions_b");
  State& s = state();
  const int m = s.app_mode;
  const bool templates = template_mode(m);
  auto q = [](const Bytes& b) { return rt::to_qstring(b); };
  auto label = [&](QLabel* l, const Bytes& caption) { t([&] { l->setText(q(caption)); }); };
  auto button = [&](QAbstractButton* b, const Bytes& caption) { t([&] { b->setText(q(caption)); }); };
  auto item = [&](QAction* a, const Bytes& caption) { t([&] { a->setText(q(caption)); }); };
  auto title = [&](QMenu* menu, const Bytes& caption) { t([&] { menu->setTitle(q(caption)); }); };
  VorlanForm& v = Vorlan();

  // 1. The surface-point panel's placeholders (step 17 gives the words).
  PuntosurfForm& p = Puntosurf();
  for (int i = 0; i <= 3; ++i) label(p.Label1.at(i), text(563));
  for (int i = 0; i <= 2; ++i) button(p.Command1.at(i), text(563));
  t([&] { p.Combo1->clear(); });
  for (int i = 0; i < 2; ++i) t([&] { p.Combo1->addItem(q(text(563))); });

  // 2. The window's title by application and language.
  auto window_title = [&](const Bytes& caption) { t([&] { v.setWindowTitle(q(caption)); }); };
  for (int language : {1, 2}) {
    if (s.language != language) continue;
    const bool es = language == 1;
    if (templates) window_title(Bytes(kTemplatesProductTitle) + (es ? " (Plantillas)" : " (Templates)"));
    if (m == 16 || m == 22) window_title(rt::from_utf8(es ? "Medición" : "Measurement"));
    if (m == 17) window_title(es ? "Correcciones" : "Corrections");
    if (m == 18) window_title(es ? "Contorneado" : "Contouring");
    if (m == 19) window_title(rt::from_utf8(es ? kVideoTitleEs : kVideoTitleEn));
    if (m == 20) window_title("Punzones");
    if (m == 21) window_title(rt::from_utf8(es ? "Verifica Medición" : "Verif Measurement"));
  }

  // 3. The templates' grid heads, buttons and filter trees.
  if (templates) {
    miscoForm& g = misco();
    const int heads[] = {3104, 3105, 4906, 4907};
    for (int c = 1; c <= 4; ++c) t([&] { g.flex1->set_text(0, c, text(heads[c - 1])); });
    button(v.Command1, text(2565));
    button(v.Command2, text(2566));
    relabel_tree(t, v.TreeView1, true, std::begin(kValueTreeTexts), std::end(kValueTreeTexts));
    NodeText elements[3], data[9];
    for (int i = 0; i < 3; ++i) elements[i] = {i + 1, 2025 + i, nullptr};
    for (int i = 0; i < 9; ++i) data[i] = {i + 1, 2317 + i, nullptr};
    relabel_tree(t, v.TreeView2, false, std::begin(elements), std::end(elements));
    relabel_tree(t, v.TreeView3, false, std::begin(data), std::end(data));
  }

  // 4, 5. The About box of the running application.
  t([&] { aplicaciones(); });
  frmAboutForm& about = frmAbout();
  t([&] { about.setWindowTitle(q("About:" + s.about_title)); });
  label(about.lblDisclaimer, "");
  t([&] {
    const QIcon icon(QString::fromStdString(platform::map_path(kIconPath.path()).string()));
    about.setWindowIcon(icon);
    about.picIcon->setPixmap(icon.pixmap(32, 32));
  });
  t([&] { about.cmdSysInfo->hide(); });
  // The box word for OK: the form's own text is Spanish only.
  // texts: 8401
  button(about.cmdOK, text(8401));
  if (QWidget* d = forms::detail::find_form("Desplazamientos"))
    t([&] { static_cast<forms::DesplazamientosForm*>(d)->set_button_words(); });
  label(about.lblTitle, text(2657) + s.about_title);
  t([&] { s.message_text = text(2658); });
  label(about.lblVersion, s.message_text + "v2.1.006");
  t([&] {
    about.lblDescription->setText(
        q(text(2659) + s.about_description + "\r" + s.about_contact).replace(QLatin1Char('\r'), QLatin1Char('\n')));
  });

  // 6. The point-taking options.
  cogepunForm& pick = cogepun();
  label(pick.Label12.at(1), text(2680));
  label(pick.Label12.at(2), "Fin");
  for (int i = 3; i <= 12; ++i) label(pick.Label12.at(i), text(2678 + i));
  for (int i = 1; i <= 4; ++i) t([&] { pick.Label12.at(i)->setToolTip(q(text(2690 + i))); });

  // 7, 8. The approximation panel's two earlier sets; 11 to 13 leave the
  // contouring set on it.
  aproximacionForm& a = aproximacion();
  auto panel_title = [&](const Bytes& caption) { t([&] { a.setWindowTitle(q(caption)); }); };
  panel_title(text(2787));
  for (int i = 1; i <= 6; ++i) label(a.Label1.at(i), text(2787 + i));
  t([&] { s.message_text = text(2794) + std::to_string(geometry::numerics().fixed_point_count); });
  label(a.Label1.at(7), s.message_text);
  label(a.Label1.at(8), text(2795));
  label(a.Label1.at(9), text(2796));
  panel_title(text(2807));
  label(a.Label1.at(1), text(2808));
  t([&] { a.Label1.at(2)->setVisible(true); });
  for (int i = 2; i <= 5; ++i) label(a.Label1.at(i), text(2807 + i));
  label(a.Label1.at(6), " " + formato(double(geometry::numerics().fixed_point_count), "#####0") + text(2813));
  label(a.Label1.at(7), text(2814));
  label(a.Label1.at(8), text(2815));
  label(a.Label1.at(9), text(4993));
  label(a.Label1.at(10), text(2816));
  label(a.Label1.at(11), text(2817));
  const struct {
    int script, label, on, off;
  } marks[] = {{1, 7, 2818, 2819}, {2, 8, 2820, 2821}, {3, 9, 4994, 4995}, {4, 10, 2822, 2823}, {5, 11, 2824, 2825}};
  for (const auto& k : marks) {
    const Bytes on = text(k.on), off = text(k.off);
    label(a.Label1.at(k.label), v.inicio_guiones.at(k.script)->isChecked() ? on : off);
  }
  for (int i = 12; i <= 14; ++i) label(a.Label1.at(i), text(2814 + i));

  // 9. The templates' list panel.
  if (templates) {
    miscoForm& g = misco();
    t([&] { g.setWindowTitle(q(text(3100))); });
    button(g.Command1.at(0), text(3101));
    button(g.Command1.at(1), text(3102));
    button(g.Command1.at(3), text(3103));
    const int heads[] = {3104, 3105, 4906, 4907};
    for (int c = 1; c <= 4; ++c) t([&] { g.flex1->set_text(0, c, text(heads[c - 1])); });
  }

  // 10, 11. The contouring set, its values in force.
  if (compensation_mode(m)) panel_title(text(3623));
  const machining::State& mach = machining::state();
  const Bytes mask = "####0.0###";
  label(a.Label1.at(1), text(3624));
  label(a.Label1.at(2), text(3625));
  label(a.Label1.at(3), text(3626) + formato(mach.machining_tool_radius * 2, mask));
  label(a.Label1.at(4), text(3627) + formato(mach.machining_allowance_a, mask));
  label(a.Label1.at(5), "EP: " + formato(mach.machining_allowance_b, mask));
  for (int i = 6; i <= 10; ++i) label(a.Label1.at(i), text(3622 + i));
  label(a.Label1.at(11), text(3633) + formato(mach.pass_step_a, mask));
  // Text 3634 is fetched and at once replaced by 3635, as it always was.
  t([&] { s.message_text = text(3634); });
  label(a.Label1.at(12), text(3635) + formato(mach.pass_step_b, mask));
  label(a.Label1.at(13), text(3636));

  // 12, 13. The panels' own captions and the tangents in force.
  t([&] { pick.setWindowTitle(q(text(117))); });
  panel_title(text(23));
  label(a.Label1.at(3), text(s.tangent_at_start == 1 ? 24 : 25));
  label(a.Label1.at(4), text(s.tangent_at_end == 1 ? 26 : 27));

  // 14. The point-creation items with the correction panel's boxes.
  Corr_CurvForm& corr = Corr_Curv();
  const struct {
    std::map<int, QAction*>* items;
    int index, number, box;
  } points[] = {{&v.anade_puntos, 7, 146, 6}, {&v.anade_puntos, 5, 147, 7}, {&v.anade_puntos, 6, 148, 0},
                {&v.crea_puntos, 8, 149, 6},  {&v.crea_puntos, 6, 150, 7},  {&v.crea_puntos, 7, 151, 0}};
  for (const auto& k : points)
    t([&] { k.items->at(k.index)->setText(q(text(k.number) + rt::trim(rt::from_qstring(corr.Text15.at(k.box)->text())))); });

  // 15. The video forms, in the video application only.
  if (m == 19) {
    video::OstivaForm& o = video::Ostiva();
    button(o.Command3.at(18), text(frame_size_caption(video::state().frame_size_switch)));
    CombinadasForm& c = Combinadas();
    t([&] { c.flex1->set_text(c.flex1->row(), c.flex1->col(), text(1274)); });
    for (int col = 2; col <= 4; ++col) {
      t([&] { c.flex1->set_current(c.flex1->row(), col); });
      t([&] { c.flex1->set_text(c.flex1->row(), c.flex1->col(), text(1273 + col)); });
    }
    button(c.Command1.at(0), text(1278));
    button(c.Command1.at(2), text(1279));
    button(c.Command1.at(5), text(1280));
    t([&] {
      const int speed = o.Slider3->value() * 20;
      o.inici.at(9)->setText(q(text(4846) + (speed < 0 ? "" : " ") + std::to_string(speed) + "%"));
    });
    t([&] { o.setWindowTitle(q(text(4931))); });
    t([&] { c.setWindowTitle(q(text(4932))); });
    video::CienfotosForm& series = video::cienfotos();
    button(series.Command1.at(0), "Reset");
    button(series.Command1.at(1), "Reset");
    button(series.Command1.at(2), text(41));
    button(series.Command1.at(3), text(44));
    label(series.Label1.at(0), text(47));
    label(series.Label1.at(1), text(90));
    label(series.Label1.at(2), text(93));
    for (int i = 13; i >= 0; --i) button(o.Command3.at(i), text(5010 - i));
    // The repeat and pause buttons keep saying what is in force, and once a
    // film is open the range labels hold its numbers, not their names.
    const video::State& vs = video::state();
    const std::pair<QAbstractButton*, int> buttons[] = {
        {o.cmdopen, 5011},
        {o.repeat, vs.repeat_on == 1 ? 4855 : 5012},
        {o.cmdforward, 5013},
        {o.cmdpause, vs.pause_caption != 0 ? vs.pause_caption : 5014},
        {o.cmdbackward, 5015},
        {o.Command4, 5016},
        {o.cmdexit, 5017},
        {o.cmdclose, 5018},
        {o.cmdplay, 5019}};
    for (auto [b, n] : buttons) button(b, text(n));
    const std::pair<QLabel*, int> labels[] = {{o.inici.at(10), 5020}, {o.inici.at(8), 5021}, {o.inici.at(7), 5022},
                                              {o.inici.at(4), 4764},  {o.inici.at(3), 5023}, {o.inici.at(2), 5024},
                                              {o.inici.at(1), 5025},  {o.fina, 5026},        {o.inici.at(0), 5027}};
    const QLabel* const range[] = {o.inici.at(1), o.inici.at(2), o.inici.at(3), o.inici.at(4)};
    for (auto [l, n] : labels)
      if (vs.film_open != 1 || std::find(std::begin(range), std::end(range), l) == std::end(range)) label(l, text(n));
    button(o.Command3.at(15), text(4765));
    button(o.Command3.at(16), text(4766));
  }

  // 16. The filter and help menus, in every application.
  title(v.filtros_de_entrada, text(4908));
  for (int i = 0; i <= 7; ++i) item(v.filtros_inn.at(i), text(4909 + i));
  title(v.ficheros_filtros, text(4917));
  for (int i = 0; i <= 7; ++i) item(v.ficheros_filtross.at(i), text(4918 + i));
  title(v.mnuHelp, text(4926));
  item(v.mnuHelpContents, text(4927));
  item(v.mnuHelpSearchForHelpOn, text(4928));
  item(v.mnuHelpAbout, text(4929));

  // 17. The surface-point panel's words, the same in both languages.
  const char* const words[] = {"Elemento", "Tipo-Medición", "Espesor", "Sin asignar"};
  for (int i = 0; i <= 3; ++i) label(p.Label1.at(i), rt::from_utf8(words[i]));
  const char* const commands[] = {"Borrar último", "Cancelar", "Terminar"};
  for (int i = 0; i <= 2; ++i) button(p.Command1.at(i), rt::from_utf8(commands[i]));
  t([&] { p.Combo1->clear(); });
  t([&] { p.Combo1->addItem(QStringLiteral("Superficie")); });
  t([&] { p.Combo1->addItem(QStringLiteral("Borde")); });

  // The correction panels and the machine forms are laid out with Spanish
  // captions; those the text tables hold follow the language, the design's
  // own caption telling which text each one is.
  for (QWidget* form : QApplication::topLevelWidgets()) {
    if (kDesignWordForms.count(form->objectName())) t([&] { design_words_in_language(*form); });
  }
}

void design_words_in_language(QWidget& form) {
  translate_design_word(&form);
  for (QWidget* w : form.findChildren<QWidget*>()) translate_design_word(w);
  if (auto* v = qobject_cast<VorlanForm*>(&form)) {
    for (auto& [position, a] : v->tbButtons)
      if (!a->isSeparator()) translate_design_word(a);
  }
}

void menudos(const int& code, const int& index) {
  rt::Trap t("menudos ");
  State& s = state();
  constexpr int kFile = 5;
  int16_t entry = 0;
  t([&] { rt::files().close(kFile); });
  t([&] { rt::files().open_random(kFile, kPanelProfilePath, panel_profile_layout.size); });
  t([&] { entry = read_panel_profile(whole_random_file(kFile)).entry(kBarAssignmentEntry); });
  t([&] { rt::files().close(kFile); });
  if (entry == -1) return;
  BarButtonRecord record;
  VorlanForm& v = Vorlan();
  Bytes caption;
  t([&] { caption = rt::from_qstring(v.uno.at(code % 18)->text()); });
  t([&] { forms::set_wrapped_caption(v.dos.at(index), code == 30000 ? QString() : rt::to_qstring(caption)); });
  t([&] { s.dos_button_codes.at(size_t(index)) = code - 18; });
  record.caption.set(caption);
  record.code.set(std::to_string(code - 18));
  t([&] { rt::replace_records(kBarButtonsPath, kBarButtonSlot, {{index, bar_button_layout.encode(record)}}); });
}

}  // namespace app
