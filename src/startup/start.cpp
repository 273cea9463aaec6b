/*
 * Runs the start as one ordered list of small trapped steps, so that after a failure is reported
 * the later steps can still run. The settings come first because the language they hold picks the
 * message table, and the captions and messages after it are taken from that table. The application
 * list then yields a count, a last mode and a row of flags; from these the mode is taken directly
 * or through the modal chooser, or the program ends. The mode decides the rest: whether the
 * geometry store is opened, which window is shown and which controls are raised. The results stay
 * in the shared frame state.
 */
#include "startup/start.h"

#include <QDate>

#include "forms/chooser.h"
#include "frame/errors.h"
#include "frame/formatting.h"
#include "frame/settings_files.h"
#include "frame/slots.h"
#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/transforms.h"
#include "measurement/machine_config.h"
#include "platform/dialogs.h"
#include "platform/modal.h"
#include "platform/palette.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"
#include "view/surface.h"
#include "video/ostiva.h"

namespace startup {

using namespace frame;
using namespace forms;

namespace {
constexpr int kListFile = 123;
// The data folder cannot be written: the settings of the run are not kept.
constexpr int kSettingsNotSaved = 8358;

// Indexed by the chooser's choice less one, so the order must follow the first six entries of
// kChooserModes: choice 2 is mode 3 and takes compensacion_sp.chm.
const char* const kHelpFiles[6] = {"correcciones_sp.chm", "compensacion_sp.chm", "contorneado_sp.chm",
                                   "plantillas_sp.chm",   "general_sp.chm",      "Ostiva_sp.chm"};

// Step 3: lines 1 to 14 of activo.prm; 15 and 16 are read and not kept here.
void read_active_settings(rt::Trap& t) {
  State& s = state();
  // The channel is written out as 84 here and in the reads below, while the open takes it from
  // kActiveSettingsPath.channel; the two must stay the same number.
  t([&] { rt::files().close(84); });
  t([&] { rt::files().open_input(kActiveSettingsPath.channel, kActiveSettingsPath); });
  // Shared by the three steps of each pass. When a read fails and is ignored, it still holds the
  // text of the pass before.
  Bytes line;
  for (int k = 1; k <= 16; ++k) {
    t([&] { line = rt::files().line_input(84); });
    t([&] {
      // The value stands before the first apostrophe: "2.5 'mm" leaves "2.5 " for read_number.
      auto pos = line.find('\'');
      // A line without its apostrophe cannot be cut; after Ignore the whole
      // line is read.
      if (pos == Bytes::npos) rt::raise(rt::kInvalidCall, "activo.prm line without an apostrophe");
      line = line.substr(0, pos);
    });
    t([&] {
      // Read before the switch, so a failure here leaves the setting as it was. The line's
      // position alone tells which setting it is: a line added to the file shifts the values after
      // it.
      const double v = rt::read_number(line);
      switch (k) {
        case 1: s.active_param_1 = v; break;
        case 2: s.active_param_2 = rt::round_half_even(v); break;
        case 3: s.active_param_3 = v; break;
        case 4: s.safety_plane_z = v; break;
        case 5: s.active_param_5 = rt::round_half_even(v); break;
        case 6: s.active_param_6 = rt::round_half_even(v); break;
        case 7: s.path_output_z = v; break;
        case 8: s.active_param_8 = rt::round_half_even(v); break;
        case 9: s.active_param_9 = v; break;
        case 10: s.active_param_10 = v; break;
        case 11: s.active_param_11 = v; break;
        case 12: s.language = rt::round_half_even(v); break;
        case 13: s.active_param_13 = rt::round_half_even(v); break;
        case 14: s.active_param_14 = v; break;
        default: break;
      }
    });
  }
  t([&] { rt::files().close(84); });
}

// start_program opens the two store channels for these modes alone. Of the chooser's nine modes,
// 145 and 19 are not among them.
bool uses_geometry_store(int mode) {
  switch (mode) {
    case 2: case 3: case 8: case 16: case 17: case 18: case 20: case 21: case 22: case 34: case 35:
      return true;
    default:
      return false;
  }
}
}  // namespace

// Gives paths in the temp folder, not bare names. Some names stand in the table twice (repaso.pre,
// repasp.1), so a user of the list must put up with duplicates.
std::vector<Bytes> working_files() {
  static const char* const kNames[] = {
      "prqs.dat", "autovec.dat", "selec.cur", "selec.gui", "selec.pnt", "selec.cor", "selecb.cur", "trusados.lis",
      "pololo.cn1", "pololo.cn2", "pololo.poc", "pololo.prb", "repaso.pre", "repasp.1", "repaso.1", "repasu.1",
      "curvas.par", "enblanco.dat", "lisdefil.dat", "prdj.dat", "puntos.dib", "puntos.par", "regs44prev.dat",
      "coeficie.dat", "coeficie_new.dat", "intermed.dat", "nrtm1.cur", "paradib.num", "paradib.mun", "salida.dat",
      "anterior.dat", "intersec.mec", "ntrm1.dat", "numtram.dat", "paradib.mum", "posterior.dat", "ptosinter.dat",
      "reg44.dat", "regs44.dat", "regs44prev.pls", "regs44prev.rrr", "regs44prev.sss", "regs44prev.tad",
      "repaso.pre", "repasp.1", "tramos.dat", "tramrep.dat", "zonasmec.1", "trms1.dat", "ntrm1.cur",
      "listoper.001", "listoper.002", "listoper.dat", "popo.lis", "curvmeca.rel", "popo.lib", "numecont.ult",
      "selec.mec", "popo.pop", "popop.pop", "operac.dat", "filetemp.xls", "cadenasayb.dat", "de_ptosce.txt",
      "celdas.dat", "celdasb.dat", "delcir.dat", "filtrelem.dat", "filtrelem.tad", "filtrdatos.dat", "filtrval.dat",
      "tempotem.dat", "temporal.cn1", "temporal.cn2", "temporal.poc", "temporal.ira", "temporal.prb",
      "temporal.kn1", "temporal.par", "temporal.jin", "temporal.pok", "filepunt.dat", "filepuun.dat", "ptossfr.dat",
      "coeficie_pri.dat", "coeficie_sec.dat", "coeficie_tri.dat", "coeficie_cua.dat", "puntfile.dat", "polos.dat",
      "iges.dat", "curv0.1mm", "curv0.mm1", "curv1.1mm", "curv2.1mm", "curv1.mm1", "numero1.dat", "numero2.dat"};
  std::vector<Bytes> out;
  for (const char* n : kNames) out.push_back(temp_path(n));
  // Both ends are included: ifiles371.dat to ifiles390.dat, twenty names.
  for (int i = 371; i <= 390; ++i) out.push_back(temp_path("ifiles" + std::to_string(i) + ".dat"));
  return out;
}

// The first SI or NO, in either letter case, decides the line, and the number is read from what
// stands before it. SI raises the count and replaces last_mode; NO clears the flag of the box with
// that number. A line with neither word changes nothing. "17 NO" gives 17, which is
// kChooserModes[0], so flags[0] becomes 0.
void parse_application_line(const Bytes& raw, ApplicationList& list, std::array<int, 31>& flags) {
  Bytes line = raw;
  // Cut before the search, so that a remark is not taken for the mark: in "20 SI 'no plotter" only
  // "20 SI " is looked at.
  if (auto apo = line.find('\''); apo != Bytes::npos) line = line.substr(0, apo);
  const Bytes up = rt::upper(line);
  auto si = up.find("SI"), no = up.find("NO");
  if (si == Bytes::npos && no == Bytes::npos) return;
  // A missing word is placed at 10000, behind the one that was found, so the minimum and the
  // comparison below need no special case. For "145 SI" the positions are 4 and 10000, and the
  // number is read from "145 ".
  const size_t si_pos = si == Bytes::npos ? 10000 : si, no_pos = no == Bytes::npos ? 10000 : no;
  const size_t word = std::min(si_pos, no_pos);
  const int number = rt::round_half_even(rt::read_number(line.substr(0, word)));
  if (si_pos < no_pos) {
    ++list.enabled;
    list.last_mode = number;
  } else {
    // A number the chooser does not offer clears nothing, and the flags from index 9 on are not
    // touched.
    for (int i = 0; i < 9; ++i) {
      if (kChooserModes[i] == number) flags[size_t(i)] = 0;
    }
  }
}

void start_program() {
  State& s = state();
  rt::Trap t("Main ");

  // The start values of the globals (steps 2, 5, 9, 11, 14 and 25) are the
  // defaults of frame::State and geometry::Model: the program starts on
  // fresh ones, as a test does.
  t([&] { geometry::size_model_tables(); });                          // 1
  read_active_settings(t);                                            // 3
  open_message_table(t, s.language);                                  // 4
  // An installation on a read-only share reads all it needs; what the run
  // would keep of the user's choices cannot be kept there, said once.
  if (!rt::folder_writable(Bytes(kDataFolder)))
    t([&] { frame::show_message(text(kSettingsNotSaved)); });
  t([&] { geometry::start_base_system(); });                         // 6
  t([&] {                                                             // 7
    // Needs the open message table: the buttons whose captions equal one of these two texts are
    // left as they are.
    const Bytes all = text(1326), none = text(1327);
    SelemForm& selem = Selem();
    for (int i = 1; i <= selem.button_count() - 1; ++i) {
      const Bytes caption = rt::from_qstring(selem.dos[i]->text());
      if (caption != all && caption != none) {
        selem.dos[i]->setHidden(false);
        // Qt hands out the palette as a const reference, so a copy is changed and set back.
        QPalette pal = selem.dos[i]->palette();
        pal.setColor(QPalette::Button, platform::palette_colour(4));
        selem.dos[i]->setPalette(pal);
      }
    }
  });
  t([&] {                                                             // 8
    StipoForm& stipo = Stipo();
    for (int i = 1; i <= 4; ++i) {
      stipo.dos[i]->setHidden(false);
      QPalette pal = stipo.dos[i]->palette();
      pal.setColor(QPalette::Button, platform::system_colour(15));
      stipo.dos[i]->setPalette(pal);
    }
    // Comes after the loop, which gives all four buttons the same colour; done earlier, this one
    // would be overwritten.
    QPalette pal = stipo.dos[3]->palette();
    pal.setColor(QPalette::Button, platform::palette_colour(4));
    stipo.dos[3]->setPalette(pal);
  });
  geometry::load_fitting_matrices(t);                                 // 10
  t([&] { s.work_folder = text(1328); });                             // 12
  open_help_tables(t, 1);                                             // 13
  t([&] { rt::files().close(kFicheFile); });
  t([&] { rt::files().open_random(kFicheFile, kCurveCache, 202); });
  t([&] { rt::files().close(kAborrarFile); });                        // 15
  // Each line is flushed as it is written, so the names already listed are on disk even if the run
  // breaks off.
  t([&] {
    rt::files().open_output(kAborrarFile, kDeletionList);
    rt::files().flush_each_line(kAborrarFile);
  });
  // A full temp folder is told once, by the blanking file below; the list's
  // names are kept for the exit all the same.
  deletion_list_started(working_files());

  ApplicationList list;                                               // 16
  // 1 leaves a chooser box as it is and 0 hides it. All start at 1, and a NO line of the list
  // clears its own.
  t([&] { s.chooser_entry_flags.fill(1); });
  t([&] { rt::files().close(kListFile); });
  t([&] { rt::files().open_input(kListFile, kApplicationListPath); });
  // Without the list no application can be chosen: after the report the
  // program ends as it does when the list enables none.
  const bool list_open = rt::files().is_open(kListFile);
  // A failed read must leave the loop: if the position does not move, the end of the file is never
  // reached.
  while (list_open && t.value([&] { return !rt::files().eof(kListFile); })) {
    Bytes line;
    if (!t([&] { line = rt::files().line_input(kListFile); })) break;
    // A line that cannot be read as an application is passed over after its report.
    t([&] { parse_application_line(line, list, s.chooser_entry_flags); });
  }
  t([&] { rt::files().close(kListFile); });
  // With several SI lines this is provisional: the chooser replaces it below, after using it to
  // decide on the box of mode 2.
  if (list.enabled > 0) s.app_mode = list.last_mode;

  if (list.enabled == 0) {                                            // 17
    t([&] { s.message_text = text(4930); });
    // The window is not loaded for its caption alone: no application runs.
    t([&] { frame::show_message(s.message_text); });
    // Stands outside the trap. The code below relies on it not coming back, since no mode has been
    // taken from the list.
    end_program(1);
  }
  // Stays 0 when a single application is enabled; the help file of step 22 and the message of step
  // 28 are then passed over.
  s.chooser_choice = 0;
  if (list.enabled > 1) {                                             // 19
    forms::frmdemo chooser;
    t([&] { chooser.Form_Load(); });
    t([&] {
      // Box 4 belongs to mode 2 (kChooserModes[4]). It is switched on here when the last SI line
      // named that mode; the flags applied next can still hide it.
      if (s.app_mode == 2) {
        chooser.Text1[4]->setEnabled(true);
        chooser.Text1[4]->setHidden(false);
      }
    });
    t([&] {
      for (int i = 0; i <= 8; ++i) {
        if (s.chooser_entry_flags[size_t(i)] == 0) chooser.Text1[i]->setHidden(true);
      }
    });
    t([&] { platform::show_modal(chooser); });
    // OK counts the boxes from 1, and 0 means none was chosen. The test must come before the
    // lookup below, where 0 would give index -1; 4 gives kChooserModes[3], mode 145.
    if (chooser.OK == 0) end_program(0);                              // 20
    s.chooser_choice = chooser.OK;
    s.app_mode = kChooserModes[chooser.OK - 1];
  }
  t([&] {                                                             // 21
    if (s.app_mode == 19) misco().flex1->setRowCount(8);
  });
  t([&] {                                                             // 22
    // Choices 7 to 9 have no entry in kHelpFiles, so the help file keeps the value it had.
    if (s.chooser_choice >= 1 && s.chooser_choice <= 6)
      s.help_file = data_path(kHelpFiles[s.chooser_choice - 1]);
  });
  t([&] { s.spreadsheet_visible = s.app_mode == 144 ? 1 : 0; });     // 23
  // One file is opened on two channels, in random mode and in binary mode, so both work on the
  // same store.
  if (uses_geometry_store(s.app_mode)) {                              // 24
    const Bytes store = kGeoStore;
    t([&] { rt::files().close(kGeoStoreFile); });
    t([&] { rt::files().open_random(kGeoStoreFile, store, 8); });
    t([&] { rt::files().close(kGeoStoreBytesFile); });
    t([&] { rt::files().open_binary(kGeoStoreBytesFile, store); });
  }
  t([&] {                                                             // 25
    if (s.app_mode != 19) Vorlan().Timer2->start();
  });
  t([&] {                                                             // 26
    Vorlan().factormet->setText(QString());
    Vorlan().factormet->setText(rt::to_qstring(" factor: " + formato(s.metrolog_factor, "####0.0##")));
    Vorlan().factorpcdem->setText(QString());
    Vorlan().factorpcdem->setText(rt::to_qstring(" factor: " + formato(s.pcdmis_factor, "####0.0##")));
  });
  if (s.app_mode == 19) {                                             // 27
    // The video utility runs in its own window in place of the main window.
    t([&] {
      video::OstivaForm& o = video::Ostiva();
      o.Form_Load();
      o.show();
      o.raise();
    });
    // Steps 28 to 33 are skipped: the main window is not shown here, and the values they would set
    // stay as they were.
    return;
  }
  t([&] {                                                             // 28
    if (s.chooser_choice >= 1 && s.chooser_choice <= 3)
      frame::show_message(text(2107));
  });
  t([&] {                                                             // 29
    Vorlan().show();
    Vorlan().raise();
    Vorlan().Picture1->show();
    // A docked surface stays behind what is laid over it.
    if (!Vorlan().picture_docked()) Vorlan().Picture1->raise();
  });
  // Raising puts a control on top of its siblings and the last call wins, so this step follows the
  // raising of Picture1 in step 29.
  t([&] {                                                             // 30
    VorlanForm& v = Vorlan();
    if (compensation_mode(s.app_mode)) v.lastcommand->raise();
    if (s.app_mode == 15) {
      v.opciones_frame[0]->raise();
      v.Frame2->raise();
      v.Text11[4]->setText(QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")));
    }
    if (s.app_mode == 17) v.opciones_frame[1]->raise();
  });
  t([&] {                                                             // 31
    VorlanForm& v = Vorlan();
    // The texts in the main window's boxes are the source of these three start values, so changing
    // a box's initial text changes the value the run starts with.
    s.magnify_factor = rt::read_number(rt::from_qstring(v.Text12[0]->text()));
    s.tolerance_band_low = rt::read_number(rt::from_qstring(v.Text13[0]->text()));
    s.tolerance_band_high = rt::read_number(rt::from_qstring(v.Text14[0]->text()));
  });
  t([&] {                                                             // 32
    s.active_param_13 = 1;
    // The check marks show the value in force, not the file's.
    Vorlan().verdos[6]->setChecked(true);
    Vorlan().para_metros[9]->setChecked(true);
  });
  if (s.app_mode == 22) {                                             // 33
    t([&] { measurement::lee_datos_maquina(); });
    // Needs the configuration read just before. A machine_index of 0 means there is no machine,
    // and the port is then left alone.
    t([&] { s.no_machine = measurement::machine().machine_index == 0 ? 1 : 0; });
    // The machine's port, with the stored settings, when there is a machine.
    if (s.no_machine == 0) measurement::abre_puerto_maquina();
  }
}

}  // namespace startup
