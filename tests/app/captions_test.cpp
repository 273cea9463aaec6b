// The second caption pass over the window, its side panels, filter trees and
// video forms; the command panel's pages; the second-level bar's records;
// and the two button files when they are damaged.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/captions.h"
#include "app/template_filters.h"
#include "app_fixture.h"
#include "commands/options.h"
#include "commands/panel_parts.h"
#include "forms/bar_files.h"
#include "forms/combinadas.h"
#include "forms/corr_curv.h"
#include "forms/desplazamientos.h"
#include "forms/puntosurf.h"
#include "forms/side_forms.h"
#include "frame/formatting.h"
#include "frame/texts.h"
#include "machining/state.h"
#include "video/capture.h"
#include "video/ostiva.h"
#include "video/state.h"

namespace {

std::string caption(const QAction* a) { return rt::from_qstring(a->text()); }
// Labels and buttons give their text, and any other widget, such as a form, its window title. The
// widget must not be null.
std::string caption(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) return rt::from_qstring(l->text());
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return rt::from_qstring(b->text());
  return rt::from_qstring(w->windowTitle());
}

// Adds to the shared fixture the paths of the two button files and readers for the bar file and
// the message boxes. The tests start the program in one mode, change state or language, run a
// caption pass or a page, and read the widgets back.
class Captions : public AppTest {
 protected:
  static constexpr const char* kBar = "c:\\K_T_R\\data\\menudos.dat";
  static constexpr const char* kProfile = "c:\\K_T_R\\data\\menuacti.tad";
  // Records count from 1 and take 100 bytes, so record 9 covers bytes 800 to 899. A file ending
  // before the record's start makes substr throw.
  std::string bar_record(int n) { return drive.read(kBar).substr(size_t(n - 1) * 100, 100); }
  // Unlike error_reports, this does not filter by kind or buttons, so notices that are not error
  // boxes are found here too.
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (size_t i = 0; i < drive.boxes().count(); ++i) out.push_back(drive.boxes().asked(i).text());
    return out;
  }
};

TEST_F(Captions, TheWindowTitleFollowsTheApplicationAndTheLanguage) {
  // start returns an exit code only when start-up ended the program, so a value, even 0, fails
  // here.
  ASSERT_FALSE(start(2));
  auto& v = forms::Vorlan();
  auto& s = frame::state();
  struct Case {
    int mode, language;
    const char* title;  // nullptr: the title stays
  };
  // A null title means the pass must leave the title alone: so for modes 2, 3 and 15, and for mode
  // 17 in language 3, though it has titles in languages 1 and 2.
  const Case cases[] = {{17, 1, "Correcciones"},           {17, 2, "Corrections"},
                        {18, 2, "Contouring"},             {20, 2, "Punzones"},
                        {21, 1, "Verifica Medición"},      {21, 2, "Verif Measurement"},
                        {16, 1, "Medición"},               {22, 2, "Measurement"},
                        {145, 1, "TablaMed (Plantillas)"}, {142, 2, "TablaMed (Templates)"},
                        {2, 1, nullptr},                   {3, 2, nullptr},
                        {15, 1, nullptr},                  {17, 3, nullptr}};
  for (const Case& c : cases) {
    s.app_mode = c.mode;
    s.language = c.language;
    // A marker set before each pass tells an untouched title from one left over by the previous
    // case.
    v.setWindowTitle(QStringLiteral("before"));
    app::captions_b();
    EXPECT_EQ(rt::from_qstring(v.windowTitle()), c.title ? rt::from_utf8(c.title) : "before")
        << c.mode << " " << c.language;
  }
  EXPECT_EQ(error_reports(), std::vector<std::string>{});
}

TEST_F(Captions, TheSidePanelsEndWithTheContouringSetTheTangentsAndTheBoxesInForce) {
  ASSERT_FALSE(start(2));
  auto& s = frame::state();
  auto& m = machining::state();
  auto& v = forms::Vorlan();
  // The values print differently: 0.5 and 2.25 keep their decimals as they are, while the whole
  // number 10 is expected as 10.0.
  m.machining_allowance_b = 0.5;
  m.pass_step_a = 10, m.pass_step_b = 2.25;
  // The blanks are there to be trimmed. The two boxes hold different values because box 7 feeds
  // creation item 6 and box 6 feeds item 8, so a mix-up would show.
  forms::Corr_Curv().Text15.at(7)->setText(QStringLiteral(" 25 "));
  forms::Corr_Curv().Text15.at(6)->setText(QStringLiteral("0.02"));
  // Both tangent flags change together; label 3 must then go from text 25 to 24 and label 4 from
  // 27 to 26, while the other captions stay the same.
  for (int tangents : {0, 1}) {
    s.tangent_at_start = s.tangent_at_end = tangents;
    app::captions_b();
    auto& a = forms::aproximacion();
    EXPECT_EQ(caption(&a), frame::text(23));
    EXPECT_EQ(caption(a.Label1.at(1)), frame::text(3624));
    EXPECT_EQ(caption(a.Label1.at(2)), frame::text(3625));
    // isHidden reads the label's own flag, which has meaning although the panel around it is not
    // shown.
    EXPECT_FALSE(a.Label1.at(2)->isHidden());
    EXPECT_EQ(caption(a.Label1.at(3)), frame::text(tangents ? 24 : 25));
    EXPECT_EQ(caption(a.Label1.at(4)), frame::text(tangents ? 26 : 27));
    EXPECT_EQ(caption(a.Label1.at(5)), "EP: 0.5");
    EXPECT_EQ(caption(a.Label1.at(10)), frame::text(3632));
    EXPECT_EQ(caption(a.Label1.at(11)), frame::text(3633) + "10.0");
    EXPECT_EQ(caption(a.Label1.at(12)), frame::text(3635) + "2.25");
    EXPECT_EQ(caption(a.Label1.at(13)), frame::text(3636));
    EXPECT_EQ(caption(a.Label1.at(14)), frame::text(2828));
    // Filling in the captions must not bring the panel up.
    EXPECT_FALSE(a.isVisible());
  }
  auto& pick = forms::cogepun();
  EXPECT_EQ(caption(&pick), frame::text(117));
  EXPECT_EQ(caption(pick.Label12.at(2)), "Fin");
  EXPECT_EQ(caption(pick.Label12.at(12)), frame::text(2690));
  EXPECT_EQ(rt::from_qstring(pick.Label12.at(4)->toolTip()), frame::text(2694));
  // The point-creation items carry the boxes without their blanks.
  EXPECT_EQ(caption(v.anade_puntos.at(5)), frame::text(147) + "25");
  EXPECT_EQ(caption(v.crea_puntos.at(6)), frame::text(150) + "25");
  EXPECT_EQ(caption(v.crea_puntos.at(8)), frame::text(149) + "0.02");
  auto& about = forms::frmAbout();
  EXPECT_EQ(caption(&about), "About:" + s.about_title);
  EXPECT_TRUE(about.cmdSysInfo->isHidden());
  EXPECT_EQ(caption(about.lblVersion), frame::text(2658) + "v2.1.006");
  EXPECT_EQ(error_reports(), std::vector<std::string>{});
}

TEST_F(Captions, TheSurfacePointPanelAndTheFilterMenusInBothLanguages) {
  ASSERT_FALSE(start(17));
  auto& v = forms::Vorlan();
  auto& p = forms::Puntosurf();
  for (int language : {1, 2}) {
    // The menu index is the language less one; start-up has left language 1, so the first round
    // needs no click.
    if (language == 2) commands::verdost_Click(1);
    ASSERT_EQ(frame::state().language, language);
    const std::vector<std::string> words = {caption(p.Label1.at(0)),   caption(p.Label1.at(1)),
                                            caption(p.Label1.at(2)),   caption(p.Label1.at(3)),
                                            caption(p.Command1.at(0)), caption(p.Command1.at(1)),
                                            caption(p.Command1.at(2))};
    // These words are expected in Spanish in both languages, unlike the texts compared with
    // frame::text below.
    EXPECT_EQ(words, (std::vector<std::string>{"Elemento", rt::from_utf8("Tipo-Medición"), "Espesor", "Sin asignar",
                                               rt::from_utf8("Borrar último"), "Cancelar", "Terminar"}));
    // The count must be two after the switch as well: a pass that appended its entries instead of
    // refilling the list would leave more.
    ASSERT_EQ(p.Combo1->count(), 2);
    EXPECT_EQ(p.Combo1->itemText(0), QStringLiteral("Superficie"));
    EXPECT_EQ(p.Combo1->itemText(1), QStringLiteral("Borde"));
    // The second pass's filter and help texts stand over the first pass's.
    EXPECT_EQ(rt::from_qstring(v.filtros_de_entrada->title()), frame::text(4908));
    EXPECT_EQ(caption(v.ficheros_filtross.at(7)), frame::text(4925));
    EXPECT_EQ(caption(v.mnuHelpAbout), frame::text(4929));
    // Pins the text table itself: the comparisons above would also hold if frame::text had stayed
    // in the first language.
    EXPECT_EQ(frame::text(4926), language == 1 ? "Ayuda" : "Help");
  }
  EXPECT_EQ(rt::from_qstring(v.windowTitle()), "Corrections");
}

// The About box's and the displacement dialog's buttons speak the program's
// language, the displacement dialog loaded before or after the switch.
TEST_F(Captions, TheAboutAndDisplacementButtonsFollowTheLanguage) {
  ASSERT_FALSE(start(17));
  // Loads the dialog before any switch, so the loop tests the relabelling of a form that already
  // exists.
  forms::Desplazamientos();
  const struct {
    int language;
    const char *ok, *cancel;
  } cases[] = {{1, "Aceptar", "Cancelar"}, {2, "OK", "Cancel"}, {1, "Aceptar", "Cancelar"}};
  for (const auto& c : cases) {
    if (frame::state().language != c.language) commands::verdost_Click(c.language - 1);
    ASSERT_EQ(frame::state().language, c.language);
    EXPECT_EQ(caption(forms::frmAbout().cmdOK), c.ok);
    const auto& d = forms::Desplazamientos();
    EXPECT_EQ(caption(d.Command1.at(0)), c.ok);
    EXPECT_EQ(caption(d.Command1.at(1)), c.cancel);
  }
  // After unloading and switching, the dialog is created again, so its caption must come right
  // from loading alone.
  forms::unload_other_forms();
  commands::verdost_Click(1);
  EXPECT_EQ(caption(forms::Desplazamientos().Command1.at(0)), "OK");
  commands::verdost_Click(0);
}

// The displacement dialog as it is drawn: each field with its label to its
// left, the three modes beneath the fields, each with its label beside it,
// and the two buttons at the bottom.
TEST_F(Captions, TheDisplacementDialogStandsItsFieldsOverItsModesOverItsButtons) {
  ASSERT_FALSE(start(17));
  auto& d = forms::Desplazamientos();
  // The dialog is not shown here, so its layout has to be run by hand before any geometry is read.
  d.layout()->activate();
  // geometry() is relative to the parent, so these heights compare only between widgets with the
  // same parent.
  const auto mid = [](const QWidget* w) { return w->geometry().center().y(); };
  const char* labels[] = {"Magnitud en X", "Magnitud en Y", "Magnitud en Z", "Magnitud Total"};
  for (int i = 0; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(caption(d.Label1.at(i)), labels[i]);
    EXPECT_LT(d.Label1.at(i)->geometry().right(), d.Text1.at(i)->geometry().left());
    EXPECT_NEAR(mid(d.Label1.at(i)), mid(d.Text1.at(i)), 4);
    if (i > 0) {
      EXPECT_GT(d.Text1.at(i)->geometry().top(), d.Text1.at(i - 1)->geometry().bottom());
    }
  }
  const int modes_top = d.Text1.at(3)->geometry().bottom();
  // Modes 0, 1 and 2 are described by labels 6, 7 and 5, which is not index order.
  const int mode_labels[] = {6, 7, 5};
  for (int i = 0; i <= 2; ++i) {
    SCOPED_TRACE(i);
    const QWidget* option = d.Option1.at(i);
    const QWidget* label = d.Label1.at(mode_labels[i]);
    EXPECT_GT(option->geometry().top(), modes_top);
    EXPECT_LT(option->geometry().right(), label->geometry().left());
    EXPECT_NEAR(mid(option), mid(label), 4);
    for (int b = 0; b <= 1; ++b) {
      EXPECT_GT(d.Command1.at(b)->geometry().top(), option->geometry().bottom());
    }
  }
}

TEST_F(Captions, FilterTreeNodesAreFoundByKeyInATreeOfOneBranch) {
  ASSERT_FALSE(start(2));
  auto& v = forms::Vorlan();
  frame::state().app_mode = 142;
  // The PC-DMIS branch alone: a node at place 2 of this tree is the whole
  // tree's place 2 only by key.
  auto* root = new QTreeWidgetItem(v.TreeView1, QStringList{QStringLiteral("p")});
  app::set_filter_node_key(root, app::filter_tree_key(2, true));
  // The places 36 to 42 differ from the child positions 0 to 3, so a search by position would not
  // find these nodes.
  const int places[] = {36, 40, 41, 42};
  for (int place : places) {
    auto* n = new QTreeWidgetItem(root, QStringList{QStringLiteral("n")});
    app::set_filter_node_key(n, app::filter_tree_key(place, true));
  }
  // Place 37 lies between places that get captions but has none itself, so the node must keep its
  // text.
  auto* unlisted = new QTreeWidgetItem(root, QStringList{QStringLiteral("kept")});
  app::set_filter_node_key(unlisted, app::filter_tree_key(37, true));
  app::captions_b();
  EXPECT_EQ(root->text(0), QStringLiteral("PCDMIS"));
  EXPECT_EQ(rt::from_qstring(root->child(0)->text(0)), frame::text(4629));
  EXPECT_EQ(root->child(1)->text(0), QStringLiteral("TP"));
  EXPECT_EQ(root->child(2)->text(0), QStringLiteral("T"));
  EXPECT_EQ(rt::from_qstring(root->child(3)->text(0)), frame::text(4638));
  EXPECT_EQ(unlisted->text(0), QStringLiteral("kept"));
  // The empty element and data trees are left alone; nothing is reported.
  EXPECT_EQ(v.TreeView2->topLevelItemCount(), 0);
  EXPECT_EQ(error_reports(), std::vector<std::string>{});
  // The templates' list panel and its heads.
  auto& g = forms::misco();
  EXPECT_EQ(caption(&g), frame::text(3100));
  EXPECT_EQ(caption(g.Command1.at(3)), frame::text(3103));
  // Reading column 4 needs five columns; a narrower grid skips the check of its heads.
  if (g.flex1->columnCount() > 4) {
    EXPECT_EQ(g.flex1->text(0, 1), frame::text(3104));
    EXPECT_EQ(g.flex1->text(0, 4), frame::text(4907));
  }
}

TEST_F(Captions, TheVideoFormsFollowTheLanguageAndKeepTheFrameSize) {
  ASSERT_FALSE(start(19));
  video::OstivaForm& o = video::Ostiva();
  for (int language : {1, 2}) {
    // Button 13 moves the program to the other language; the first round finds language 1 in force
    // and does not click.
    if (frame::state().language != language) o.Command3_Click(13);
    ASSERT_EQ(frame::state().language, language);
    // Text numbers fall as button numbers rise: button 0 carries text 5010, button 13 text 4997.
    for (int i = 0; i <= 13; ++i) EXPECT_EQ(caption(o.Command3.at(i)), frame::text(5010 - i)) << i;
    EXPECT_EQ(caption(o.cmdplay), frame::text(5019));
    EXPECT_EQ(caption(o.fina), frame::text(5026));
    // Each slider step counts for 20 percent, so position 3 reads 60%.
    EXPECT_EQ(caption(o.inici.at(9)), frame::text(4846) + " " + std::to_string(o.Slider3->value() * 20) + "%");
    EXPECT_EQ(caption(&forms::Combinadas()), frame::text(4932));
    EXPECT_EQ(caption(forms::Combinadas().Command1.at(5)), frame::text(1280));
    EXPECT_EQ(caption(video::cienfotos().Command1.at(1)), "Reset");
    EXPECT_EQ(caption(video::cienfotos().Label1.at(2)), frame::text(93));
    EXPECT_EQ(rt::from_qstring(forms::Vorlan().windowTitle()),
              rt::from_utf8(language == 1 ? "KTR Vídeo - películas" : "KTR Video - films"));
  }
  // A language switch neither flips the grabbed frames' size nor its caption.
  o.Command3_Click(18);
  // Saved after the click on button 18, so the two language clicks are compared with the size that
  // click left.
  const int size = video::state().frame_size_switch;
  o.Command3_Click(13);
  o.Command3_Click(13);
  EXPECT_EQ(video::state().frame_size_switch, size);
  EXPECT_EQ(caption(o.Command3.at(18)), frame::text(size == 1 ? 217 : 200));
  EXPECT_EQ(error_reports(), std::vector<std::string>{});
}

// The buttons a page leaves shown, before the activation profile, and those
// among them that refuse a click.
TEST_F(Captions, EachPageShowsItsButtonsByApplication) {
  ASSERT_FALSE(start(2));
  auto& v = forms::Vorlan();
  using Set = std::set<int>;
  // Both ends are included: span(1, 15, {18}) is buttons 1 to 15 and 18. The set is taken by
  // value, so each call builds its own.
  auto span = [](int a, int b, Set more = {}) {
    for (int i = a; i <= b; ++i) more.insert(i);
    return more;
  };
  struct Case {
    int mode;
    void (*page)();
    int page_number;
    Set shown, no_drop;
  };
  const Case cases[] = {
      {2, commands::textos_menu_general, 0, span(1, 15, {18}), {4}},
      {17, commands::textos_menu_general, 0, span(1, 14, {18}), {3, 4, 5}},
      {20, commands::textos_menu_general, 0, span(1, 15, {18}), {4}},
      {3, commands::textos_menu_general, 0, {3, 9, 10, 13, 14, 18}, {}},
      {2, commands::textos_menu_fichero, 1, {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 14, 15, 18}, {}},
      {17, commands::textos_menu_fichero, 1, {1, 6, 12, 18}, {}},
      {34, commands::textos_menu_fichero, 1, {1, 2, 3, 4, 5, 8, 9, 10, 11, 14, 15, 18}, {}},
      {2, commands::textos_menu_creacion, 2, {1, 3, 6, 8, 12, 13, 15, 17, 18}, {}},
      {18, commands::textos_menu_creacion, 2, {1, 6, 8, 12, 13, 18}, {}},
      {35, commands::textos_menu_creacion, 2, {1, 3, 8, 13, 15, 17, 18}, {}},
      {2, commands::textos_menu_gestion, 8, {1, 3, 4, 6, 7, 10, 12, 13, 18}, {}},
      {22, commands::textos_menu_gestion, 8, {3, 4, 6, 10, 12, 13, 18}, {}},
      {17, commands::textos_menu_gestion, 8, {3, 4, 6, 7, 10, 12, 13, 18}, {}},
      {3, commands::textos_menu_gestion, 8, {3, 4, 10, 13, 18}, {}},
      {21, commands::textos_menu_medicion, 15, span(12, 18, {6, 7}), {}},
      {34, commands::textos_menu_medicion, 15, span(13, 18, {7}), {}},
  };
  for (const Case& c : cases) {
    frame::state().app_mode = c.mode;
    // Clears what the previous case's page left, since a page is judged by the buttons showing
    // after it.
    commands::reset_panel_buttons();
    c.page();
    Set shown, no_drop;
    for (int b = 1; b <= 18; ++b) {
      if (!v.uno.at(b)->isHidden()) shown.insert(b);
      // The forbidden cursor counts only on shown buttons, so no_drop is a subset of shown.
      if (!v.uno.at(b)->isHidden() && v.uno.at(b)->cursor().shape() == Qt::ForbiddenCursor) no_drop.insert(b);
    }
    EXPECT_EQ(shown, c.shown) << "mode " << c.mode << " page " << c.page_number;
    EXPECT_EQ(no_drop, c.no_drop) << "mode " << c.mode << " page " << c.page_number;
    EXPECT_EQ(commands::state().menu_page, c.page_number);
  }
  // The captions come from the page's column of texts.
  frame::state().app_mode = 2;
  commands::textos_menu_gestion();
  EXPECT_EQ(caption(v.uno.at(10)), frame::text(5074));
  commands::textos_menu_medicion();
  EXPECT_EQ(caption(v.uno.at(16)), frame::text(5077));
  EXPECT_EQ(error_reports(), std::vector<std::string>{});
}

TEST_F(Captions, ABarButtonsRecordHoldsTheCodeThePanelButtonArms) {
  ASSERT_FALSE(start(2));
  auto& v = forms::Vorlan();
  struct Case {
    int code, index;
    const char* field;  // columns 1 to 4
    int in_memory;
  };
  // A code is page times 18 plus button, and the value stored is 18 less: page 2, button 1 is 37
  // and becomes 19; page 0, button 3 becomes -15. The field has four columns, so 30000 is 29982 in
  // memory but 2998 in the file.
  const Case cases[] = {{2 * 18 + 1, 5, "19  ", 19},
                        {15 * 18 + 17, 6, "269 ", 269},
                        {0 * 18 + 3, 7, "-15 ", -15},
                        {30000, 8, "2998", 29982}};
  for (const Case& c : cases) {
    // Taken before the call, from the panel button the code names: 287 % 18 = 17.
    const std::string shown = caption(v.uno.at(c.code % 18));
    app::menudos(c.code, c.index);
    const std::string r = bar_record(c.index);
    // Four columns of code and the six characters of the fixed mark make ten; the caption fills
    // the remaining 90.
    EXPECT_EQ(r.substr(0, 10), std::string(c.field) + " jtna ") << c.code;
    EXPECT_EQ(frame::state().dos_button_codes.at(size_t(c.index)), c.in_memory) << c.code;
    EXPECT_EQ(caption(v.dos.at(c.index)), c.code == 30000 ? "" : shown) << c.code;
  }
  // A caption longer than the field: whole on the button, cut in the file.
  const std::string long_caption(95, 'x');
  // Code 19 is page 1, button 1, so this caption is the one menudos copies; its 95 characters
  // exceed the field by 5.
  v.uno.at(1)->setText(rt::to_qstring(long_caption));
  app::menudos(19, 9);
  EXPECT_EQ(caption(v.dos.at(9)), long_caption);
  EXPECT_EQ(bar_record(9).substr(10), std::string(90, 'x'));
  // A lock in record 18 of the profile leaves button, code and file alone.
  std::string profile = drive.read(kProfile);
  // 648 bytes are 324 two-byte records, 18 pages of 18 buttons; record 18 starts at byte 34, and
  // both its bytes are set below.
  profile.resize(648, '\1');
  profile[34] = '\xff', profile[35] = '\xff';
  {
    std::ofstream out(drive.host(kProfile), std::ios::binary | std::ios::trunc);
    out << profile;
  }
  const std::string before = drive.read(kBar);
  app::menudos(2 * 18 + 3, 10);
  EXPECT_EQ(drive.read(kBar), before);
  EXPECT_EQ(error_reports(), std::vector<std::string>{});
}

TEST_F(Captions, ADamagedButtonFileIsToldOnceAndWhatCanBeReadIsUsed) {
  std::string whole;
  // Each record is a three-digit code, two blanks, the jtna mark and a caption from byte 10,
  // padded to 100 bytes.
  for (int i = 1; i <= 48; ++i) {
    std::string r = std::to_string(100 + i) + "  jtna B" + std::to_string(i);
    r.resize(100, ' ');
    whole += r;
  }
  struct Case {
    const char* name;
    const char* file;
    std::string content;
    // Buttons 2 to 4 as read: their codes.
    std::vector<int> codes;
  };
  std::string garbled = whole;
  garbled.replace(100, 4, "9e99");  // record 2's code is no whole number
  // 250 bytes hold records 1 and 2 and the half of record 3 with its code and caption, so button 4
  // reads 0. Bytes after record 48 change nothing. The 647-byte profile is one byte short of 648
  // and leaves the bar's codes as they were.
  const Case cases[] = {{"short", kBar, whole.substr(0, 250), {102, 103, 0}},
                        {"oversized", kBar, whole + "extra", {102, 103, 104}},
                        {"garbled", kBar, garbled, {2998, 103, 104}},
                        {"odd profile", kProfile, std::string(647, '\1'), {102, 103, 104}}};
  for (const Case& c : cases) {
    // Each case starts the program anew within one test, so forms and frame state are cleared as
    // the fixture's constructor does.
    forms::unload_all_forms();
    frame::state() = {};
    const size_t before = drive.boxes().count();
    // The garbled case has left its bar file behind, so the profile case writes a good one first.
    // The profile itself is not put back, so its case has to stand last.
    if (std::string(c.file) == kProfile) drive.write_text(kBar, whole);
    {
      std::ofstream out(drive.host(c.file), std::ios::binary | std::ios::trunc);
      out << c.content;
    }
    ASSERT_FALSE(start(2)) << c.name;
    const auto shown = messages();
    // Boxes of earlier cases stay recorded; counting from before finds this start-up's alone, and
    // the message must come once, not once per bad record.
    EXPECT_EQ(std::count(shown.begin() + long(before), shown.end(), frame::text(827) + c.file), 1) << c.name;
    EXPECT_EQ(error_reports(), std::vector<std::string>{}) << c.name;
    auto& v = forms::Vorlan();
    EXPECT_EQ(caption(v.dos.at(1)), "B1") << c.name;
    const auto& codes = frame::state().dos_button_codes;
    EXPECT_EQ((std::vector<int>{codes.at(2), codes.at(3), codes.at(4)}), c.codes) << c.name;
    // A garbled code leaves an empty button that arms nothing.
    EXPECT_EQ(caption(v.dos.at(2)), c.codes[0] == 2998 ? "" : "B2") << c.name;
  }
}

// What fuzzing the two readers found, read again: each file gives 48 buttons
// within their fields and a profile no longer than its 18 pages.
TEST(ButtonFileReplay, KeptFuzzInputsReadWithinTheirFields) {
  for (const char* reader : {"bar_file", "panel_profile"}) {
    const QDir dir(QString::fromLatin1(KTR_SOURCE_DIR "/tests/app/fixtures/fuzz/") + QLatin1String(reader));
    const QStringList names = dir.entryList(QDir::Files);
    // A wrong path lists no files, and the loop would then pass without testing anything.
    ASSERT_FALSE(names.isEmpty()) << reader;
    for (const QString& name : names) {
      QFile f(dir.filePath(name));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QByteArray bytes = f.readAll();
      const std::string_view in(bytes.constData(), size_t(bytes.size()));
      if (std::string(reader) == "bar_file") {
        const forms::BarFile b = forms::read_bar_file(in);
        for (int i = 1; i <= 48; ++i) {
          // 90 is what a 100-byte record leaves after its ten-byte head; the next check allows
          // code 2998 only with an empty caption.
          EXPECT_LE(b.buttons[size_t(i)].caption.size(), 90u) << name.toStdString();
          EXPECT_TRUE(b.buttons[size_t(i)].code != 2998 || b.buttons[size_t(i)].caption.empty());
        }
        // 48 records of 100 bytes make 4800; empty input is exempt from the damage check.
        if (!in.empty() && in.size() != 4800) {
          EXPECT_TRUE(b.damaged) << name.toStdString();
        }
      } else {
        const forms::PanelProfile p = forms::read_panel_profile(in);
        EXPECT_LE(p.entries.size(), 324u) << name.toStdString();
        // One past the last of the 18 x 18 entries reads as 0 instead of reaching outside the
        // list.
        EXPECT_EQ(p.entry(325), 0);
      }
    }
  }
}

}  // namespace
