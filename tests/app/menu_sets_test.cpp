// Each application's face after start-up: the top-level menus in bar order,
// the items, buttons, panels and sizes its set names, the captions and their
// values in both languages, and the machine start-up of the measuring
// applications. The tables are written from the applications' descriptions.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/captions.h"
#include "app/menu_sets.h"
#include "app/template_filters.h"
#include "app_fixture.h"
#include "commands/options.h"
#include "forms/corr_curv.h"
#include "forms/machine_forms.h"
#include "forms/side_forms.h"
#include "frame/texts.h"
#include "platform/cmm.h"
#include "templates/grid_state.h"

namespace {

using Names = std::vector<std::string>;

// Each name comes from the action in the bar, in bar order, so comparing the result with an
// expected list checks the order of the menus as well as which ones are shown.
Names shown_menus() {
  Names out;
  for (QAction* a : forms::Vorlan().menuBar()->actions())
    if (a->isVisible()) out.push_back(a->objectName().toStdString());
  return out;
}

// The visible elements first..last of an array of items.
std::vector<int> shown_items(std::map<int, QAction*>& items, int first, int last) {
  // The indexes come back ascending, which is why expected lists are written in ascending order.
  // Element lookup is by at(), so an index in first..last that the map lacks throws instead of
  // counting as hidden.
  std::vector<int> out;
  for (int i = first; i <= last; ++i)
    if (items.at(i)->isVisible()) out.push_back(i);
  return out;
}

// Sorting puts the extra numbers where shown_items would report them: range(27, 34, {0, 16}) gives
// 0, 16, 27 to 34. Duplicates are kept, so a number in more must lie outside first..last or the
// list can't match.
std::vector<int> range(int first, int last, std::vector<int> more = {}) {
  std::vector<int> out;
  for (int i = first; i <= last; ++i) out.push_back(i);
  out.insert(out.end(), more.begin(), more.end());
  std::sort(out.begin(), out.end());
  return out;
}

// Positions are the map's own keys, counted from 1 to 11 with the separators included, so the
// first button is 1 and not 0.
bool tool_shown(int position) { return forms::Vorlan().tbButtons.at(position)->isVisible(); }
bool tool_enabled(int position) { return forms::Vorlan().tbButtons.at(position)->isEnabled(); }
bool combo_shown() { return !forms::Vorlan().Combo1->isHidden(); }
// Counts with isHidden, which reads the widget's own hidden flag. isVisible would also be false
// whenever a parent is not on screen, and a button the set left alone would then pass for a hidden
// one.
int shown_buttons(std::map<int, QPushButton*>& buttons, int first, int last) {
  int n = 0;
  for (int i = first; i <= last; ++i) n += buttons.at(i)->isHidden() ? 0 : 1;
  return n;
}

// One application's expected face. An empty field means "not checked", not "expected empty":
// caption 0, an empty options list and an empty more each skip their check, while menus is
// compared in every case.
struct SetFace {
  int mode;
  Names menus;
  // The window caption's text number; 0 when the set gives none.
  int caption;
  // The option items left visible, where the set names them.
  std::vector<int> options;
  // Runs last, after the shared checks, with the application already started. It may run the set
  // again or switch the language, so nothing that relies on the untouched start-up face can come
  // after it.
  std::function<void()> more;
};

// The bar order of the general application, which shows all of these. The order matters because
// the list is compared element by element with shown_menus.
const Names kGeneral = {"mnuFile", "mnuEdit", "mnuView", "mnuTools", "mnuWindow", "mnuficheros", "mnuVer", "Invertir",
                        "Contorneado", "utiles", "correcciones", "crearpuntos", "anadirpuntos", "curvacorregida",
                        "lineacero", "guiones", "iso_a_tnc", "geometria", "medic_pcdmis", "limitar_por_restriccion",
                        "correccionesmetrolog", "correccionespcdmis", "isovda", "anula_zetas", "plantillas",
                        "secciones", "graficos", "verificar_", "opciones", "parametros_", "cofigu_racion",
                        "mis_cosas", "filtros_de_entrada", "ficheros_filtros", "opciones_trevo", "configuracion_med",
                        "mnuHelp"};

// Takes no arguments and fetches the forms itself, so that it can stand directly as the last field
// of a table row as well as be called from a row's own checks.
void bar_and_toolbar_hidden() {
  auto& v = forms::Vorlan();
  EXPECT_EQ(shown_buttons(v.dos, 1, 48), 0);
  EXPECT_TRUE(v.tbToolBar->isHidden());
  EXPECT_TRUE(v.TreeView1->isHidden());
  EXPECT_FALSE(forms::Selem().isVisible());
  EXPECT_FALSE(forms::Stipo().isVisible());
}

// The grid panel sized but not shown, the panel items marked as the panels
// stand; in curve correction and contouring the options frame laid out too.
void grid_panel_sized() {
  auto& v = forms::Vorlan();
  EXPECT_TRUE(v.ver_menu.at(0)->isChecked());
  for (int i : {1, 2}) EXPECT_FALSE(v.ver_menu.at(i)->isChecked());
  EXPECT_FALSE(forms::misco().isVisible());
  // Qt gives pixels while the expected sizes are in twips, so each measure is converted first. The
  // tolerance takes up the rounding to whole pixels; at 96 dots per inch one pixel is 1440 / 96 =
  // 15 twips.
  EXPECT_NEAR(forms::misco().frameGeometry().width() * forms::kTwipsPerPixel, 3060, 15);
  EXPECT_NEAR(forms::misco().frameGeometry().height() * forms::kTwipsPerPixel, 4575, 15);
  EXPECT_NEAR(forms::misco().flex1->width() * forms::kTwipsPerPixel, 2895, 15);
  EXPECT_NEAR(forms::misco().flex1->height() * forms::kTwipsPerPixel, 4095, 15);
  EXPECT_FALSE(combo_shown());
}
void correction_panels_laid_out() {
  grid_panel_sized();
  auto& v = forms::Vorlan();
  // The window's resize step lays the frame out again; the set's own layout
  // is seen right after the set.
  const int mode = frame::state().app_mode;
  // The mode is read from the running state so that one function serves both curve correction and
  // contouring. Checks that a row makes after this call see the face as this second run of the
  // steps leaves it.
  app::run_menu_set("menus_" + std::to_string(mode) + " ", app::menu_set_steps(mode));
  EXPECT_NEAR(v.width_tw(v.opciones_frame[1]), 3035, 15);
  EXPECT_NEAR(v.height_tw(v.opciones_frame[1]), 7835, 15);
}

// Each row becomes one test, named by its mode, so a mode may stand here once. The checks are
// stored as functions and fetch the forms when they run, because the table is filled before any
// application has started. The first row copies kGeneral, which therefore has to be defined above
// it.
const SetFace kFaces[] = {
    {2, kGeneral, 0, {}, {}},
    {3, {"Contorneado", "graficos", "opciones", "parametros_", "cofigu_racion", "configuracion_med", "mnuHelp"}, 0,
     range(22, 34, {0, 6, 16}),
     [] {
       auto& v = forms::Vorlan();
       bar_and_toolbar_hidden();
       EXPECT_FALSE(v.verdos.at(0)->isChecked());
       EXPECT_TRUE(v.ver_menus->isChecked());
       EXPECT_TRUE(forms::aproximacion().isVisible());
     }},
    {4, {"limitar_por_restriccion", "graficos", "opciones", "parametros_", "cofigu_racion", "configuracion_med"}, 0,
     range(27, 34, {0, 1, 2, 3, 4, 6, 7, 10, 11, 16}),
     [] {
       // The command panel and the bar stay as the load step left them.
       auto& v = forms::Vorlan();
       // All 48 buttons count as not hidden here, the opposite of the rows that use
       // bar_and_toolbar_hidden, although the toolbar and the tree are hidden in both.
       EXPECT_EQ(shown_buttons(v.dos, 1, 48), 48);
       EXPECT_TRUE(v.tbToolBar->isHidden());
       EXPECT_TRUE(v.TreeView1->isHidden());
     }},
    {5, {"Invertir", "parametros_", "cofigu_racion", "configuracion_med"}, 0, {}, [] {
       auto& v = forms::Vorlan();
       EXPECT_EQ(shown_buttons(v.uno, 1, 18), 0);
       // The option item 12 is offered but starts unticked, so visibility and tick are checked
       // apart.
       EXPECT_TRUE(v.verdos.at(12)->isVisible());
       EXPECT_FALSE(v.verdos.at(12)->isChecked());
     }},
    {6, {"guiones", "graficos", "parametros_", "cofigu_racion", "configuracion_med"}, 0, {}, bar_and_toolbar_hidden},
    {7, {"iso_a_tnc", "parametros_", "cofigu_racion", "configuracion_med"}, 0, {},
     [] { EXPECT_EQ(shown_buttons(forms::Vorlan().uno, 1, 18), 0); }},
    {9, {"correccionesmetrolog", "parametros_", "cofigu_racion", "configuracion_med"}, 0, {}, bar_and_toolbar_hidden},
    {10, {"correccionespcdmis", "parametros_", "cofigu_racion"}, 0, {}, bar_and_toolbar_hidden},
    {11, {"isovda", "graficos", "parametros_", "cofigu_racion"}, 0, {}, bar_and_toolbar_hidden},
    {12, {"anula_zetas", "parametros_", "cofigu_racion"}, 0, {}, bar_and_toolbar_hidden},
    {14, {"plantillas", "opciones", "filtros_de_entrada", "ficheros_filtros", "mnuHelp"}, 805,
     {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 14, 16, 17, 19, 20, 21, 33, 34},
     [] {
       auto& v = forms::Vorlan();
       EXPECT_EQ(shown_buttons(v.uno, 1, 18), 0);
       EXPECT_EQ(shown_buttons(v.dos, 1, 48), 0);
       for (QLineEdit* box : {v.Text8, v.Text9, v.Text10}) EXPECT_TRUE(box->isHidden());
       EXPECT_EQ(v.flex1->fixed_rows(), 1);
     }},
    {143, {"filtros_de_entrada", "ficheros_filtros", "mnuHelp"}, 805, {}, {}},
    {144, {"plantillas", "opciones", "mis_cosas", "filtros_de_entrada", "ficheros_filtros", "opciones_trevo", "mnuHelp"},
     805, {}, {}},
    {145, {"plantillas", "opciones", "filtros_de_entrada", "ficheros_filtros", "opciones_trevo", "mnuHelp"}, 805, {},
     {}},
    {15, {"secciones", "graficos", "parametros_", "cofigu_racion", "mnuHelp"}, 806, range(27, 34, {0, 12, 13, 16}), [] {
       auto& v = forms::Vorlan();
       for (int i = 0; i <= 2; ++i) EXPECT_FALSE(v.Text15.at(i)->isEnabled()) << i;
       EXPECT_FALSE(v.mnuHelpSearchForHelpOn->isVisible());
       EXPECT_EQ(forms::frmAbout().windowTitle(), QStringLiteral("About:"));
       // The label joins a text from the table with a fixed version string, so the second half has
       // to be changed here whenever the application's version changes.
       EXPECT_EQ(rt::from_qstring(forms::frmAbout().lblVersion->text()), frame::text(2658) + "v2.1.006");
     }},
    {16, {"mnuFile", "geometria", "graficos", "opciones", "parametros_", "cofigu_racion", "mis_cosas", "configuracion_med"},
     810, range(27, 34, {0, 16}), {}},
    {17, {"mnuficheros", "mnuVer", "crearpuntos", "anadirpuntos", "curvacorregida", "lineacero", "graficos",
          "verificar_", "opciones", "parametros_", "cofigu_racion", "mnuHelp"},
     818, range(27, 34, {12, 13, 15, 16, 18}),
     [] {
       auto& v = forms::Vorlan();
       // This comes first because it runs the menu set again. The item and button checks below
       // then also show that a second run leaves the same face.
       correction_panels_laid_out();
       // Positions 4, 6, 8 and 10 are separators and 7 is not listed, so this names just the
       // buttons that the set itself must keep hidden.
       for (int p : {1, 2, 3, 5, 9, 11}) EXPECT_FALSE(tool_shown(p)) << p;
       for (int p : {9, 11}) EXPECT_FALSE(tool_enabled(p)) << p;
       EXPECT_EQ(shown_items(v.leevda, 0, 7), (std::vector<int>{1, 2}));
       EXPECT_EQ(shown_items(v.ver_menu, 0, 4), (std::vector<int>{0, 1, 2}));
       EXPECT_FALSE(v.verificaciones.at(3)->isVisible());
       // The button belongs to another form than the main window, so this checks that the set's
       // steps reach beyond the bar and its menus.
       QPushButton* compute = forms::Corr_Curv().Command4.at(2);
       EXPECT_TRUE(compute->font().italic());
       EXPECT_EQ(rt::from_qstring(compute->toolTip()), frame::text(819));
       EXPECT_TRUE(forms::Corr_Curv().isVisible());
       // The frame was given its size by the set but must stay off the screen: laying out and
       // showing are separate steps.
       EXPECT_FALSE(v.opciones_frame[1]->isVisible());
     }},
    {18, {"mnuficheros", "graficos", "verificar_", "opciones", "parametros_", "cofigu_racion", "mnuHelp"}, 820,
     range(22, 34, {6, 12, 13, 15, 16}),
     [] {
       correction_panels_laid_out();
       // Contouring shares the panel layout with curve correction but also disables positions 1
       // and 7, and it leaves the correction form closed.
       for (int p : {1, 7, 9, 11}) EXPECT_FALSE(tool_enabled(p)) << p;
       EXPECT_FALSE(forms::Corr_Curv().isVisible());
       EXPECT_EQ(shown_items(forms::Vorlan().leevda, 0, 7), (std::vector<int>{1, 2, 6}));
     }},
    {20, {"mnuficheros", "mnuVer", "graficos", "parametros_", "cofigu_racion", "mnuHelp"}, 821, {}, [] {
       auto& v = forms::Vorlan();
       EXPECT_EQ(shown_items(v.ver_menu, 0, 4), (std::vector<int>{3}));
       // The punch results are on screen, and their item says so.
       EXPECT_TRUE(forms::resulpunzones().isVisible());
       EXPECT_TRUE(v.ver_menu.at(3)->isChecked());
       // The list is looked up by its object name, so renaming the widget makes the lookup return
       // null and the next line ends these checks before the pointer is used.
       auto* systems = forms::resulpunzones().findChild<QListWidget*>("Sist_Ref");
       ASSERT_TRUE(systems);
       // A fatal check, because item(0) of an empty list is null and the following line reads its
       // text.
       ASSERT_EQ(systems->count(), 1);
       EXPECT_EQ(rt::from_qstring(systems->item(0)->text()), frame::text(822));
       EXPECT_FALSE(combo_shown());
       for (int p : {9, 11}) EXPECT_FALSE(tool_enabled(p)) << p;
       // The bar as it reads: one "Ver" (the panel menu, the window menu of
       // the same title is gone) and, of the two configuration menus, the
       // parameter sets' one under its own unaccented title; no two titles
       // alike, in either language.
       for (int language : {1, 2}) {
         if (language == 2) commands::verdost_Click(1);
         ASSERT_EQ(frame::state().language, language);
         // A multiset keeps repeated titles. Two menus both titled "Ver" would count 2 here, while
         // the set built from it further down would hold one, so comparing the two sizes shows any
         // pair of equal titles.
         std::multiset<std::string> titles;
         for (QAction* a : v.menuBar()->actions())
           if (a->isVisible()) titles.insert(rt::from_qstring(a->text()));
         EXPECT_EQ(titles.count("Ver"), 1u) << language;
         EXPECT_EQ(titles.count("Configuración"), 0u) << language;
         EXPECT_EQ(std::set<std::string>(titles.begin(), titles.end()).size(), titles.size()) << language;
         EXPECT_EQ(rt::from_qstring(v.cofigu_racion->title()), language == 1 ? "Configuracion" : "Configuration");
       }
       // The loop ends in English, and this click brings the language back to Spanish.
       commands::verdost_Click(0);
     }},
    {21, {"mnuficheros", "graficos", "verificar_", "opciones", "parametros_", "cofigu_racion", "mnuHelp"}, 823,
     range(27, 34, {6, 12, 13, 15, 16}),
     [] {
       // The grid panel is sized as in the two applications above, but the options frame is not
       // checked, so the shorter helper is used.
       grid_panel_sized();
       auto& v = forms::Vorlan();
       // The range runs to 17 here instead of 7, because this set shows the items 13 to 17 at the
       // far end of the same array.
       EXPECT_EQ(shown_items(v.leevda, 0, 17), (std::vector<int>{1, 2, 13, 14, 15, 16, 17}));
       for (int p : {1, 7, 9, 11}) EXPECT_FALSE(tool_enabled(p)) << p;
     }},
    {22, {"mnuficheros", "geometria", "graficos", "opciones", "parametros_", "cofigu_racion", "mis_cosas",
          "configuracion_med"},
     824, range(27, 34, {0, 16}), {}},
};

// Joins the application fixture, which supplies start and the error reports, with one row of the
// table as the test's parameter.
class MenuWalk : public AppTest, public ::testing::WithParamInterface<SetFace> {};

// Runs the same checks for each row: bar, caption, options, popup, reports, and then the row's own
// checks.
TEST_P(MenuWalk, TheApplicationOpensWithItsOwnMenusItemsAndPanels) {
  const SetFace& f = GetParam();
  // A true result ends the test at once, since all the checks below read the forms of a started
  // application.
  ASSERT_FALSE(start(f.mode));
  forms::VorlanForm& v = forms::Vorlan();
  EXPECT_EQ(shown_menus(), f.menus);
  if (f.caption) {
    EXPECT_EQ(rt::from_qstring(v.windowTitle()), frame::text(f.caption));
  }
  // An empty list skips the comparison, so a set that hides every option item can't be expressed
  // by leaving the list empty.
  if (!f.options.empty()) {
    EXPECT_EQ(shown_items(v.verdos, 0, 34), f.options);
  }
  // The shared popup is never in the bar, whatever the application.
  for (QAction* a : v.menuBar()->actions()) EXPECT_NE(a->objectName(), QStringLiteral("contextual1"));
  // Comparing with an empty list, rather than asking whether it is empty, prints the reports
  // themselves on failure. Standing before more, it covers the start-up and not what the row's own
  // checks do afterwards.
  EXPECT_EQ(error_reports(), std::vector<std::string>{});
  if (f.more) f.more();
}

// The name function turns mode 143 into "mode_143". GoogleTest wants these names unique and made
// of letters, digits and underscores, which holds as long as no mode is repeated in the table.
INSTANTIATE_TEST_SUITE_P(Applications, MenuWalk, ::testing::ValuesIn(kFaces),
                         [](const auto& info) { return "mode_" + std::to_string(info.param.mode); });

class MenuSets : public AppTest {};

// Both modes show the same four menus in the bar, so the difference between them has to be read
// from the items inside the measuring menu.
TEST_F(MenuSets, TheCmmApplicationsKeepTheirMeasuringMenuAndEightyEightOnlyItsEnd) {
  platform::set_cmm_part_program("c:\\K_T_R\\temp\\partprog.txt");
  std::string program;
  for (int i = 1; i <= 50; ++i) program += "cmd" + std::to_string(i) + ";point;" + (i == 42 ? "1" : "0") + ";0;1;2\n";
  drive.write_text("c:\\K_T_R\\temp\\partprog.txt", program);
  // The three flags follow the order in which the items are read below: geo_pcdmis, medir_pcdmis,
  // fin_de_programa. Changing one order without the other would compare the wrong items.
  const std::pair<int, std::vector<bool>> cases[] = {{8, {true, true, true}}, {88, {false, false, true}}};
  for (const auto& [mode, items] : cases) {
    // Forms and state outlive a start within the process, so a test that starts several
    // applications drops the forms and resets the state each time. Otherwise the second mode could
    // be judged by what the first one left.
    forms::unload_all_forms();
    frame::state() = {};
    ASSERT_FALSE(start(mode)) << mode;
    auto& v = forms::Vorlan();
    EXPECT_EQ(shown_menus(), (Names{"medic_pcdmis", "parametros_", "cofigu_racion", "configuracion_med"})) << mode;
    EXPECT_EQ(std::vector<bool>({v.geo_pcdmis->isVisible(), v.medir_pcdmis->isVisible(), v.fin_de_programa->isVisible()}),
              items)
        << mode;
  }
}

// Mixes good and bad steps in one run: an unknown name between two known ones, and a range whose
// last index has no button. The good step after them proves that the run was not cut short.
TEST_F(MenuSets, AFailingStepIsSkippedAloneAndTheRunGoesOn) {
  ASSERT_FALSE(start(2));
  auto& v = forms::Vorlan();
  using app::MenuOp;
  // A step gives the operation, the name and then either one index or a first and a last index:
  // "dos", 47, 49 covers three buttons, of which 47 and 48 exist.
  std::vector<app::MenuStep> steps = {
      {MenuOp::kHide, "verdos", 1}, {MenuOp::kHide, "no_such_menu"}, {MenuOp::kHide, "dos", 47, 49},
      {MenuOp::kDisable, "tbToolBar", 7}};
  app::run_menu_set("menus_test ", steps);
  EXPECT_FALSE(v.verdos.at(1)->isVisible());
  // Two reports: the unknown menu and the 49th button; the run still hides 47
  // and 48 and goes on to the toolbar.
  EXPECT_EQ(error_reports().size(), 2u);
  EXPECT_TRUE(v.dos.at(47)->isHidden());
  EXPECT_TRUE(v.dos.at(48)->isHidden());
  EXPECT_FALSE(v.tbButtons.at(7)->isEnabled());
}

// Sets distinctive values in the state, then reads the captions that contain them. The expected
// texts also pin down the number formats, which differ from one caption to the next.
TEST_F(MenuSets, ValueItemsShowTheSettingsInForceInBothLanguages) {
  ASSERT_FALSE(start(2));
  auto& v = forms::Vorlan();
  auto& s = frame::state();
  s.active_param_1 = 200;
  s.safety_plane_z = 0.5;
  s.active_param_14 = 0.25;
  s.start_tension = 1;
  s.active_param_9 = 0.5;
  for (int language : {1, 2}) {
    if (language == 2) commands::verdost_Click(1);
    ASSERT_EQ(s.language, language);
    // In Spanish the captions have to be rebuilt by hand, because the settings were changed after
    // the start-up had written them. In English the switch itself must do this, so there is no
    // call for it.
    if (language == 1) app::captions();
    auto caption = [](QAction* a) { return rt::from_qstring(a->text()); };
    // A whole positive number is written with a leading blank, so 200 appears as " 200" after the
    // two joined texts.
    EXPECT_EQ(caption(v.para_metros.at(2)), frame::text(1689) + frame::text(1690) + " 200");
    EXPECT_EQ(caption(v.verdos.at(30)), frame::text(1770) + frame::text(1771) + " 200");
    // The expected text is the same literal in both rounds: this caption stays in Spanish after
    // the switch. The value 0.5 loses its zero and has a blank in front, which gives two blanks
    // after the colon.
    EXPECT_EQ(caption(v.para_metros_b.at(0)), "Plano de seguridad en cota Z:  .5");
    EXPECT_EQ(caption(v.verdosx.at(0)), "Plano de seguridad en cota Z:  .5");
    // This caption has no blank before the number, though it drops the leading zero as above: 0.25
    // becomes ".25".
    EXPECT_EQ(caption(v.para_metros.at(10)), frame::text(1698) + ".25");
    // This format is fixed to one decimal with a blank on either side, so the value 1 shows as "
    // 1.0 ".
    EXPECT_EQ(caption(v.curva_corregida.at(3)), frame::text(1828) + " 1.0 ");
    // The plain number keeps its zero and the point on any system.
    EXPECT_EQ(caption(v.para_metros.at(5)), frame::text(1693) + "0.5");
    EXPECT_EQ(caption(v.verdos.at(23)), frame::text(1764) + "0.5");
    // Every item of the new menus has its text.
    for (auto* items : {&v.busca_secciones, &v.cambia_hyper, &v.filtros_inn, &v.ficheros_filtross,
                        &v.definir_restriccion, &v.inicio_guiones}) {
      for (auto& [i, a] : *items) {
        EXPECT_FALSE(a->text().isEmpty()) << rt::from_qstring(a->objectName()) << " " << i;
        // A caption of exactly four characters that starts with a digit, such as "1729", is taken
        // for a text number shown in place of its words.
        EXPECT_NE(a->text().at(0).isDigit() && a->text().size() == 4, true) << rt::from_qstring(a->text());
      }
    }
    for (const char* item : {"openpcdemis", "fintablas"})
      EXPECT_FALSE(v.findChild<QAction*>(item)->text().isEmpty()) << item;
  }
  // The loop has left the language at English, so this compares the caption with the English
  // table.
  EXPECT_EQ(rt::from_qstring(v.leevda.at(17)->text()), frame::text(1729));
  // Pins the word itself. The line above compares two values that depend on the same table and
  // would also hold if that table had stayed in Spanish.
  EXPECT_EQ(frame::text(1729), "Exit");
}

// The start-up ticks some items by itself; running those ticks again on a language switch would
// undo what the user had changed in the meantime.
TEST_F(MenuSets, TheSectionsMarksAreSetOnceAndALanguageSwitchKeepsTheUsersChoice) {
  ASSERT_FALSE(start(15));
  auto& v = forms::Vorlan();
  EXPECT_EQ(shown_items(v.busca_secciones, 0, 8), range(0, 8));
  for (int i : {5, 6, 7}) EXPECT_TRUE(v.busca_secciones.at(i)->isChecked()) << i;
  // Item 6 plays the user's choice and item 5 is left ticked. After the switch a repeated start-up
  // would turn 6 on again, and a general reset would turn 5 off, so the two checks below tell both
  // cases apart.
  v.busca_secciones.at(6)->setChecked(false);
  commands::verdost_Click(1);
  EXPECT_FALSE(v.busca_secciones.at(6)->isChecked());
  EXPECT_TRUE(v.busca_secciones.at(5)->isChecked());
}

// Covers three outcomes: mode 14 finds the standard set, 142 lacks it and says so, and 143 lacks
// it too but stays silent and leaves the filter file as it was.
TEST_F(MenuSets, TheTemplatesStartWithEveryFilterOffAndOnlyOneWordForAMissingStandardSet) {
  struct Case {
    int mode;
    bool standard_set;
  };
  for (const Case c : {Case{14, true}, Case{142, false}, Case{143, false}}) {
    SCOPED_TRACE(c.mode);
    forms::unload_all_forms();
    frame::state() = {};
    // The filters live in the grid state, apart from the frame state, so it needs its own reset or
    // the flags of the previous mode would carry over.
    templates::grid_state() = {};
    drive.write_text("c:\\K_T_R\\temp\\filtrelem.dat", "ELEMENTO1\n");
    // The text is read back through the drive so that the later comparison uses the file as the
    // drive returns it, not the literal that was written.
    const std::string kept = drive.read("c:\\K_T_R\\temp\\filtrelem.dat");
    if (c.standard_set)
      drive.write_text("c:\\K_T_R\\data\\filtros_estandard.dat", "F.ELEMENTOS\nCIRCULO\nF.ELEMENTOS_FIN\nF.DATOS\n1\n");
    else
      drive.remove("c:\\K_T_R\\data\\filtros_estandard.dat");
    // The record of message boxes grows through the whole test. Remembering its length here limits
    // the search below to the boxes of this one start.
    const size_t boxes_before = drive.boxes().count();
    ASSERT_FALSE(start(c.mode));
    const auto& g = templates::grid_state();
    EXPECT_EQ(g.element_filter_on + g.value_filter_on + g.data_filter_on, 0);
    EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\filtrelem.dat"), c.mode == 143 ? kept : "");
    EXPECT_EQ(app::face_state().filter_messages_on, c.mode == 143 ? 0 : 1);
    std::vector<std::string> shown;
    for (size_t i = boxes_before; i < drive.boxes().count(); ++i) shown.push_back(drive.boxes().asked(i).text());
    // Requires exactly one such message: a second one would make this false and fail the check for
    // mode 142 just as silence would.
    const bool told = std::count(shown.begin(), shown.end(), frame::text(4679)) == 1;
    EXPECT_EQ(told, !c.standard_set && c.mode != 143);
    EXPECT_EQ(error_reports(), std::vector<std::string>{});
    if (c.standard_set) {
      // The names of the set are already loaded although the filters stay off, as the sum of 0
      // above shows. Names are numbered from 1.
      EXPECT_EQ(g.element_filter_names.at(1), "CIRCULO");
    }
  }
}

// The filter trees' nodes by key, and the depth of each (0 a software).
std::map<std::string, QTreeWidgetItem*> nodes_by_key(QTreeWidget* tree) {
  // Walks the nodes at every depth. Two nodes with one key would collapse into one entry, so
  // checking the size also checks that the keys are unique. The map's order puts "#48" before
  // "#52" and both before "P". The pointers still belong to the tree and end with it.
  std::map<std::string, QTreeWidgetItem*> out;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) out[app::filter_node_key(*it)] = *it;
  return out;
}
// Counts the parents up to the root: 0 for "M", 1 for a kind such as "#48", 2 for a characteristic
// such as "#52".
int depth(const QTreeWidgetItem* n) {
  int d = 0;
  for (; n->parent(); n = n->parent()) ++d;
  return d;
}
std::string node_text(const QTreeWidgetItem* n) { return rt::from_qstring(n->text(0)); }

// Follows one tree from its building through a language switch to a change of filters.
TEST_F(MenuSets, TheTemplatesFilterTreesHoldEachSoftwaresKindsAndFollowTheFilters) {
  ASSERT_FALSE(start(14));
  auto& v = forms::Vorlan();
  // The pointers collected here are used to the end of the test, so switching the language and
  // showing the filters must change the nodes in place. Rebuilding the tree would leave this map
  // pointing at deleted nodes.
  auto nodes = nodes_by_key(v.TreeView1);
  // Every node has a key of its own; the three softwares stand at the top.
  EXPECT_EQ(nodes.size(), 89u);
  ASSERT_EQ(v.TreeView1->topLevelItemCount(), 3);
  const char* roots[][2] = {{"M", "METROLOG"}, {"P", "PCDMIS"}, {"T", "TUTOR"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(app::filter_node_key(v.TreeView1->topLevelItem(i)), roots[i][0]);
    EXPECT_EQ(node_text(v.TreeView1->topLevelItem(i)), roots[i][1]);
  }
  EXPECT_FALSE(v.TreeView1->isHidden());
  for (const auto& [key, n] : nodes) EXPECT_EQ(n->checkState(0), Qt::Checked) << key;

  // The PC-DMIS circles and lines offer every characteristic the report has.
  for (const char* kind : {"#48", "#42"}) {
    QTreeWidgetItem* k = nodes.at(kind);
    std::vector<std::string> shown;
    std::vector<int> numbers;
    for (int i = 0; i < k->childCount(); ++i) {
      shown.push_back(node_text(k->child(i)));
      // A node's characteristic number is not its place under the kind: DF stands fourth but has
      // number 5, and TP stands fifth with number 4. The filter arrays are indexed by the number,
      // so the two must not be confused.
      numbers.push_back(app::filter_node_characteristic(k->child(i)));
      // A characteristic answers with the kind of the node above it, so that one node is enough to
      // find both indexes of its filter entry.
      EXPECT_EQ(app::filter_node_kind(k->child(i)), app::filter_node_kind(k));
    }
    EXPECT_EQ(shown, (Names{"X", "Y", "Z", "DF", "TP", "T"})) << kind;
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 5, 4, 6})) << kind;
  }
  EXPECT_EQ(app::filter_node_kind(nodes.at("#48")), 3);

  // The relabelled nodes by place: the depth they stand at (1 a kind, 2 a
  // characteristic), the software above, and their characteristic number.
  struct Relabel {
    // The expected text is word where one is given, and then number is 0; otherwise it is the text
    // with that number. The characteristic is 0 for nodes that stand for a kind.
    int place, number;
    const char* word;
    int depth;
    const char* software;
    int characteristic;
  };
  // Place 81 belongs to the "P" software although its number comes after those of the "T" nodes,
  // so the branch can't be worked out from the size of the number.
  const Relabel relabels[] = {
      {4, 4629, nullptr, 1, "M", 0},  {8, 4630, nullptr, 2, "M", 4},  {9, 4631, nullptr, 1, "M", 0},
      {15, 4632, nullptr, 2, "M", 9}, {16, 4633, nullptr, 1, "M", 0}, {20, 4634, nullptr, 2, "M", 11},
      {21, 4635, nullptr, 2, "M", 10}, {23, 4636, nullptr, 1, "M", 0}, {30, 4637, nullptr, 1, "M", 0},
      {31, 0, "DIST", 2, "M", 5},     {35, 4632, nullptr, 2, "M", 9}, {36, 4629, nullptr, 1, "P", 0},
      {40, 0, "TP", 2, "P", 4},       {41, 0, "T", 2, "P", 6},        {42, 4638, nullptr, 1, "P", 0},
      {48, 4631, nullptr, 1, "P", 0}, {52, 0, "DF", 2, "P", 5},       {55, 4639, nullptr, 1, "P", 0},
      {59, 0, "DF", 2, "P", 5},       {62, 4637, nullptr, 1, "P", 0}, {67, 0, "T", 2, "P", 6},
      {68, 0, "Picks", 1, "T", 0},    {72, 4638, nullptr, 1, "T", 0}, {73, 0, "DS", 2, "T", 4},
      {76, 0, "AYZ", 2, "T", 7},      {77, 4631, nullptr, 1, "T", 0}, {81, 2304, nullptr, 1, "P", 0}};
  for (int language : {1, 2}) {
    if (language == 2) commands::verdost_Click(1);
    ASSERT_EQ(frame::state().language, language);
    for (const Relabel& r : relabels) {
      SCOPED_TRACE(r.place);
      QTreeWidgetItem* n = nodes.at(app::filter_tree_key(r.place, true));
      // Fixed words must stay the same in both languages, while numbered texts are fetched anew in
      // each round and so follow the language.
      EXPECT_EQ(node_text(n), r.word ? std::string(r.word) : frame::text(r.number));
      EXPECT_EQ(depth(n), r.depth);
      const QTreeWidgetItem* root = n;
      while (root->parent()) root = root->parent();
      EXPECT_EQ(app::filter_node_key(root), r.software);
      EXPECT_EQ(app::filter_node_characteristic(n), r.characteristic);
    }
    ASSERT_EQ(v.TreeView3->topLevelItemCount(), 9);
    // The nine rows take consecutive texts, from 2317 for the first row to 2325 for the last.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(node_text(v.TreeView3->topLevelItem(i)), frame::text(2317 + i));
    ASSERT_GE(v.TreeView2->topLevelItemCount(), 1);
    EXPECT_EQ(node_text(v.TreeView2->topLevelItem(0)), frame::text(2025));
    EXPECT_EQ(nodes_by_key(v.TreeView2).size(), 3u);
  }

  // A dropped pair unchecks its node alone and marks the branches above it
  // as mixed; a dropped data item unchecks its node.
  auto& g = templates::grid_state();
  // In these arrays 0 keeps an entry and -1 drops it. Kind 3 is "#48", and number 5 is its DF, the
  // fourth child, which is why node "#52" is expected to lose its tick.
  g.pcdmis_value_filter[3][5] = -1;
  g.data_filter_flags[4] = -1;
  // The flags were written directly into the arrays. Together these two calls carry them into the
  // ticks of the nodes and the colours of the branches.
  app::show_filters_in_trees();
  app::refresh_value_tree_parents();
  std::vector<std::string> unchecked;
  // Branches count here as well: dropping one characteristic also takes the tick from its kind and
  // its software. The expected order is the key order of the map.
  for (const auto& [key, n] : nodes)
    if (n->checkState(0) == Qt::Unchecked) unchecked.push_back(key);
  EXPECT_EQ(unchecked, (Names{"#48", "#52", "P"}));
  // A branch with something dropped below it takes the palette's button colour and a complete one
  // is white. Reading the palette keeps the check independent of the desktop's theme.
  const QColor face = QApplication::palette().color(QPalette::Button);
  for (const auto& [key, n] : nodes) {
    if (n->childCount() == 0) continue;
    const bool mixed = key == "#48" || key == "P";
    EXPECT_EQ(n->background(0).color(), mixed ? face : QColor(Qt::white)) << key;
  }
  // Data items are numbered from 1 and rows from 0, so flag 4 belongs to row 3.
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(v.TreeView3->topLevelItem(i)->checkState(0), i + 1 == 4 ? Qt::Unchecked : Qt::Checked) << i;
  EXPECT_EQ(error_reports(), std::vector<std::string>{});
}

// The nodes keep the keys they have in the full tree even though the other softwares are left out,
// so a node must be found by its key and not by counting from the top.
TEST_F(MenuSets, TheSecondTemplatesApplicationBuildsThePcdmisBranchAloneAndRelabelsItByKey) {
  ASSERT_FALSE(start(142));
  auto& v = forms::Vorlan();
  const auto nodes = nodes_by_key(v.TreeView1);
  EXPECT_EQ(nodes.size(), 42u);
  ASSERT_EQ(v.TreeView1->topLevelItemCount(), 1);
  EXPECT_EQ(node_text(nodes.at("P")), "PCDMIS");
  EXPECT_EQ(node_text(nodes.at("#36")), frame::text(4629));
  EXPECT_EQ(node_text(nodes.at("#41")), "T");
  // One place from each absent software, "#4" from "M" and "#68" from "T", stands for its whole
  // branch.
  EXPECT_EQ(nodes.count("#4") + nodes.count("#68"), 0u);
  // The kind no report line names keeps its own text, shown before the planes.
  EXPECT_EQ(node_text(nodes.at("#81")), frame::text(2304));
  // "#36", "#42", "#48" and "#55" take the indexes 0 to 3, so index 4 puts "#81" ahead of "#62"
  // despite its higher number.
  EXPECT_EQ(nodes.at("P")->indexOfChild(nodes.at("#81")), 4);
  EXPECT_EQ(error_reports(), std::vector<std::string>{});
}

// Restores the same file twice, first silently and then with messages. Since the second round
// begins with the filters already on, equal results show that restoring replaces the filters
// instead of adding to them.
TEST_F(MenuSets, TheStandardFilterSetFillsTheFiltersTheirFilesAndTheTreesAndTellsOnlyWhenAsked) {
  ASSERT_FALSE(start(14));
  auto& v = forms::Vorlan();
  auto& g = templates::grid_state();
  // Old content is put in the value filter's file so that finding it empty afterwards proves that
  // the restore cleared it.
  drive.write_text("c:\\K_T_R\\temp\\filtrval.dat", "old\n");
  drive.write_text("c:\\K_T_R\\data\\filtros_estandard.dat",
                   "F.PCDMIS 1 1\n1 2\nF.ELEMENTOS\nCIR\nPLN1\nF.ELEMENTOS_FIN\nF.DATOS 4 6\nF.TUTOR 2 4\n");
  for (int messages : {0, 1}) {
    SCOPED_TRACE(messages);
    app::face_state().filter_messages_on = messages;
    // The boxes are hidden before each round, so whatever is visible afterwards was shown by this
    // call.
    for (QLineEdit* box : {v.Text8, v.Text9, v.Text10}) box->hide();
    const size_t boxes_before = drive.boxes().count();
    app::restaura_filtros_estandar_Click();
    // All three filters are on: each flag at 1 gives the sum 3.
    EXPECT_EQ(g.value_filter_on + g.element_filter_on + g.data_filter_on, 3);
    // Listed pairs are kept, every other pair of that software dropped; the
    // softwares not listed keep all.
    EXPECT_EQ(g.pcdmis_value_filter[1][1], 0);
    // The pair 1 2 stands on the line after the heading, so the numbers of a block go on over line
    // ends until the next heading.
    EXPECT_EQ(g.pcdmis_value_filter[1][2], 0);
    EXPECT_EQ(g.pcdmis_value_filter[1][3], -1);
    EXPECT_EQ(g.tutor_value_filter[2][4], 0);
    // Tutor lists the pair 2 4 alone, so the pair 1 1 is dropped for it, while the same pair stays
    // for PC-DMIS, which lists it.
    EXPECT_EQ(g.tutor_value_filter[1][1], -1);
    EXPECT_EQ(g.metrolog_value_filter[1][1], 0);
    // The data block works the other way round from the pairs: the items it lists, 4 and 6, are
    // the ones dropped, and item 5 is kept.
    EXPECT_EQ(g.data_filter_flags[4] + g.data_filter_flags[6], -2);
    EXPECT_EQ(g.data_filter_flags[5], 0);
    // The count is 2 in both rounds; appending to the earlier names would give 4 in the second.
    EXPECT_EQ(g.element_filter_count, 2);
    EXPECT_EQ(g.element_filter_names.at(2), "PLN1");
    EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\filtrval.dat"), "");
    EXPECT_NE(drive.read("c:\\K_T_R\\temp\\filtrelem.tad").find("CIR"), std::string::npos);
    // The trees show it: the element names ticked, the dropped pairs and items unchecked.
    const auto nodes = nodes_by_key(v.TreeView1);
    // Kind 1 of PC-DMIS is "#36": its first child "#37" is the listed pair 1 1, while "#39" is 1
    // 3, which is not listed. The branch "#36" loses its tick because of such dropped children.
    EXPECT_EQ(nodes.at("#37")->checkState(0), Qt::Checked);
    EXPECT_EQ(nodes.at("#39")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(nodes.at("#36")->checkState(0), Qt::Unchecked);
    // This is the Tutor pair 2 4 from the file, kept and therefore ticked; "M" keeps its tick
    // because the file has no block for it.
    EXPECT_EQ(nodes.at("#73")->checkState(0), Qt::Checked);
    EXPECT_EQ(nodes.at("M")->checkState(0), Qt::Checked);
    EXPECT_EQ(v.TreeView3->topLevelItem(3)->checkState(0), Qt::Unchecked);
    std::vector<std::string> names;
    for (const auto& [key, n] : nodes_by_key(v.TreeView2))
      if (n->checkState(0) == Qt::Checked) names.push_back(node_text(n));
    // The names come in the order of the node keys, which need not be alphabetical, so they are
    // sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"CIR", "PLN1"}));
    // Only while messages are on: one message and the three boxes.
    std::vector<std::string> shown;
    for (size_t i = boxes_before; i < drive.boxes().count(); ++i) shown.push_back(drive.boxes().asked(i).text());
    EXPECT_EQ(shown, messages ? Names{frame::text(4686, 4687)} : Names{});
    EXPECT_EQ(!v.Text9->isHidden(), messages == 1);
    if (messages) {
      EXPECT_EQ(rt::from_qstring(v.Text10->text()), frame::text(4690));
    }
  }
  EXPECT_EQ(error_reports(), std::vector<std::string>{});
}

// Each block holds something unusable beside something usable. The stray bytes before the first
// heading must not hide it, and the block of names has to count even though the file ends inside
// it.
TEST_F(MenuSets, AGarbledStandardFilterSetIsReadAsFarAsItMakesSense) {
  ASSERT_FALSE(start(14));
  auto& g = templates::grid_state();
  // Numbers out of range and a pair left half, an element block never closed.
  drive.write_text("c:\\K_T_R\\data\\filtros_estandard.dat",
                   std::string("\xff\x01 F.PCDMIS 99999999999999999999 -5 3 2 1\nF.DATOS 0 31 -1 x9\n7\n") +
                       "F.ELEMENTOS\nCIR\n" + std::string(5000, 'A') + "\n");
  app::restaura_filtros_estandar_Click();
  EXPECT_EQ(g.value_filter_on + g.data_filter_on + g.element_filter_on, 3);
  // The first two numbers are out of range and give no pair, then 3 2 is taken as a pair, and the
  // final 1 has no partner. The pair 3 2 is thus the one kept, and 1 1 falls with the rest.
  EXPECT_EQ(g.pcdmis_value_filter[3][2], 0);
  EXPECT_EQ(g.pcdmis_value_filter[1][1], -1);
  // Item 9 is read from "x9" and item 7 from the following line, while 0 and 31 are out of range
  // and drop nothing.
  EXPECT_EQ(g.data_filter_flags[9] + g.data_filter_flags[7], -2);
  // "-1" must be refused as a negative number; reading it without its sign would drop item 1.
  EXPECT_EQ(g.data_filter_flags[1], 0);
  // The 5000 characters on the last line count as one name, the second after "CIR".
  EXPECT_EQ(g.element_filter_count, 2);
  EXPECT_EQ(g.element_filter_names.at(1), "CIR");
  EXPECT_EQ(error_reports(), std::vector<std::string>{});
}

// Checks the link from the port's side: what was sent, whether the state says the port is open,
// and which messages appeared.
TEST_F(MenuSets, TheMeasuringApplicationsSendTheStartUpOrdersOnceOrSayWhyNot) {
  // Each order starts with a blank and ends with a carriage return. The whole output is compared
  // with this string, so their sequence and their number both matter.
  const std::string orders = " INITCM\r ENABLE FLY\r SHOW HAVE_PH9\r SHOW AUTZER\r SHOW MOVPAR\r";
  for (int mode : {16, 22}) {
    SCOPED_TRACE(mode);
    forms::unload_all_forms();
    frame::state() = {};
    measurement::machine() = {};
    // The port object is shared by the whole process and may still be open from an earlier start,
    // so it is closed before the next one.
    platform::MSComm1().set_PortOpen(false);
    // The result is dropped on purpose: this takes away what was sent earlier, so that the
    // comparison below sees the orders of this start alone.
    port_output();
    // The measurement application talks to a configured machine: port 1, 9600, no parity, 8, 1, no flow control.
    drive.write_text("c:\\K_T_R\\data\\machine_config.dat",
                     " 1 \n 1 \n 1 \n 9600 \n 1 \n 8 \n 1 \n 1 \n 0 \n 0 \n 0 \n 0 \n");
    const size_t boxes_before = drive.boxes().count();
    ASSERT_FALSE(start(mode));
    EXPECT_EQ(measurement::machine().serial_port_open, 1);
    EXPECT_EQ(port_output(), orders);
    std::vector<std::string> shown;
    for (size_t i = boxes_before; i < drive.boxes().count(); ++i) shown.push_back(drive.boxes().asked(i).text());
    // The two measuring applications send the same orders but differ here: the message is expected
    // once in mode 16 and not at all in mode 22.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "empieza"), mode == 16 ? 1 : 0);
  }

  // A port that does not open: one message naming it, nothing sent, the link
  // stays closed.
  forms::unload_all_forms();
  frame::state() = {};
  measurement::machine() = {};
  platform::MSComm1().set_PortOpen(false);
  // This variable names the device behind port 1. A path that does not exist makes opening fail,
  // while the machine file written in the loop above still selects port 1.
  setenv("KTR_COM1", "/nonexistent/com1", 1);
  const size_t boxes_before = drive.boxes().count();
  ASSERT_FALSE(start(16));
  EXPECT_EQ(measurement::machine().serial_port_open, 0);
  std::vector<std::string> shown;
  for (size_t i = boxes_before; i < drive.boxes().count(); ++i) shown.push_back(drive.boxes().asked(i).text());
  // The message joins the text, the port number and the device path, so it shows both which port
  // was chosen and what it was mapped to.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), frame::text(826) + "1 (/nonexistent/com1)"), 1);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "empieza"), 0);
  EXPECT_EQ(error_reports(), std::vector<std::string>{});
  // The environment belongs to the process, so the variable is set back to the quiet port;
  // otherwise later tests would find port 1 unusable.
  setenv("KTR_COM1", quiet_port().name.c_str(), 1);
}

// Takes one installation through three stages: no machine, a machine chosen by hand, and a later
// start whose port does not open.
TEST_F(MenuSets, TheMeasurementApplicationOpensThePortOfAConfiguredMachineWithItsStoredSettings) {
  const std::string orders = " INITCM\r ENABLE FLY\r SHOW HAVE_PH9\r SHOW AUTZER\r SHOW MOVPAR\r";
  forms::unload_all_forms();
  measurement::machine() = {};
  platform::MSComm1().set_PortOpen(false);
  port_output();
  // Without this file the start-up has no configured machine, which is the state the first stage
  // needs.
  drive.remove("c:\\K_T_R\\data\\machine_config.dat");
  ASSERT_FALSE(start(22));
  // No machine: points are typed, no port is opened and nothing is sent.
  EXPECT_EQ(frame::state().no_machine, 1);
  EXPECT_FALSE(platform::MSComm1().PortOpen());
  EXPECT_EQ(port_output(), "");

  // The line set to 4800, even parity, 7 data bits, no flow control; then
  // the machine chosen: its port opens with those settings.
  measurement::config_med_Click(2);
  for (int n : {5, 7, 9, 15}) forms::conexion().Option1.at(n)->setChecked(true);
  measurement::conexion_Command1_Click(0);
  // Confirming the line settings stores them but opens nothing; the port has to wait until a
  // machine is chosen.
  EXPECT_FALSE(platform::MSComm1().PortOpen());
  measurement::config_med_Click(0);
  forms::maquinas().List1->setCurrentRow(1);
  measurement::maquinas_Command1_Click(0);
  EXPECT_EQ(frame::state().no_machine, 0);
  EXPECT_TRUE(platform::MSComm1().PortOpen());
  // The settings string lists speed, parity, data bits and stop bits: 4800, even, 7 and 1.
  EXPECT_EQ(platform::MSComm1().Settings, "4800,e,7,1");
  EXPECT_EQ(measurement::machine().serial_port_open, 1);
  EXPECT_EQ(port_output(), orders);
  EXPECT_EQ(error_reports(), std::vector<std::string>{});

  // The next start, the machine on a port that does not open: one message
  // naming it, nothing else.
  forms::unload_all_forms();
  frame::state() = {};
  measurement::machine() = {};
  platform::MSComm1().set_PortOpen(false);
  setenv("KTR_COM2", "/nonexistent/com2", 1);
  // The third value is 2 here, where the test above has 1, and it selects port 2, so the variable
  // for the second port applies.
  drive.write_text("c:\\K_T_R\\data\\machine_config.dat", " 1 \n 1 \n 2 \n 9600 \n 1 \n 8 \n 1 \n 1 \n 0 \n 0 \n 0 \n 0 \n");
  const size_t boxes_before = drive.boxes().count();
  ASSERT_FALSE(start(22));
  // The start-up has already tried the port by now. Removing the variable here keeps it from
  // reaching later tests.
  unsetenv("KTR_COM2");
  EXPECT_EQ(measurement::machine().serial_port_open, 0);
  std::vector<std::string> shown;
  for (size_t i = boxes_before; i < drive.boxes().count(); ++i) shown.push_back(drive.boxes().asked(i).text());
  // The whole list is compared and not just counted for one text, so any further message would
  // fail the check.
  EXPECT_EQ(shown, std::vector<std::string>{frame::text(826) + "2 (/nonexistent/com2)"});
  EXPECT_EQ(port_output(), "");
}

TEST_F(MenuSets, AnEmptiedBarButtonArmsNothing) {
  ASSERT_FALSE(start(17));
  auto& v = forms::Vorlan();
  for (int code : {2998, 29982}) {
    frame::state().dos_button_codes[11] = code;
    // The handler is called directly with the button's number, so the test does not depend on
    // whether the button can be clicked on screen.
    v.handlers.dos_mouse_down(v, 11, Qt::LeftButton);
    EXPECT_EQ(commands::state().current_command, 0) << code;
    EXPECT_EQ(commands::state().view_command, 0) << code;
  }
}

}  // namespace

namespace {

class StartFace : public AppTest {};

// The toolbar's eleven places are New, Open, Save, -, Print, -, Help, -,
// What's This, -, Delete; the start-up hides every button, so the strip shows
// its separators alone and offers nothing to click.
TEST_F(StartFace, OnlyItsSeparatorsStandAfterStartUp) {
  ASSERT_FALSE(start(2));
  auto& v = forms::Vorlan();
  // A fatal check, because the lines below look up fixed positions, and at() would throw on a
  // shorter bar.
  ASSERT_EQ(v.tbButtons.size(), 11u);
  for (const auto& [position, a] : v.tbButtons) {
    const bool separator = position == 4 || position == 6 || position == 8 || position == 10;
    EXPECT_EQ(a->isSeparator(), separator) << position;
    EXPECT_EQ(a->isVisible(), separator) << position;
  }
  EXPECT_EQ(rt::from_qstring(v.tbButtons.at(5)->toolTip()), "Imprimir");
  EXPECT_EQ(rt::from_qstring(v.tbButtons.at(11)->toolTip()), "Eliminar");
  // These two are disabled as well as hidden, so a set that shows them again does not by itself
  // make them usable.
  for (int p : {9, 11}) EXPECT_FALSE(v.tbButtons.at(p)->isEnabled()) << p;
}

// Every item the general application's bar offers carries a text in both
// languages: none empty and none a bare record number.
TEST_F(StartFace, TheGeneralMenusOfferNoEmptyOrNumberedItemInEitherLanguage) {
  ASSERT_FALSE(start(2));
  auto& v = forms::Vorlan();
  // The function calls itself for submenus, so it needs a named std::function captured by
  // reference. The list to fill is passed in, and every level adds to the same one.
  std::function<void(QMenu*, std::vector<std::string>&)> walk = [&](QMenu* m, std::vector<std::string>& bad) {
    for (QAction* a : m->actions()) {
      // A hidden item is skipped together with the submenu under it, since the user can't reach
      // either.
      if (!a->isVisible() || a->isSeparator()) continue;
      if (a->menu()) walk(a->menu(), bad);
      const std::string caption = rt::from_qstring(a->text());
      // Digits and blanks alone count as a number: " 1729" is reported, while a caption with a
      // letter in it, such as "3D", is not.
      const bool number = !caption.empty() && caption.find_first_not_of("0123456789 ") == std::string::npos;
      if (caption.empty() || number)
        bad.push_back(rt::from_qstring(m->objectName() + "/" + a->objectName()) + ":" + caption);
    }
  };
  for (int language : {1, 2}) {
    if (language == 2) commands::verdost_Click(1);
    std::vector<std::string> bad;
    for (QAction* top : v.menuBar()->actions())
      if (top->isVisible() && top->menu()) walk(top->menu(), bad);
    // Comparing with an empty list prints each offending item as menu/item:caption, so one run
    // names them all.
    EXPECT_EQ(bad, std::vector<std::string>{}) << language;
  }
}

// The templates' drawing surface is docked at the top and reaches past the
// bottom, behind everything else: no corner of it stands over the grids, and
// the empty command-panel and bar frames, laid out after it, fall outside.
TEST_F(StartFace, TheTemplatesSurfaceLiesBehindTheGridsAndTheEmptyFramesOutside) {
  ASSERT_FALSE(start(145));
  auto& v = forms::Vorlan();
  QWidget* surface = v.picture_widget();
  QWidget* area = surface->parentWidget();
  EXPECT_EQ(surface->geometry().topLeft(), QPoint(0, 0));
  EXPECT_EQ(surface->width(), area->width());
  EXPECT_GE(surface->height(), area->height());
  // The casts give both frames one common pointer type, which the braced list needs. Inside the
  // loop the name frame means the widget and hides the namespace.
  for (QWidget* frame : {static_cast<QWidget*>(v.Frame1), static_cast<QWidget*>(v.Frame4)})
    EXPECT_FALSE(area->rect().intersects(frame->geometry())) << rt::from_qstring(frame->objectName());
  // Qt keeps child widgets in stacking order with the lowest first, since raising a widget moves
  // it to the end. The first child that is a widget is therefore the one behind the others;
  // children that are not widgets, such as layouts, are passed over.
  QWidget* lowest = nullptr;
  for (QObject* o : area->children())
    if (o->isWidgetType()) {
      lowest = static_cast<QWidget*>(o);
      break;
    }
  EXPECT_EQ(lowest, surface);
  // A point just inside the grid's corner is mapped to the shared parent. childAt returns the
  // topmost widget there, so getting the surface would mean that it covers the grid.
  const QPoint corner = v.flex1->mapTo(area, QPoint(2, 2));
  EXPECT_NE(area->childAt(corner), surface);
}

}  // namespace
