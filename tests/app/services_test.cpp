// The shared services: settings loader, form texts, About texts, save-as,
// zoom to extents, registry readers, presets and the developer views.
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include "app/about.h"
#include "app/developer_views.h"
#include "forms/form_texts.h"
#include "app/presets.h"
#include "cad_io/save_dialog.h"
#include "frame/file_chooser.h"
#include "frame/save_as.h"
#include "frame/slots.h"
#include "frame/settings_files.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "app/system_info.h"
#include "frame/texts.h"
#include "view/zoom.h"
#include "app_fixture.h"
#include "commands/state.h"
#include "runtime/record.h"
#include "view/surface.h"

namespace {
class ServicesTest : public AppTest {
 protected:
  ServicesTest() {
    commands::state() = {};
    rt::Trap t("test ");
    frame::open_message_table(t, 1);
  }
};
}  // namespace

TEST_F(ServicesTest, TheSettingsLoaderReadsIndexValueLines) {
  drive.write_text("c:\\K_T_R\\data\\jdatos.dat", "54 12 'x\n0 5 'zero\n151 7 'far\n54 12\n60 12.5 'half\n7 1 'a\n7 2 'b\n\n");
  drive.write_text("c:\\K_T_R\\data\\vdatos.dat", "3 0,25 'comma\n101 1 'far\n");
  frame::state().int_settings[1] = 99;
  frame::tomadatos();
  const auto& s = frame::state();
  EXPECT_EQ(s.int_settings[frame::kToolPathRecordCount], 12);
  EXPECT_EQ(s.int_settings[0], 0);
  EXPECT_EQ(s.int_settings[60], 12);
  EXPECT_EQ(s.int_settings[7], 2);
  EXPECT_EQ(s.int_settings[1], 99);  // not named: kept
  EXPECT_DOUBLE_EQ(s.real_settings[frame::kCheckedMoveStart], 0.25);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(ServicesTest, TheFormTextLoaderGivesNumberedItemsTheirTexts) {
  QWidget window;
  window.setProperty("Tag", "1065");
  auto* menu = new QMenu(&window);
  QAction* numbered = menu->addAction("1407");
  QAction* word = menu->addAction("Archivo");
  QAction* unknown = menu->addAction("2201");
  menu->addSeparator();
  window.addAction(numbered);
  auto* ok = new QPushButton("x", &window);
  ok->setProperty("Tag", "1067abc");
  auto* tip = new QPushButton("y", &window);
  tip->setToolTip("1017");
  auto* word_tip = new QPushButton("z", &window);
  word_tip->setToolTip("Pegar");
  auto* label = new QLabel("keep", &window);
  forms::apply_form_texts(window);
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Acerca de Proyecto1"));
  EXPECT_EQ(numbered->text(), QString::fromUtf8("guardar configuración de filtros como estandar"));
  EXPECT_EQ(word->text(), QStringLiteral("Archivo"));
  EXPECT_EQ(unknown->text(), QStringLiteral("2201"));
  EXPECT_EQ(ok->text(), QStringLiteral("Aceptar"));
  EXPECT_EQ(tip->toolTip(), QStringLiteral("&Pegar"));
  EXPECT_EQ(word_tip->toolTip(), QStringLiteral("Pegar"));
  EXPECT_EQ(label->text(), QStringLiteral("keep"));
  EXPECT_EQ(*forms::resource_text(1036), "&Acerca de ");
  EXPECT_FALSE(forms::resource_text(1044 + 100));
}

TEST_F(ServicesTest, TheAboutBoxKeepsItsBuiltInOkCaptionUnderTheApplicationsTexts) {
  ASSERT_FALSE(start(2));
  const auto& s = frame::state();
  forms::frmAboutForm& about = forms::frmAbout();
  EXPECT_EQ(about.cmdOK->text(), QStringLiteral("Aceptar"));
  // The start-up's own texts replace the built-in ones everywhere else.
  EXPECT_EQ(about.windowTitle(), rt::to_qstring("About:" + s.about_title));
  EXPECT_EQ(about.lblTitle->text(), rt::to_qstring(frame::text(2657) + s.about_title));
  EXPECT_TRUE(about.lblDisclaimer->text().isEmpty());
}

TEST_F(ServicesTest, AboutTextsFollowTheApplicationAndLanguage) {
  auto& s = frame::state();
  s.app_mode = 2;
  s.language = 2;
  app::aplicaciones();
  EXPECT_TRUE(s.about_description.empty());
  s.language = 1;
  app::aplicaciones();
  EXPECT_TRUE(s.about_title.empty());
  EXPECT_EQ(s.about_description, "\rPara cualquier consulta, contacte con  soporte@example.invalid");
  s.language = 2;
  app::aplicaciones();  // the general application keeps its Spanish description
  EXPECT_EQ(s.about_description, "\rPara cualquier consulta, contacte con  soporte@example.invalid");
  s.app_mode = 3;
  app::aplicaciones();
  EXPECT_EQ(s.about_description, "Utility for generating contouring toolpath from a cero-line contour\r"
                                 "For any comment/question, contact  soporte@example.invalid");
  s = {};
  s.app_mode = 15;
  s.language = 1;
  app::aplicaciones();
  EXPECT_TRUE(s.about_title.empty() && s.about_description.empty() && s.about_contact.empty());
}

TEST_F(ServicesTest, SaveAsRefusesReadOnlyFilesAndAsksBeforeOverwriting) {
  const std::string existing = drive.host("c:\\K_T_R\\temp\\old.vda").string();
  const std::string locked = drive.host("c:\\K_T_R\\temp\\locked.vda").string();
  drive.write_text("c:\\K_T_R\\temp\\old.vda", "x\n");
  drive.write_text("c:\\K_T_R\\temp\\locked.vda", "x\n");
  std::filesystem::permissions(locked, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  auto& boxes = drive.boxes();
  std::string path = "before";
  int result = 5;
  // Cancel at once: what others hold open stays open.
  rt::files().open_output(155, "c:\\K_T_R\\temp\\export.vda");
  cad_io::guarda_file(path, result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(path, "before");
  EXPECT_TRUE(rt::files().is_open(155));
  rt::files().close(155);
  EXPECT_EQ(boxes.asked(0).file.title, frame::text(1557));
  EXPECT_EQ(boxes.asked(0).file.filter, frame::text(1558));
  // A new file: no question.
  boxes.queue(std::string(drive.host("c:\\K_T_R\\temp\\new.vda").string()));
  cad_io::guarda_file(path, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(boxes.count(), 2u);
  // Read-only, then an existing file: No, then Yes.
  commands::state().pending_command = -143;
  for (auto r : std::vector<platform::ScriptedDialogs::Reply>{locked, 1, existing, platform::kNo, existing, platform::kYes})
    boxes.queue(r);
  cad_io::guarda_file(path, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(path, existing);
  EXPECT_EQ(boxes.asked(2).file.filter, frame::text(1559));
  EXPECT_EQ(boxes.asked(3).message.text, frame::text(1561, 1562));
  EXPECT_EQ(boxes.asked(5).message.text, frame::text(1563));
  EXPECT_EQ(boxes.asked(5).message.title, frame::text(1564) + existing);
  EXPECT_EQ(boxes.count(), 8u);
  std::filesystem::permissions(locked, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

// The one road every save takes: a file the save must not replace and a
// read-only file are refused and the dialog comes again, the question over
// an existing file defaults to No, a name without a dot gets the extension.
TEST_F(ServicesTest, TheSaveAsRoadRefusesKeptAndReadOnlyFilesAndDefaultsToNo) {
  const std::string kept = "c:\\K_T_R\\temp\\plantilla.xlsx", locked = "c:\\K_T_R\\temp\\locked.xlsx",
                    old = "c:\\K_T_R\\temp\\old.xlsx";
  for (const auto& f : {kept, locked, old}) drive.write_text(f, "x\n");
  std::filesystem::permissions(drive.host(locked), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  auto& boxes = drive.boxes();
  frame::SaveAs ask;
  ask.kept = {kept};
  ask.kept_message = "kept: ";
  ask.read_only_message = "read-only";
  ask.overwrite_prompt = "replace?";
  ask.overwrite_title = "Replace ";
  ask.default_extension = ".xlsx";
  // The kept file under its host name, the read-only file, an existing file
  // answered No, then again with Yes.
  for (auto r : std::vector<platform::ScriptedDialogs::Reply>{rt::Bytes(drive.host(kept).string()), locked, old,
                                                               platform::kNo, old, platform::kYes})
    boxes.queue(r);
  EXPECT_EQ(frame::save_as(ask), old);
  ASSERT_EQ(boxes.count(), 8u);
  EXPECT_EQ(boxes.asked(1).message.text, "kept: " + drive.host(kept).string());
  EXPECT_EQ(boxes.asked(3).message.text, "read-only");
  EXPECT_EQ(boxes.asked(5).message.text, "replace?");
  EXPECT_EQ(boxes.asked(5).message.title, "Replace " + old);
  EXPECT_EQ(boxes.asked(5).message.default_button, 2);
  EXPECT_EQ(boxes.asked(6).file.file_name, old);  // the dialog offers the last name again
  EXPECT_EQ(ask.name, old);
  // A new name without a dot, then a dry queue: Cancel gives nothing.
  boxes.queue(rt::Bytes("c:\\K_T_R\\temp\\nuevo"));
  EXPECT_EQ(frame::save_as(ask), "c:\\K_T_R\\temp\\nuevo.xlsx");
  EXPECT_EQ(frame::save_as(ask), "");
  std::filesystem::permissions(drive.host(locked), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}

// Before the main window is made its box titles are the caption it will be
// given, and asking for the caption does not make it (that would run its
// whole start-up in the middle of a message).
TEST_F(ServicesTest, AMessageIsTitledWithTheMainWindowsCaptionAndNeverMakesTheWindow) {
  auto& boxes = drive.boxes();
  boxes.queue(platform::kNo);
  EXPECT_EQ(frame::show_message("first", platform::kYesNo + platform::kQuestion), platform::kNo);
  EXPECT_FALSE(forms::vorlan_loaded());
  EXPECT_EQ(boxes.asked(0).message.title, frame::text(2652));
  EXPECT_EQ(boxes.asked(0).message.buttons, platform::kYesNo);
  EXPECT_EQ(boxes.asked(0).message.icon, platform::kQuestion);
  forms::Vorlan().setWindowTitle("Taller");
  EXPECT_EQ(frame::tell(2417), platform::kOk);
  EXPECT_EQ(boxes.asked(1).message.title, "Taller");
  EXPECT_EQ(boxes.asked(1).message.text, frame::text(2417));
  EXPECT_EQ(boxes.asked(1).message.buttons, platform::kOkOnly);
}

// The several-files chooser: one file comes back as its path, several as
// the folder and the names, which it joins whatever the folder's separator.
TEST_F(ServicesTest, SeveralChosenFilesComeBackAsFullPaths) {
  using Paths = std::vector<rt::Bytes>;
  const rt::Bytes nul(1, '\0');
  const struct {
    rt::Bytes answer;
    Paths paths;
  } cases[] = {
      {"", {}},
      {"c:\\nc\\a.iso", {"c:\\nc\\a.iso"}},
      {"c:\\nc" + nul + "a.iso" + nul + "b.iso", {"c:\\nc\\a.iso", "c:\\nc\\b.iso"}},
      {"c:\\nc\\" + nul + "a.iso", {"c:\\nc\\a.iso"}},
      {"/work/nc" + nul + "a.iso" + nul + nul + "b.iso", {"/work/nc/a.iso", "/work/nc/b.iso"}},
  };
  auto& boxes = drive.boxes();
  for (size_t k = 0; k < std::size(cases); ++k) {
    boxes.queue(cases[k].answer);
    EXPECT_EQ(frame::choose_files("NC|*.iso", "c:\\nc\\"), cases[k].paths) << k;
    const platform::FileDialog& d = boxes.asked(k).file;
    EXPECT_TRUE(d.multiple && !d.cancel_error && !d.save) << k;
    EXPECT_EQ(d.initial_folder, "c:\\nc\\") << k;
    EXPECT_EQ(d.filter, "NC|*.iso") << k;
  }
}

TEST_F(ServicesTest, ZoomToExtentsFitsWhatWasDrawn) {
  auto& v = view::state();
  auto& g = geometry::model();
  g.view_max_scale = 4000;
  g.curve_count = 2;
  g.curve_table.resize(15, 2);
  g.curve_real_table.resize(10, 2);
  g.curve_table.at(12, 2) = 7;
  g.curve_real_table.at(5, 1) = 3.5;
  v.view_scale_x = v.view_scale_y = 1;
  v.view_aspect_ratio = 1;
  v.view_screen_width = 2000;
  v.view_screen_height = 1636;
  // Nothing drawn: the repaint's inverted start values leave the view as it is.
  g.drawn_extents = {9999999, -9999999, 9999999, -9999999};
  view::encuadrar();
  EXPECT_EQ(v.view_scale_x, 1);
  EXPECT_EQ(v.view_origin_x, 0);
  // Extents already filling the area keep the view.
  g.drawn_extents = {-1000, 1000, -818, 818};
  view::encuadrar();
  EXPECT_DOUBLE_EQ(v.view_scale_x, 1);
  EXPECT_DOUBLE_EQ(v.view_origin_x, 0);
  EXPECT_EQ(g.curve_table.at(12, 2), 0);
  EXPECT_EQ(g.curve_real_table.at(5, 1), 0.0);
  // A single point: the origin moves to it and the scales hit the limit.
  g.drawn_extents = {100, 100, 50, 50};
  view::encuadrar();
  EXPECT_DOUBLE_EQ(v.view_origin_x, 100);
  EXPECT_DOUBLE_EQ(v.view_origin_y, -50);
  EXPECT_DOUBLE_EQ(v.view_scale_x, 1636);
  EXPECT_DOUBLE_EQ(v.view_scale_y, 1636);
  EXPECT_EQ(v.fit_extents[1], 101);
}

TEST_F(ServicesTest, RegistryIniAndVersionReaders) {
  app::RegSetValue(app::kLocalMachine, "SOFTWARE\\Video", "Version", "4.09.00.0904");
  app::RegSetValue(app::kLocalMachine, "SOFTWARE\\Video", "Long", std::string(255, 'x'));
  app::RegSetValue(app::kLocalMachine, "SOFTWARE\\Video", "Edge", std::string(254, 'x'));
  EXPECT_EQ(app::RegGetValue(app::kLocalMachine, "SOFTWARE\\Video", "Version"), "4.09.00.0904");
  EXPECT_EQ(app::RegGetValue(0x12345, "SOFTWARE\\Video", "Version"), "");
  EXPECT_EQ(app::RegGetValue(app::kLocalMachine, "SOFTWARE\\Missing", "Version"), "");
  EXPECT_EQ(app::RegGetValue(app::kLocalMachine, "SOFTWARE\\Video", "Long"), "");
  EXPECT_EQ(app::RegGetValue(app::kLocalMachine, "SOFTWARE\\Video", "Edge").size(), 254u);
  drive.write_text(frame::text(1347), "[boot]\nshell=explorer.exe\n[other]\nshell=x\n");
  EXPECT_EQ(app::GetSysIni("boot", "shell"), "explorer.exe");
  EXPECT_EQ(app::GetSysIni("boot", "absent"), frame::text(1348));
  const auto v = app::version_from_os_release("NAME=\"Debian\"\nVERSION_ID=\"12.4\"\n");
  EXPECT_EQ(v.major, 12);
  EXPECT_EQ(v.minor, 4);
  EXPECT_EQ(v.platform_id, 2);
}

TEST_F(ServicesTest, PresetsBecomeTheActiveProfile) {
  std::string preset;
  for (int g = 1; g <= 18; ++g) {
    preset += "header " + frame::text(4731) + "\n";
    for (int k = 1; k <= 18; ++k) preset += (g == 2 && k == 1) ? "x" + frame::text(4731) + "y\n" : (k == 2 ? "\n" : "item\n");
  }
  drive.write_text("c:\\K_T_R\\data\\menuacti.iso", preset);
  rt::files().open_random(60, "c:\\K_T_R\\data\\menuacti.tad", 2);
  rt::files().put(60, 330, rt::pack<int16_t>(7));
  rt::files().close(60);
  app::opcion2();
  rt::files().open_random(60, "c:\\K_T_R\\data\\menuacti.tad", 2);
  auto entry = [](int r) { return rt::unpack<int16_t>(rt::files().get(60, r)); };
  EXPECT_EQ(entry(19), -1);  // page 1, button 1
  EXPECT_EQ(entry(1), 1);    // headers are never tested
  EXPECT_EQ(entry(2), 1);    // an empty line shows its button
  EXPECT_EQ(entry(324), 1);
  EXPECT_EQ(entry(330), 7);  // records after 324 are kept
  rt::files().close(60);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(ServicesTest, TheControlListHasOneLinePerControl) {
  EXPECT_EQ(app::restrings_line(3, " dos ", 25, "Aceptar"),
            "    3  dos(25)" + std::string(53, ' ') + "     >>>>>>    Aceptar");
  EXPECT_EQ(app::restrings_line(123456, "Timer2", -1, ""),
            "123456  Timer2" + std::string(54, ' ') + "     >>>>>>     ");
  ASSERT_FALSE(start(2));
  // Q on the drawing surface of the general application writes the list.
  QKeyEvent q(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
  QCoreApplication::sendEvent(forms::Vorlan().Picture1, &q);
  ASSERT_TRUE(drive.exists("c:\\K_T_R\\temp\\loadrestrings.lis"));
  app::saca_restrings();  // a second dump replaces the first
  const auto l = lines("c:\\K_T_R\\temp\\loadrestrings.lis");
  EXPECT_EQ(l.size(), app::main_window_controls().size());
  bool found = false;
  for (const auto& line : l) found |= line.find("dos(25)") != std::string::npos;
  EXPECT_TRUE(found);
}

TEST_F(ServicesTest, TheToolPathWalkPromptsEveryBoxAndCancelEndsIt) {
  ASSERT_FALSE(start(2));
  auto box = [](float a, int first, int last) {
    return rt::pack<float>(a) + rt::pack<float>(a) + rt::pack<float>(a + 1) + rt::pack<float>(a + 1) +
           rt::pack<int32_t>(first) + rt::pack<int32_t>(last);
  };
  rt::files().open_random(70, "c:\\K_T_R\\temp\\regs44prev.sss", 24);
  rt::files().put(70, 1, box(0, 1, 2));
  rt::files().put(70, 2, box(5, 3, 2));  // covers nothing below it
  rt::files().close(70);
  rt::files().open_random(70, "c:\\K_T_R\\temp\\regs44prev.rrr", 24);
  rt::files().put(70, 1, box(0, 1, 1));
  rt::files().put(70, 2, box(1, 2, 1));
  rt::files().close(70);
  rt::files().open_random(70, "c:\\K_T_R\\temp\\curv1.trm", 26);
  rt::files().put(70, 1, std::string(2, '\0') + box(0, 0, 0).substr(0, 16) + std::string(8, '\0'));
  rt::files().close(70);
  auto& boxes = drive.boxes();
  const size_t before = boxes.count();
  frame::state().grid_sss_count = 2;
  for (int i = 0; i < 5; ++i) boxes.queue(std::string("ok"));
  app::misco_1();
  // sss 1, rrr 1, trm 1, rrr 2, sss 2.
  EXPECT_EQ(boxes.count() - before, 5u);
  EXPECT_EQ(boxes.asked(before).input.prompt, frame::text(3637) + "1" + frame::text(3638) + "2");
  EXPECT_EQ(boxes.asked(before + 2).input.prompt,
            frame::text(3642) + "1" + frame::text(3643) + "1" + frame::text(3644) + "1");
  // Cancel at the first prompt ends the walk.
  boxes.queue(std::string());
  app::misco_1();
  EXPECT_EQ(boxes.count() - before, 6u);
  for (int f : {3, 444, 445}) EXPECT_FALSE(rt::files().is_open(f));
}
