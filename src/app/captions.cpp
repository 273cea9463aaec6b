#include "app/captions.h"

#include "app/about.h"
#include "forms/bar_files.h"
#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/options.h"
#include "correction/correction_menus.h"
#include "frame/working_files.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"

namespace app {

using namespace frame;
using namespace forms;

void captions() {
  if (vorlan_loaded()) {
    commands::menu_captions();
    correction::correction_menu_captions();
  }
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
