// Every application's face after start-up, checked control by control: the
// steps of each application's menu set are written out below as its
// description gives them (one step per control, in order, a control named
// twice set twice), together with what the start-up does around the set.
// The state they leave on every control they name must be the state the
// program leaves, in Spanish and in English; the menu bar must hold exactly
// the menus no step hid, in bar order. Then the menus' captions and the
// command panel's pages, each by its text number, in both languages.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/menu_sets.h"
#include "app_fixture.h"
#include "commands/options.h"
#include "commands/panel_parts.h"
#include "forms/asociar.h"
#include "forms/corr_curv.h"
#include "forms/puntosurf.h"
#include "forms/side_forms.h"
#include "frame/texts.h"
#include "platform/cmm.h"

namespace {

// The top-level menus in bar order; the shared popup is never in the bar.
const char* const kBar[] = {"mnuFile", "mnuEdit", "mnuView", "mnuTools", "mnuWindow", "mnuficheros", "mnuVer",
                            "Invertir", "Contorneado", "utiles", "correcciones", "crearpuntos", "anadirpuntos",
                            "curvacorregida", "lineacero", "guiones", "iso_a_tnc", "geometria", "medic_pcdmis",
                            "limitar_por_restriccion", "correccionesmetrolog", "correccionespcdmis", "isovda",
                            "anula_zetas", "plantillas", "secciones", "graficos", "verificar_", "opciones",
                            "parametros_", "cofigu_racion", "mis_cosas", "filtros_de_entrada", "ficheros_filtros",
                            "opciones_trevo", "configuracion_med", "mnuHelp"};

// What the start-up does for every application around its set: the caption
// pass's own marks and items, then the toolbar buttons.
const char* const kLoadStep =
    "check busca_secciones(5-7); show contextual(0-2); hide crea_puntos(12) anade_puntos(13);"
    "hide tbToolBar(1-3) tbToolBar(5) tbToolBar(7); disable tbToolBar(9) tbToolBar(11);"
    "hide tbToolBar(9) tbToolBar(11)";

// Shared by modes 3, 34 and 35. The steps are played in order and the last one on a control
// counts. A name without brackets, such as tbToolBar, is the control itself and not one of its
// numbered items. On the bar this set leaves Contorneado, graficos, opciones, parametros_,
// cofigu_racion, configuracion_med and mnuHelp.
const char* const kCompensation =
    "show aproximacion;"
    "hide tbToolBar; hide verdos(15);"
    "hide opciones_trevo lineacero curvacorregida anadirpuntos crearpuntos verificar_ contextual1 mnuEdit mnuFile"
    " mnuView mnuTools mnuWindow mnuficheros correcciones Invertir utiles guiones iso_a_tnc geometria medic_pcdmis"
    " correccionesmetrolog correccionespcdmis isovda limitar_por_restriccion;"
    "hide dos(1-48); hide tbToolBar;"
    "hide correccionesmetrolog correccionespcdmis isovda anula_zetas plantillas;"
    "hide verdos(3) verdos(2) verdos(1) verdos(5) verdos(8) verdos(4); uncheck verdos(0);"
    "hide verdos(12) verdos(13) verdos(14) verdos(11) verdos(10) verdos(7) verdos(17-21);"
    "check ver_menus; show graficos; show aproximacion; hide mis_cosas; hide verdos(9); hide TreeView1;"
    "hide filtros_de_entrada secciones ficheros_filtros; hide opciones_frame(0) opciones_frame(1) Frame2;"
    "hide contextual1; hide Selem Stipo; hide mnuVer";

// Shared by modes 4 and 44. It never names limitar_por_restriccion, graficos or opciones, so the
// bar check expects them to be visible. The panel buttons dos and uno are not named either, and so
// are not checked for these modes.
const char* const kMode4 =
    "hide verdos(15);"
    "hide opciones_trevo lineacero verificar_ curvacorregida anadirpuntos crearpuntos contextual1 mnuEdit mnuFile"
    " mnuHelp mnuView mnuTools mnuWindow mnuficheros correcciones Contorneado Invertir utiles guiones iso_a_tnc"
    " geometria medic_pcdmis correccionesmetrolog correccionespcdmis isovda;"
    "hide tbToolBar; hide correccionesmetrolog correccionespcdmis isovda anula_zetas plantillas;"
    "hide verdos(5) verdos(8); hide mis_cosas; hide verdos(9) verdos(12) verdos(13) verdos(14) verdos(17-26);"
    "hide TreeView1; hide filtros_de_entrada secciones ficheros_filtros;"
    "hide opciones_frame(0) opciones_frame(1) Frame2; hide contextual1; hide Selem Stipo; hide mnuVer";

// Invertir is the menu this set leaves, next to parametros_, cofigu_racion and configuracion_med.
// For verdos(12) only the mark is stated, so whether that item is visible is not checked.
const char* const kMode5 =
    "hide verdos(15);"
    "hide opciones_trevo lineacero verificar_ curvacorregida anadirpuntos crearpuntos contextual1 mnuEdit mnuFile"
    " mnuHelp mnuView mnuTools mnuWindow mnuficheros correcciones Contorneado opciones utiles guiones iso_a_tnc"
    " geometria medic_pcdmis limitar_por_restriccion correccionesmetrolog correccionespcdmis isovda;"
    "hide dos(1-48); hide uno(1-18); hide tbToolBar; hide anula_zetas plantillas graficos;"
    "hide verdos(5) verdos(8); hide mis_cosas; hide verdos(9); uncheck verdos(12); hide verdos(14) verdos(17-26);"
    "hide TreeView1; hide filtros_de_entrada secciones ficheros_filtros;"
    "hide opciones_frame(0) opciones_frame(1) Frame2; hide contextual1; hide Selem Stipo; hide mnuVer";

// The end that modes 6 to 8 share.
#define KTR_STRIPPED_END                                                                         \
  "hide TreeView1; hide filtros_de_entrada secciones ficheros_filtros;"                          \
  "hide opciones_frame(0) opciones_frame(1) Frame2; hide contextual1; hide Selem Stipo; hide mnuVer"

// Leaves guiones and graficos on the bar, next to parametros_, cofigu_racion and
// configuracion_med. The literal before the shared end must close with a semicolon, or the last
// step here and the first one there would run together.
const char* const kMode6 =
    "hide verdos(15);"
    "hide opciones_trevo lineacero verificar_ curvacorregida anadirpuntos crearpuntos contextual1 mnuEdit mnuFile"
    " mnuHelp mnuView mnuTools mnuWindow mnuficheros correcciones Contorneado Invertir opciones utiles iso_a_tnc"
    " geometria medic_pcdmis limitar_por_restriccion;"
    "hide dos(1-48); hide tbToolBar; hide correccionesmetrolog correccionespcdmis isovda anula_zetas plantillas;"
    "hide verdos(5) verdos(8); hide mis_cosas; hide verdos(9) verdos(14) verdos(17-26);" KTR_STRIPPED_END;

// Shared by modes 7 and 77. Here iso_a_tnc is the menu left, and graficos is hidden, unlike in
// mode 6.
const char* const kMode7 =
    "hide verdos(15);"
    "hide opciones_trevo lineacero verificar_ curvacorregida anadirpuntos crearpuntos contextual1 mnuEdit mnuFile"
    " mnuHelp mnuView mnuTools mnuWindow mnuficheros correcciones Contorneado Invertir opciones utiles guiones"
    " geometria medic_pcdmis limitar_por_restriccion;"
    "hide dos(1-48); hide uno(1-18); hide tbToolBar;"
    "hide correccionesmetrolog correccionespcdmis isovda anula_zetas plantillas graficos;"
    "hide verdos(5) verdos(8) verdos(14) verdos(17-26); hide mis_cosas; hide verdos(9);" KTR_STRIPPED_END;

// The set is cut in two so that mode 88 can put a step in the middle. The halves are macros
// because only string literals, not pointers to them, are joined at compile time. Of the
// application menus, medic_pcdmis is the one not hidden here.
#define KTR_MODE8_START                                                                                         \
  "hide verdos(15);"                                                                                            \
  "hide opciones_trevo lineacero verificar_ curvacorregida anadirpuntos crearpuntos contextual1 mnuEdit mnuFile" \
  " mnuHelp mnuView mnuTools mnuWindow mnuficheros correcciones Contorneado Invertir opciones utiles iso_a_tnc"  \
  " geometria guiones limitar_por_restriccion;"                                                                 \
  "hide dos(1-48); hide tbToolBar;"                                                                             \
  "hide correccionesmetrolog correccionespcdmis isovda anula_zetas plantillas graficos;"
#define KTR_MODE8_END \
  "hide verdos(5) verdos(8); hide mis_cosas; hide verdos(9) verdos(14) verdos(17-26);" KTR_STRIPPED_END

const char* const kMode8 = KTR_MODE8_START KTR_MODE8_END;
// Differs from mode 8 by one step, which hides two items that are not top-level menus. The menus
// expected on the bar are therefore the same for both modes.
const char* const kMode88 = KTR_MODE8_START "hide medir_pcdmis geo_pcdmis;" KTR_MODE8_END;

// Modes 9 to 12 differ in their first step, the menus of their sixth step,
// where the value tree is hidden and the last step.
std::string exchange_set(int mode) {
  const bool nine = mode == 9;
  // Each list leaves out what its mode keeps: 9 keeps correccionesmetrolog, 10 correccionespcdmis,
  // 11 isovda and graficos, 12 anula_zetas. A mode outside 9 to 12 makes the look-up throw, so a
  // new mode needs its entry here.
  const std::map<int, const char*> sixth = {
      {9, "correccionespcdmis isovda anula_zetas plantillas graficos"},
      {10, "correccionesmetrolog isovda anula_zetas plantillas graficos"},
      {11, "correccionesmetrolog correccionespcdmis anula_zetas plantillas"},
      {12, "correccionesmetrolog correccionespcdmis isovda plantillas graficos"}};
  // Mode 9 has no step for verdos(15), so nothing is claimed about that item there.
  std::string s = nine ? "" : "hide verdos(15);";
  s += "hide opciones_trevo lineacero verificar_ curvacorregida anadirpuntos crearpuntos contextual1 mnuEdit mnuFile"
       " mnuHelp mnuView mnuTools mnuWindow mnuficheros correcciones Contorneado Invertir opciones utiles guiones"
       " iso_a_tnc geometria medic_pcdmis limitar_por_restriccion;"
       "hide dos(1-48); hide uno(1-18); hide tbToolBar;";
  s += std::string("hide ") + sixth.at(mode) + ";";
  s += "hide verdos(5) verdos(8); hide mis_cosas; hide verdos(9) verdos(14) verdos(17-26);";
  // Both orders hide the same four controls and leave the same state. They are kept apart only to
  // follow each mode's own steps.
  s += nine ? "hide filtros_de_entrada TreeView1 secciones ficheros_filtros;"
            : "hide TreeView1; hide filtros_de_entrada secciones ficheros_filtros;";
  s += "hide opciones_frame(0) opciones_frame(1) Frame2; hide contextual1; hide Selem Stipo;";
  // Mode 9 does not hide configuracion_med, so that menu is expected on its bar; in modes 10 to 12
  // it must be gone.
  s += nine ? "hide mnuVer" : "hide mnuVer configuracion_med";
  return s;
}

// Builds the sets of modes 14 and 141 to 145. They share one long list, and the steps that depend
// on the mode are put in at the place where they belong, because a later step overrides an earlier
// one.
std::string templates_set(int mode) {
  std::string s = "caption 805; hide verdos(15); hide opciones_trevo;";
  // Comes after the step that hides the same menu, so for 144 and 145 it ends visible. Put before
  // that step it would have no effect.
  if (mode == 144 || mode == 145) s += "show opciones_trevo;";
  s += "hide lineacero verificar_ curvacorregida anadirpuntos crearpuntos contextual1 mnuEdit mnuFile mnuView"
       " mnuTools mnuWindow mnuficheros correcciones Contorneado Invertir;"
       "hide verdos(0) verdos(12) verdos(13) verdos(18);"
       "hide utiles guiones iso_a_tnc geometria medic_pcdmis limitar_por_restriccion;"
       "hide dos(1-48); hide uno(1-18); hide tbToolBar;"
       "hide cofigu_racion correccionesmetrolog correccionespcdmis isovda anula_zetas graficos;"
       "hide verdos(6); show verdos(5) verdos(8) verdos(14); hide verdos(22-26);"
       "hide mis_cosas parametros_; hide verdos(27-32);";
  // Undoes the hiding of mis_cosas just above, for mode 144 alone.
  if (mode == 144) s += "show mis_cosas;";
  // TreeView1 is hidden early in this run and shown again at its end, so its expected state is
  // visible. Moving the last step forward would turn that round.
  s += "hide secciones; hide TreeView1; hide opciones_frame(0) opciones_frame(1) Frame2; hide contextual1;"
       "hide Selem Stipo; hide mnuVer configuracion_med; show filtros_de_entrada; hide lastcommand pictureinfb;"
       // The filter trees are built and shown.
       "show TreeView1 TreeView2 TreeView3;";
  // Mode 143 loses its opciones and plantillas menus and says nothing of the three text boxes. The
  // other modes hide the text boxes and keep both menus.
  s += mode == 143 ? "hide opciones plantillas" : "hide Text8 Text9 Text10";
  return s;
}

// Among the menus, graficos and secciones are shown by steps of their own. The verdos items from 1
// to 11 are hidden and verdos(0) is shown. The three Text15 boxes are only disabled, so their
// visibility is not checked.
const char* const kMode15 =
    "caption 806; hide verdos(15);"
    "hide opciones_trevo lineacero verificar_ curvacorregida anadirpuntos crearpuntos contextual1 mnuEdit mnuFile"
    " mnuView mnuTools mnuWindow mnuficheros correcciones Contorneado Invertir opciones utiles guiones iso_a_tnc"
    " geometria medic_pcdmis limitar_por_restriccion;"
    "hide tbToolBar; hide correccionesmetrolog correccionespcdmis isovda anula_zetas plantillas; show graficos;"
    "hide verdos(6) verdos(5) verdos(8) verdos(14) verdos(17-26); hide mis_cosas; hide TreeView1;"
    "hide filtros_de_entrada ficheros_filtros;"
    "hide verdos(1) verdos(3) verdos(2) verdos(7) verdos(9) verdos(11) verdos(10) verdos(4); show verdos(0);"
    "hide contextual1; hide Selem Stipo; hide mnuVer configuracion_med; hide lastcommand pictureinfb;"
    "hide frmAbout.cmdSysInfo; hide mnuHelpSearchForHelpOn; hide TreeView1 TreeView2 TreeView3; show secciones;"
    "disable Text15(0) Text15(1) Text15(2)";

// Modes 16 and 22: the machine's menus; 22 keeps the file menus and hides
// the side forms of the measurement before its set.
std::string measuring_set(int mode) {
  const bool sixteen = mode == 16;
  // In mode 22 misco is shown and then hidden, so it must exist and end hidden. The three forms
  // hidden next to it must also be found when the controls are checked.
  std::string s =
      sixteen ? "caption 810;" : "show misco; hide misco; hide Puntosurf resultados Sin_Maquina; caption 824;";
  s += "hide verdos(15);";
  // The two lists differ in one menu: 16 leaves mnuFile and hides mnuficheros, while 22 does the
  // opposite. The bar check depends on that difference.
  s += sixteen ? "hide opciones_trevo lineacero verificar_ curvacorregida anadirpuntos crearpuntos mnuEdit mnuHelp"
                 " mnuView mnuTools mnuWindow mnuficheros correcciones Contorneado Invertir;"
               : "hide opciones_trevo lineacero verificar_ curvacorregida anadirpuntos crearpuntos mnuEdit mnuFile"
                 " mnuHelp mnuView mnuTools mnuWindow correcciones Contorneado Invertir;";
  // The menu geometria is missing from this list, so it is expected to stay on the bar in both
  // modes.
  s += "hide verdos(12) verdos(13) verdos(14) verdos(17-26);"
       "hide utiles guiones iso_a_tnc medic_pcdmis limitar_por_restriccion correccionesmetrolog correccionespcdmis"
       " isovda anula_zetas plantillas filtros_de_entrada secciones ficheros_filtros;"
       "hide verdos(1-11); hide contextual1 mnuVer; show configuracion_med";
  return s;
}

// The other applications' menus, as modes 17, 18, 20 and 21 hide them.
#define KTR_OTHER_APPLICATIONS                                                                       \
  "hide utiles guiones iso_a_tnc geometria medic_pcdmis limitar_por_restriccion correccionesmetrolog" \
  " correccionespcdmis isovda anula_zetas plantillas;"
// After these steps misco and Asociar are hidden and Corr_Curv is visible. Mode 17 leaves
// Corr_Curv so, while mode 18 hides it in its last step.
#define KTR_SIDE_PANELS_LOADED "show misco; hide misco; show Corr_Curv; show Asociar; hide Asociar;"

// The only set here that names neither the point and curve menus nor verificar_, so they stay on
// the bar. With mnuficheros, graficos and opciones they make up the eight menus whose own titles
// are checked in MenuCaptions for this mode.
const char* const kMode17 =
    KTR_SIDE_PANELS_LOADED
    "caption 818; hide opciones_trevo; hide Combo1; hide tbToolBar(1-3) tbToolBar(5);"
    "disable tbToolBar(9); hide tbToolBar(9); disable tbToolBar(11); hide tbToolBar(11);"
    "hide verificaciones(3); hide contextual1 mnuEdit mnuFile mnuView mnuTools mnuWindow;"
    "hide leevda(0) leevda(3-7); hide verdos(14) verdos(17) verdos(22-26); hide correcciones Contorneado Invertir;"
    "hide verdos(0-11);" KTR_OTHER_APPLICATIONS
    "hide verdos(5) verdos(8) mis_cosas verdos(9) verdos(19-21); hide TreeView1;"
    "hide filtros_de_entrada secciones ficheros_filtros; hide opciones_frame(1); hide configuracion_med;"
    "hide ver_menu(3-4); check ver_menu(0); uncheck ver_menu(1) ver_menu(2)";

// Hides verdos(0-11) as a run and then shows verdos(6) again, so the order of these two steps
// matters. The toolbar buttons 1, 7, 9 and 11 are disabled here; buttons 2, 3 and 5 get their
// hidden state from the load step.
const char* const kMode18 =
    KTR_SIDE_PANELS_LOADED
    "caption 820; show graficos; hide opciones_trevo; hide Combo1;"
    "disable tbToolBar(1) tbToolBar(7) tbToolBar(9) tbToolBar(11);"
    "hide lineacero curvacorregida anadirpuntos crearpuntos; hide verificaciones(3);"
    "hide contextual1 mnuEdit mnuFile mnuView mnuTools mnuWindow; hide leevda(0) leevda(3-5) leevda(7);"
    "hide verdos(14); hide correcciones Contorneado Invertir; hide verdos(0-11); show verdos(6);"
    KTR_OTHER_APPLICATIONS
    "hide verdos(5) verdos(8) mis_cosas verdos(9) verdos(17-21); hide TreeView1;"
    "hide filtros_de_entrada secciones ficheros_filtros; hide opciones_frame(1); hide mnuVer; hide configuracion_med;"
    "hide ver_menu(3-4); check ver_menu(0); uncheck ver_menu(1) ver_menu(2); hide Corr_Curv";

// The one set that shows ver_menu(3) and marks it; the other items from 0 to 4 are hidden. The
// form resulpunzones is shown first, and no later step hides it.
const char* const kMode20 =
    "show resulpunzones;"
    "caption 821; hide opciones_trevo; hide Combo1; hide tbToolBar(1-3) tbToolBar(5);"
    "disable tbToolBar(9); hide tbToolBar(9); disable tbToolBar(11); hide tbToolBar(11);"
    "hide lineacero curvacorregida anadirpuntos crearpuntos verificar_; hide verificaciones(3);"
    "hide contextual1 mnuEdit mnuFile mnuView mnuTools mnuWindow; hide leevda(0) leevda(3-7);"
    "hide verdos(14) verdos(17) verdos(18) verdos(22-26); hide correcciones Contorneado Invertir opciones;"
    "hide verdos(0-11);" KTR_OTHER_APPLICATIONS
    "hide verdos(5) verdos(8); hide mis_cosas; hide verdos(9) verdos(19-21); hide TreeView1;"
    "hide filtros_de_entrada secciones ficheros_filtros; hide opciones_frame(0) opciones_frame(1) Frame2;"
    "hide contextual1; hide configuracion_med; hide ver_menu(0-2) ver_menu(4); show ver_menu(3);"
    // The punch-results item is marked: the form it stands for is on screen.
    "check ver_menu(3)";

// The last step widens an earlier one: first leevda 0, 3 to 5 and 7 are hidden, in the end 0 and 3
// to 12. Items 1 and 2 are never named and so are not checked. Of the side forms only misco is
// loaded and hidden.
const char* const kMode21 =
    "show misco; hide misco;"
    "caption 823; show graficos; hide opciones_trevo; hide Combo1;"
    "disable tbToolBar(1) tbToolBar(7) tbToolBar(9) tbToolBar(11);"
    "hide lineacero curvacorregida anadirpuntos crearpuntos; hide verificaciones(3);"
    "hide contextual1 mnuEdit mnuFile mnuView mnuTools mnuWindow; hide leevda(0) leevda(3-5) leevda(7);"
    "hide verdos(14); hide correcciones Contorneado Invertir; hide verdos(0-11); show verdos(6);"
    KTR_OTHER_APPLICATIONS
    "hide verdos(5) verdos(8); hide mis_cosas; hide verdos(9) verdos(17-26); hide TreeView1;"
    "hide filtros_de_entrada secciones ficheros_filtros; hide opciones_frame(0) opciones_frame(1) Frame2;"
    "hide mnuVer; hide ver_menu(3-4); check ver_menu(0); uncheck ver_menu(1) ver_menu(2); hide configuracion_med;"
    "hide leevda(0) leevda(3-12)";

// One test parameter: the application's mode and the steps of its set.
struct Face {
  int mode;
  // Empty for modes 2 and 19. Mode 2 is checked against the start-up's own steps alone, and for
  // mode 19 the set is not played at all.
  std::string set;
};

// Lists every mode once. Modes that share a set get an entry each, since each is started on its
// own. A mode must not appear twice, because its number makes the test's name.
std::vector<Face> faces() {
  std::vector<Face> out = {{2, ""},          {19, ""},          {3, kCompensation}, {34, kCompensation},
                           {35, kCompensation},
                           {4, kMode4},      {44, kMode4},       {5, kMode5},         {6, kMode6},
                           {7, kMode7},      {77, kMode7},       {8, kMode8},         {88, kMode88},
                           {15, kMode15},    {16, measuring_set(16)}, {17, kMode17},   {18, kMode18},
                           {20, kMode20},    {21, kMode21},      {22, measuring_set(22)}};
  // These sets are built by function because they differ from mode to mode in only a few steps.
  for (int m : {9, 10, 11, 12}) out.push_back({m, exchange_set(m)});
  for (int m : {14, 141, 142, 143, 144, 145}) out.push_back({m, templates_set(m)});
  return out;
}

struct Control {
  std::string name;
  // -1 stands for a control that is not part of a numbered group, or for the group's menu or
  // toolbar itself; real indexes start at 0.
  int index = -1;
  // Orders by name and then by index, which the map in Model needs for its keys. So tbToolBar and
  // tbToolBar(1) are two separate entries.
  bool operator<(const Control& o) const { return std::tie(name, index) < std::tie(o.name, o.index); }
};

// Writes a control the way the steps do, such as verdos(15), so that a failure can be searched for
// in the sets above.
std::string label(const Control& c) {
  return c.index < 0 ? c.name : c.name + "(" + std::to_string(c.index) + ")";
}

struct Expected {
  // An empty value means that no step set this property, and then it is not compared. The three
  // are independent: tbToolBar(9) is both disabled and hidden by the load step, and both are
  // checked.
  std::optional<bool> visible, checked, enabled;
};

struct Model {
  // Holds one entry for each control a step has named, with the last value given to each property.
  std::map<Control, Expected> controls;
  // The text number of the window title; 0 means that no step gave one and the title is not
  // checked.
  int caption = 0;
};

// "a b(3) c(1-4)": the controls of one step, a run rising by one.
std::vector<Control> controls_of(std::istringstream& in) {
  // Reads what is left of the stream, so the caller must have taken the step's verb off first.
  std::vector<Control> out;
  for (std::string word; in >> word;) {
    const size_t open = word.find('(');
    if (open == std::string::npos) {
      out.push_back({word});
      continue;
    }
    // The length leaves out the name and both brackets. In verdos(17-21) the bracket is at 6 and
    // the word has 13 characters, so 13 - 6 - 2 = 5 characters are taken: 17-21.
    const std::string name = word.substr(0, open), range = word.substr(open + 1, word.size() - open - 2);
    const size_t dash = range.find('-');
    // Without a dash the whole range is taken as the number, since a length of npos means up to
    // the end; first and last are then the same. Text that is no number makes stoi throw.
    const int first = std::stoi(range.substr(0, dash));
    const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
    // Both ends count, so c(1-4) gives four controls.
    for (int i = first; i <= last; ++i) out.push_back({name, i});
  }
  return out;
}

// Plays steps on top of what the model already holds, so several calls act as one long list and
// the later call wins.
void play(Model& m, const std::string& steps) {
  std::istringstream all(steps);
  for (std::string step; std::getline(all, step, ';');) {
    std::istringstream in(step);
    std::string op;
    // Passes over a step without a word. This happens in mode 2, whose empty set gives the text ";
    // show Frame4" with nothing before the semicolon.
    if (!(in >> op)) continue;
    // The one step that takes a text number instead of controls, so it must be handled before the
    // words are read as names.
    if (op == "caption") {
      in >> m.caption;
      continue;
    }
    for (const Control& c : controls_of(in)) {
      // Makes the entry when the control is named for the first time. Later steps change only
      // their own property, so a hide after a check keeps the mark.
      Expected& e = m.controls[c];
      if (op == "hide" || op == "show") e.visible = op == "show";
      else if (op == "check" || op == "uncheck") e.checked = op == "check";
      else if (op == "disable") e.enabled = false;
      else ADD_FAILURE() << "no such step: " << op;
    }
  }
}

// Turns a step's name into the live object: forms from the table, then the one control named
// together with its form, then everything else through named_control. The caller checks for null.
QObject* find(const Control& c) {
  // The table is built once and outlives each start, while the test unloads all forms between
  // starts. It therefore keeps functions that are called at each look-up, not the forms'
  // addresses.
  static const std::map<std::string, QWidget* (*)()> forms_by_name = {
      {"Selem", []() -> QWidget* { return &forms::Selem(); }},
      {"Stipo", []() -> QWidget* { return &forms::Stipo(); }},
      {"misco", []() -> QWidget* { return &forms::misco(); }},
      {"aproximacion", []() -> QWidget* { return &forms::aproximacion(); }},
      {"Corr_Curv", []() -> QWidget* { return &forms::Corr_Curv(); }},
      {"Asociar", []() -> QWidget* { return &forms::Asociar(); }},
      {"resulpunzones", []() -> QWidget* { return &forms::resulpunzones(); }},
      {"Puntosurf", []() -> QWidget* { return &forms::Puntosurf(); }},
      {"resultados", []() -> QWidget* { return &forms::resultados(); }},
      {"Sin_Maquina", []() -> QWidget* { return &forms::Sin_Maquina(); }}};
  if (auto f = forms_by_name.find(c.name); f != forms_by_name.end()) return f->second();
  if (c.name == "frmAbout.cmdSysInfo") return forms::frmAbout().cmdSysInfo;
  return app::named_control(c.name, c.index);
}

// Each control's own property, as the program set it.
bool visible(QObject* o) {
  if (auto* a = qobject_cast<QAction*>(o)) return a->isVisible();
  auto* w = qobject_cast<QWidget*>(o);
  // For a child widget isVisible is also false when a parent is hidden, which would blame the
  // control for its parent's state. isHidden tells the widget's own setting. A window has no such
  // parent, so there its real visibility is used.
  return w->isWindow() ? w->isVisible() : !w->isHidden();
}
// Only menu items can carry a mark. The cast gives null for anything else and is not tested, so
// check and uncheck steps must name actions.
bool checked(QObject* o) { return qobject_cast<QAction*>(o)->isChecked(); }
bool enabled(QObject* o) {
  if (auto* a = qobject_cast<QAction*>(o)) return a->isEnabled();
  return qobject_cast<QWidget*>(o)->isEnabled();
}

class MenuFaces : public AppTest, public ::testing::WithParamInterface<Face> {
 protected:
  // Returns nothing because the ASSERT macros need a void function. A failure here ends only this
  // function, so the caller has to ask for it.
  void start_in(int language) {
    const char* activo = "c:\\K_T_R\\data\\activo.prm";
    auto kept = lines(activo);
    // The language is written to index 11, so the file must have at least twelve lines.
    ASSERT_GE(kept.size(), 12u);
    // Replaces the twelfth line only; for language 2 it becomes a space, the 2, two spaces and an
    // apostrophe. All other lines are written back as they were read.
    kept[11] = " " + std::to_string(language) + "  '";
    // Opened as binary so that the line ends are exactly the CR LF written below on every
    // platform.
    std::ofstream out(drive.host(activo), std::ios::binary | std::ios::trunc);
    for (const auto& l : kept) out << l << "\r\n";
    // Closed by hand so that the whole text is on disk before the start-up reads the file.
    out.close();
    const int mode = GetParam().mode;
    if (mode == 8 || mode == 88) {
      // The measuring-program applications start with a program open on the
      // machine's software, one of its commands marked.
      platform::set_cmm_part_program("c:\\K_T_R\\temp\\partprog.txt");
      std::string program;
      // Writes fifty commands, one to a line. Only number 42 has a 1 in its third field:
      // cmd42;point;1;0;1;2.
      for (int i = 1; i <= 50; ++i)
        program += "cmd" + std::to_string(i) + ";point;" + (i == 42 ? "1" : "0") + ";0;1;2\n";
      drive.write_text("c:\\K_T_R\\temp\\partprog.txt", program);
    }
    ASSERT_FALSE(start(mode));
    // Shows that the start-up took the language from the rewritten file. Without this a start in
    // the wrong language could pass, since most checks compare with texts in the current language.
    ASSERT_EQ(frame::state().language, language);
  }
};

// Plays the steps into a model and starts the real program, then compares the two: first each
// named control, then the menu bar, the window title and the error reports.
TEST_P(MenuFaces, EveryControlTheStartUpNamesEndsAsItsStepsLeaveIt) {
  for (int language : {1, 2}) {
    SCOPED_TRACE("language " + std::to_string(language));
    // Both languages run in one test, so the forms and the frame's state are cleared before each
    // start. Otherwise the second start would find what the first one left.
    forms::unload_all_forms();
    frame::state() = {};
    start_in(language);
    // A failed ASSERT in start_in returns only from there. Without this line the checks below
    // would run on a program that did not start.
    if (HasFatalFailure()) return;
    Model m;
    if (GetParam().mode == 19) {
      // The film application shows its own window only.
      play(m, "hide Vorlan");
    } else {
      // The order follows the program: the start-up's own steps, the language marks, the set, and
      // last the frame. A later step on the same control replaces an earlier one, so the calls
      // must not be swapped.
      play(m, kLoadStep);
      // One item of each pair is marked and the other is not. Item 0 belongs to language 1 and
      // item 1 to language 2.
      play(m, language == 1 ? "check verdost(0) para_metros_c(0); uncheck verdost(1) para_metros_c(1)"
                            : "uncheck verdost(0) para_metros_c(0); check verdost(1) para_metros_c(1)");
      // The second-level bar's frame comes forward after the set.
      play(m, GetParam().set + "; show Frame4");
    }

    for (const auto& [c, e] : m.controls) {
      QObject* o = find(c);
      // Stops here when a name leads to nothing, because the checks below use the pointer.
      ASSERT_TRUE(o) << label(c);
      // Only the properties some step has set are compared. EXPECT lets the run go on, so one
      // start reports every control that is wrong.
      if (e.visible) {
        EXPECT_EQ(visible(o), *e.visible) << label(c) << " visible";
      }
      if (e.checked) {
        EXPECT_EQ(checked(o), *e.checked) << label(c) << " checked";
      }
      if (e.enabled) {
        EXPECT_EQ(enabled(o), *e.enabled) << label(c) << " enabled";
      }
    }

    std::vector<std::string> expected_bar, bar;
    for (const char* name : kBar) {
      auto e = m.controls.find({name});
      // A menu without an entry, or with an entry that says nothing of visibility, is expected on
      // the bar. Hence a menu that appears in no step still has to be there.
      if (e == m.controls.end() || e->second.visible.value_or(true)) expected_bar.push_back(name);
    }
    for (QAction* a : forms::Vorlan().menuBar()->actions()) {
      // Hidden menus remain among the bar's actions, so they are passed over and only what the
      // user sees is collected.
      if (!a->isVisible()) continue;
      bar.push_back(rt::from_qstring(a->objectName()));
      // A menu on the bar opens onto something to choose.
      const QList<QAction*> items = a->menu()->actions();
      // A separator or a hidden item does not count, so a menu whose real items are all hidden
      // fails even though its list is not empty.
      const auto offered = [](QAction* i) { return i->isVisible() && !i->isSeparator(); };
      EXPECT_TRUE(std::any_of(items.begin(), items.end(), offered)) << bar.back() << " opens empty";
    }
    // Compares names and order together. A visible menu that is missing from kBar also fails here,
    // as it has no counterpart in the expected list.
    EXPECT_EQ(bar, expected_bar);

    // Sets without a caption step, such as that of mode 4, leave this at 0. The second check is
    // needed because an empty title and an empty text would be equal.
    if (m.caption) {
      EXPECT_EQ(rt::from_qstring(forms::Vorlan().windowTitle()), frame::text(m.caption));
      EXPECT_FALSE(frame::text(m.caption).empty());
    }
    EXPECT_EQ(error_reports(), std::vector<std::string>{});
  }
}

// The suffix makes names such as mode_144, so that one application can be run alone. The test
// library needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Applications, MenuFaces, ::testing::ValuesIn(faces()),
                         [](const auto& info) { return "mode_" + std::to_string(info.param.mode); });

}  // namespace

namespace {

// The menus' captions by text number: a run of items takes consecutive
// texts. Items carrying a value after their label are checked elsewhere.
struct Captioned {
  // The control's name as named_control looks it up.
  const char* name;
  int first, last;  // -1: the menu itself
  // The text of the first item; each next item takes the next number. For verdos 26 to 28 from
  // 1767, item 27 has text 1768 and item 28 has 1769.
  int text;
};

// A group is split wherever its text numbers jump. For example cambia_hyper 0 to 38 takes 1642 to
// 1680, item 39 takes 4989, and items 40 to 46 go on from 1681 to 1687. An item added in the
// middle of a group needs its own row unless the numbers still run on.
const Captioned kCaptioned[] = {
    {"plantillas", -1, -1, 1614},          {"openpcdemis", -1, -1, 1619},      {"openoutput", -1, -1, 1620},
    {"fileordenado", -1, -1, 1621},        {"leeplantilla_buscando", -1, -1, 1622},
    {"leeplant", -1, -1, 1623},            {"guardaplant", -1, -1, 1624},      {"cogemult", -1, -1, 1625},
    {"ejecuplant", -1, -1, 1626},          {"ejecuta_con_uno_solo", -1, -1, 1627},
    {"borrarasignaciones", -1, -1, 1628},  {"borramultfich", -1, -1, 1629},    {"copiaportap", -1, -1, 1630},
    {"plantilla_auto", -1, -1, 1631},      {"fintablas", -1, -1, 1632},        {"busca_secciones", 0, 8, 1633},
    {"cambia_hyper", 0, 38, 1642},         {"cambia_hyper", 39, 39, 4989},     {"cambia_hyper", 40, 46, 1681},
    {"para_metros", 0, 0, 1688},           {"para_metros", 1, 1, 4990},        {"para_metros", 3, 4, 1691},
    {"para_metros", 8, 9, 1696},           {"para_metros_a", 0, 0, 1699},      {"para_metros_c", 0, 1, 1701},
    {"configu_raciones", 0, 3, 1703},      {"vista_xy", 0, 8, 1707},           {"leevda", 0, 12, 1716},
    {"leevda", 14, 14, 109},               {"leevda", 15, 15, 137},            {"leevda", 17, 17, 1729},
    {"definir_restriccion", 0, 9, 1730},   {"verdos", 0, 20, 1740},            {"verdos", 22, 22, 1763},
    {"verdos", 26, 28, 1767},              {"verdos", 29, 29, 4991},           {"verdos", 31, 31, 1772},
    {"verdos", 33, 34, 30},                {"verdoss", 0, 1, 1774},            {"verdost", 0, 1, 1776},
    {"verdosu", 0, 1, 1778},               {"verdosv", 1, 1, 1780},            {"verdosw", 1, 1, 1781},
    {"verdoswa", 0, 0, 1782},              {"inicio_guiones", 0, 2, 1784},     {"inicio_guiones", 3, 3, 4992},
    {"inicio_guiones", 4, 6, 1787},        {"contextual", 0, 2, 1790},         {"iniciar", 0, 6, 1793},
    {"crea_puntos", 0, 5, 1800},           {"crea_puntos", 9, 11, 1809},       {"anade_puntos", 0, 4, 1812},
    {"anade_puntos", 8, 12, 1820},         {"curva_corregida", 0, 2, 1825},    {"curva_corregida", 6, 6, 1831},
    {"curva_corregida", 8, 10, 1833},      {"ver_menu", 0, 3, 1836},           {"verificaciones", 0, 2, 1840},
    {"linea_cero", 0, 0, 1843},            {"opcionesTrevo", 0, 4, 1844},      {"opci_medicion", 0, 5, 1849},
    {"config_med", 0, 2, 1871},            {"config_com", 0, 0, 1874},
    // The filter and help menus take the texts of the pass that runs last.
    {"filtros_de_entrada", -1, -1, 4908},  {"filtros_inn", 0, 7, 4909},        {"ficheros_filtros", -1, -1, 4917},
    {"ficheros_filtross", 0, 7, 4918},     {"mnuHelp", -1, -1, 4926},          {"mnuHelpContents", -1, -1, 4927},
    {"mnuHelpSearchForHelpOn", -1, -1, 4928}, {"mnuHelpAbout", -1, -1, 4929}};

// The same words in both languages.
const std::pair<Control, const char*> kFixedWords[] = {
    {{"cambia_hyper", 47}, "libera_en_textos_a_file"}, {{"verdosu", 2}, "3D"}, {{"verdosv", 0}, "ISO"},
    {{"verdosw", 0}, "ISO"}, {{"config_com", 1}, "USB"}, {{"config_med", 3}, ""}, {{"config_med", 4}, ""},
    {{"config_med", 5}, ""}};

// The curve-correction application names its own menus.
const Captioned kCorrectionTitles[] = {{"mnuficheros", -1, -1, 1875},  {"crearpuntos", -1, -1, 1876},
                                       {"anadirpuntos", -1, -1, 1877}, {"curvacorregida", -1, -1, 1878},
                                       {"lineacero", -1, -1, 1879},    {"graficos", -1, -1, 1880},
                                       {"opciones", -1, -1, 1881},     {"verificar_", -1, -1, 1882}};

// Gives a marked text instead of failing when the control is missing or is no menu item, so the
// comparison in the caller fails and prints the reason.
std::string caption_of(const Control& c) {
  QObject* o = app::named_control(c.name, c.index);
  if (!o) return "<no " + label(c) + ">";
  auto* a = qobject_cast<QAction*>(o);
  return a ? rt::from_qstring(a->text()) : "<not an item>";
}

void expect_captions(const Captioned& row) {
  // A row for the menu itself has -1 as first and last, so the loop runs once with that index.
  // Item and text number go up together.
  for (int i = row.first, n = row.text; i <= row.last; ++i, ++n) {
    const Control c{row.name, i};
    const std::string text = frame::text(n);
    EXPECT_EQ(caption_of(c), text) << label(c) << " text " << n;
    // A text that is missing or only its own number is not a caption.
    EXPECT_FALSE(text.empty() || text == std::to_string(n)) << label(c) << " text " << n;
  }
}

class MenuCaptions : public AppTest {};

// Checks the captions after a start and again after the language is changed in the running
// program. MenuFaces, in contrast, starts anew for each language.
TEST_F(MenuCaptions, EveryCaptionIsItsTextInEitherLanguageAndTheFixedWordsStay) {
  // Mode 17 is tested beside mode 2 because it gives eight of the menus titles of its own. The
  // shared rows must hold in both.
  for (int mode : {2, 17}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    forms::unload_all_forms();
    frame::state() = {};
    ASSERT_FALSE(start(mode));
    for (int language : {1, 2}) {
      SCOPED_TRACE("language " + std::to_string(language));
      // Switches through the language item's own handler, without a new start. All captions have
      // to be set again by that click, or the second round finds the old words.
      if (language == 2) commands::verdost_Click(1);
      ASSERT_EQ(frame::state().language, language);
      for (const Captioned& row : kCaptioned) expect_captions(row);
      // This item's caption is two texts joined, which a row of the table cannot express;
      // kCaptioned therefore leaves out verdos 21.
      EXPECT_EQ(caption_of({"verdos", 21}), frame::text(1761) + frame::text(1762));
      // The expected word does not depend on the language, so the same comparison in both rounds
      // shows that the switch leaves these items alone.
      for (const auto& [c, word] : kFixedWords) EXPECT_EQ(caption_of(c), word) << label(c);
      if (mode == 17) {
        for (const Captioned& row : kCorrectionTitles) expect_captions(row);
        // Here the word is the same in both languages and is compared directly, without a text
        // number.
        EXPECT_EQ(caption_of({"mnuVer"}), "Ver");
      } else {
        // The title of opciones depends on the mode: 1615 here and 1881 in mode 17. That is why it
        // is not among the shared rows.
        expect_captions({"opciones", -1, -1, 1615});
      }
      EXPECT_EQ(error_reports(), std::vector<std::string>{});
    }
    // The language chosen is kept for the next start.
    commands::verdost_Click(0);
  }
}

}  // namespace

namespace {

using Buttons = std::set<int>;

// Adds a to b, both included, to the given set, which is passed by value and so can be nested.
// span(1, 6, span(8, 12, {14, 15, 18})) gives 1 to 6, 8 to 12, 14, 15 and 18.
Buttons span(int a, int b, Buttons more = {}) {
  for (int i = a; i <= b; ++i) more.insert(i);
  return more;
}

struct Page {
  // Also the value the page must leave in menu_page once it is drawn.
  int number;
  // The command that draws the page; it acts on the current mode and language, so both must be set
  // before the call.
  void (*draw)();
  std::map<int, int> texts;  // button -> text number
  // Buttons shown by application: the general column, 17, 18 and 20, 3 34 35.
  Buttons general, correction, contouring, compensation;
  // Empty means that mode 2 shows the general column. Only page 8 fills it, adding buttons 1 and
  // 7.
  Buttons general_in_mode_2;  // where mode 2 differs from the other modes
};

// Texts are compared whether or not the button is shown: on page 1 button 14 must carry text 4371
// even in mode 17, where it is hidden. Button 18 is shown on every page but has no text listed, so
// its caption is not checked.
const Page kPages[] = {
    {0, commands::textos_menu_general,
     {{1, 4349}, {2, 4350}, {3, 4351}, {4, 4352}, {5, 4353}, {7, 4354}, {8, 4355}, {9, 4356}, {10, 4357},
      {11, 4358}, {13, 4359}, {14, 4360}, {15, 4361}},
     span(1, 15, {18}), span(1, 14, {18}), span(1, 15, {18}), {3, 9, 10, 13, 14, 18}, {}},
    {1, commands::textos_menu_fichero,
     {{1, 4362}, {2, 4363}, {3, 4364}, {4, 4365}, {5, 4366}, {8, 4367}, {9, 4368}, {10, 4369}, {11, 4370},
      {14, 4371}, {15, 4372}},
     span(1, 6, span(8, 12, {14, 15, 18})), {1, 6, 12, 18}, span(1, 6, span(8, 12, {14, 15, 18})),
     span(1, 5, span(8, 11, {14, 15, 18})), {}},
    {2, commands::textos_menu_creacion, {{1, 4373}, {3, 4374}, {8, 4375}, {13, 4376}, {15, 4377}, {17, 4378}},
     {1, 3, 6, 8, 12, 13, 15, 17, 18}, {1, 6, 8, 12, 13, 18}, {1, 6, 8, 12, 13, 18}, {1, 3, 8, 13, 15, 17, 18}, {}},
    {8, commands::textos_menu_gestion, {{1, 4379}, {3, 4382}, {4, 4383}, {7, 4380}, {10, 5074}, {13, 4381}},
     {3, 4, 6, 10, 12, 13, 18}, {3, 4, 6, 7, 10, 12, 13, 18}, {3, 4, 6, 7, 10, 12, 13, 18}, {3, 4, 10, 13, 18},
     {1, 3, 4, 6, 7, 10, 12, 13, 18}},
    {15, commands::textos_menu_medicion, {{7, 4384}, {13, 5075}, {14, 5076}, {15, 4385}, {16, 5077}, {17, 4386}},
     span(12, 18, {6, 7}), span(12, 18, {6, 7}), span(12, 18, {6, 7}), span(13, 18, {7}), {}},
};

class PanelPages : public AppTest {};

TEST_F(PanelPages, EveryPageCaptionsItsButtonsAndShowsThemByApplicationInEitherLanguage) {
  // One start serves the whole test. The modes below are set in the state only, and the pages are
  // drawn again under each of them.
  ASSERT_FALSE(start(2));
  auto& v = forms::Vorlan();
  for (int language : {1, 2}) {
    SCOPED_TRACE("language " + std::to_string(language));
    if (language == 2) commands::verdost_Click(1);
    for (const Page& p : kPages) {
      // Modes 22 and 4 use the general column, so page 8 is seen both with and without the
      // exception for mode 2.
      for (int mode : {2, 22, 4, 17, 18, 20, 3, 34, 35}) {
        frame::state().app_mode = mode;
        // Puts the buttons back before each drawing, so that what the page or mode before it left
        // does not count as shown by this one.
        commands::reset_panel_buttons();
        p.draw();
        // Picks the column for the mode. On page 8 mode 2 gets its own set and mode 22 the general
        // one; on page 0 both get the general one, since the set for mode 2 is empty.
        const Buttons& expected = mode == 17                            ? p.correction
                                  : mode == 18 || mode == 20            ? p.contouring
                                  : mode == 3 || mode == 34 || mode == 35 ? p.compensation
                                  : mode == 2 && !p.general_in_mode_2.empty() ? p.general_in_mode_2
                                                                              : p.general;
        // Collects the buttons whose own setting is not hidden, whatever the state of the panel
        // around them. Comparing whole sets catches a button too many as well as one missing.
        Buttons shown;
        for (int b = 1; b <= 18; ++b)
          if (!v.uno.at(b)->isHidden()) shown.insert(b);
        EXPECT_EQ(shown, expected) << "page " << p.number << " mode " << mode;
        EXPECT_EQ(commands::state().menu_page, p.number);
        for (const auto& [button, text] : p.texts) {
          EXPECT_EQ(rt::from_qstring(v.uno.at(button)->text()), frame::text(text))
              << "page " << p.number << " button " << button;
          // Guards the comparison above: a missing text, empty or given as its own number, could
          // otherwise match a button with the same wrong caption.
          EXPECT_FALSE(frame::text(text).empty() || frame::text(text) == std::to_string(text)) << text;
        }
      }
    }
  }
  // Asked once at the end, so it covers every page, mode and language drawn in this test.
  EXPECT_EQ(error_reports(), std::vector<std::string>{});
}

}  // namespace
