#include <QMenu>
#include <QMenuBar>
#include <map>
#include <string>

#include "app/menu_help.h"
#include "app/system_info.h"
#include "commands/options.h"
#include "frame/texts.h"
#include "app_fixture.h"

namespace {
// A help record whose text stands between marks that must never show.
std::string help_record(const std::string& text) {
  std::string r(50, 'X');
  r += text;
  r.resize(199, ' ');
  return r + "ZZZ";
}
// The first help record of each top-level menu, by the menu: in curve
// correction as its bar shows them, in the templates as the fifth
// application's bar shows them (the other applications hide some).
int record_base(int mode, const QMenu* menu) {
  const std::map<std::string, int> correction = {
      {"mnuficheros", 6}, {"mnuVer", 14},       {"crearpuntos", 19},  {"anadirpuntos", 33}, {"curvacorregida", 48},
      {"lineacero", 54},  {"graficos", 58},     {"verificar_", 69},   {"opciones", 77}};
  const std::map<std::string, int> templates = {
      {"plantillas", 182}, {"opciones", 115}, {"filtros_de_entrada", 144}, {"ficheros_filtros", 154}};
  const std::string name = rt::from_qstring(menu->objectName());
  const auto& table = mode == 17 ? correction : templates;
  if (auto it = table.find(name); it != table.end()) return it->second;
  return mode == 145 && name == "opciones_trevo" ? 168 : 0;
}
std::string help_record_text(int n) {
  std::string r = rt::files().get(frame::kHelpTableFile, n);
  std::string t = frame::help_text(r);
  return t.substr(0, t.find('\0'));
}
// Every shown item of every shown menu of the main window shows the help
// record of its menu's base plus its rank (the title rank 0) in `mode`.
void expect_help_for_every_item(int mode) {
  auto& v = forms::Vorlan();
  for (QAction* top : v.menuBar()->actions()) {
    if (!top->isVisible()) continue;
    const int base = record_base(mode, top->menu());
    QList<QMenu*> menus = top->menu()->findChildren<QMenu*>();
    menus.prepend(top->menu());
    emit top->menu()->aboutToShow();
    const std::string menu_name = rt::from_qstring(top->menu()->objectName());
    EXPECT_EQ(rt::from_qstring(v.textoinf->text()), base ? help_record_text(base) : "") << menu_name;
    if (base == 0) continue;
    for (QMenu* m : menus) {
      if (!m->menuAction()->isVisible()) continue;
      for (QAction* a : m->actions()) {
        if (!a->isVisible() || a->isSeparator()) continue;
        const int rank = app::menu_item_place(*v.menuBar(), a).second;
        emit m->hovered(a);
        EXPECT_EQ(rt::from_qstring(v.textoinf->text()), help_record_text(base + rank))
            << menu_name << " / " << rt::from_qstring(a->objectName()) << ", record " << base + rank;
        EXPECT_FALSE(v.textoinf->text().isEmpty()) << rt::from_qstring(a->objectName());
      }
    }
  }
}
}  // namespace

TEST(MenuHelp, RecordBaseOfEachTopLevelMenuPerApplication) {
  struct Case {
    int mode, position, base;
  };
  const Case cases[] = {
      {17, 1, 6},    {17, 4, 33},  {17, 9, 77},  {17, 10, 0}, {17, 0, 0},   {14, 1, 182}, {141, 2, 115},
      {144, 4, 154}, {144, 5, 0},  {145, 5, 168}, {145, 6, 0}, {2, 1, 0},    {18, 1, 0},   {146, 1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(app::help_base(c.mode, c.position), c.base) << c.mode << "/" << c.position;
}

TEST_F(AppTest, HighlightedMenuItemsShowTheirHelpRecordAndClosingClearsIt) {
  ASSERT_FALSE(start(17));
  auto& v = forms::Vorlan();
  auto& shown = commands::state().help_text_shown;
  const auto text_shown = [&] { return rt::from_qstring(v.textoinf->text()); };

  // The corrected-curve menu is the fifth shown in curve correction: records from 48.
  ASSERT_EQ(app::menu_item_place(*v.menuBar(), v.curvacorregida->menuAction()), std::make_pair(5, 0));
  rt::files().put(frame::kHelpTableFile, 48, help_record("Corrections of the measured curve"));
  rt::files().put(frame::kHelpTableFile, 51, help_record("Keeps the end tangent"));
  emit v.curvacorregida->aboutToShow();
  EXPECT_EQ(text_shown(), "Corrections of the measured curve");
  emit v.curvacorregida->hovered(v.curva_corregida[2]);
  EXPECT_EQ(text_shown(), "Keeps the end tangent");
  EXPECT_EQ(shown, 1);
  emit v.curvacorregida->aboutToHide();
  EXPECT_TRUE(v.textoinf->text().isEmpty());
  EXPECT_EQ(shown, 0);

  // A hidden item drops out of the count; a hidden top-level menu too.
  v.curva_corregida[1]->setVisible(false);
  EXPECT_EQ(app::menu_item_place(*v.menuBar(), v.curva_corregida[2]), std::make_pair(5, 2));
  v.mnuVer->menuAction()->setVisible(false);
  EXPECT_EQ(app::menu_item_place(*v.menuBar(), v.curva_corregida[2]), std::make_pair(4, 2));
  // Separators are items: the About item comes after one.
  EXPECT_EQ(app::menu_item_place(*v.menuBar(), v.mnuHelpAbout).second, 3);
  v.mnuVer->menuAction()->setVisible(true);
  v.curva_corregida[1]->setVisible(true);

  expect_help_for_every_item(17);
  EXPECT_TRUE(error_reports().empty());

  // A table that cannot be read is reported; the line still counts as shown.
  rt::files().close(frame::kHelpTableFile);
  emit v.curvacorregida->hovered(v.curva_corregida[2]);
  EXPECT_EQ(error_reports().size(), 1u);
  EXPECT_EQ(shown, 1);
}

TEST_F(AppTest, EveryMenuItemOfTheTemplatesApplicationHasItsHelpLine) {
  ASSERT_FALSE(start(145));
  expect_help_for_every_item(145);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(AppTest, EveryShownItemHasItsHelpLineInBothTablesInEachApplicationWithHelp) {
  for (int mode : {17, 14, 141, 142, 143, 144, 145}) {
    forms::unload_all_forms();
    frame::state() = {};
    ASSERT_FALSE(start(mode)) << mode;
    for (int language : {1, 2}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " language " + std::to_string(language));
      if (language == 2) commands::verdost_Click(1);
      ASSERT_EQ(frame::state().language, language);
      expect_help_for_every_item(mode);
    }
    // The next start is in Spanish again.
    commands::verdost_Click(0);
  }
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(AppTest, OtherApplicationsOnlyClearTheHelpLine) {
  ASSERT_FALSE(start(2));
  auto& v = forms::Vorlan();
  v.textoinf->setText("old");
  emit v.mnuHelp->hovered(v.mnuHelpAbout);
  EXPECT_TRUE(v.textoinf->text().isEmpty());
  EXPECT_EQ(commands::state().help_text_shown, 1);
}

TEST(SystemInfo, MemoryAndProcessorReadings) {
  const std::string meminfo = "MemTotal:       16314252 kB\nMemFree:  1024 kB\nMemAvailable:   8157126 kB\n";
  EXPECT_EQ(app::meminfo_megabytes(meminfo, "MemTotal"), 15931);
  EXPECT_EQ(app::meminfo_megabytes(meminfo, "MemAvailable"), 7965);
  EXPECT_EQ(app::meminfo_megabytes(meminfo, "Mem"), -1);
  EXPECT_EQ(app::meminfo_megabytes("", "MemTotal"), -1);
  EXPECT_EQ(app::cpu_model("processor\t: 0\nmodel name\t: Some CPU @ 3.00GHz\n"), "Some CPU @ 3.00GHz");
  EXPECT_EQ(app::cpu_model("processor\t: 0\nBogoMIPS\t: 50.00\n"), "");
}

TEST_F(AppTest, StartUpFillsTheSystemInformationBox) {
  drive.write_text("c:\\K_T_R\\data\\sistema.ini", "[boot]\nshell=cmd\n");
  ASSERT_FALSE(start(17));
  auto& box = *forms::Vorlan().sysinfo;
  ASSERT_EQ(box.count(), 8);
  const auto line = [&](int i) { return rt::from_qstring(box.item(i)->text()); };
  EXPECT_EQ(line(0), frame::text(3551));
  // Each reading follows its label; none of them is missing on this system.
  const int labels[] = {3552, 3553, 3554, 3555, 3559, 3562};
  for (int i = 1; i <= 6; ++i) {
    const std::string label = frame::text(labels[i - 1]);
    EXPECT_EQ(line(i).rfind(label, 0), 0u) << line(i);
    EXPECT_GT(line(i).size(), label.size()) << line(i);
    EXPECT_EQ(line(i).find(frame::text(3567)), std::string::npos) << line(i);
  }
  EXPECT_NE(line(3).find(frame::text(3558)), std::string::npos);
  EXPECT_EQ(line(7), frame::text(3566) + "cmd");
  EXPECT_TRUE(error_reports().empty());
}
