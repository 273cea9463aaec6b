#include "app/presets.h"

#include <cstdint>
#include <map>

#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"

namespace app {

using namespace frame;
using namespace forms;

namespace {
constexpr int kPresetFile = 11;
constexpr int kProfileFile = 2;

void install_preset(const char* name, const char* extension, int marker_text) {
  rt::Trap t(name);
  t([&] { rt::files().close(kPresetFile); });
  // A preset that cannot be opened leaves the profile as it is.
  if (!t([&] { rt::files().open_input(kPresetFile, Bytes(kDataFolder) + "menuacti." + extension); })) return;
  t([&] { rt::files().close(kProfileFile); });
  std::map<int64_t, Bytes> entries;
  Bytes line;
  for (int g = 1; g <= 18; ++g) {
    t([&] { line = rt::files().line_input(kPresetFile); });
    for (int k = 1; k <= 18; ++k) {
      t([&] { line = rt::files().line_input(kPresetFile); });
      int16_t entry = 1;
      t([&] { entry = line.find(text(marker_text)) != Bytes::npos ? int16_t(-1) : int16_t(1); });
      entries[int64_t(entries.size()) + 1] = rt::pack<int16_t>(entry);
    }
  }
  t([&] { rt::files().close(kPresetFile); });
  // The profile is replaced as a whole, its records after 324 kept, so that
  // a failed write never leaves it half made.
  t([&] { rt::replace_records(Bytes(kDataFolder) + "menuacti.tad", 2, entries); });
}
}  // namespace

// texts: 4729 4731 4733
void opcion1() { install_preset("opcion1 ", "tot", 4729); }
void opcion2() { install_preset("opcion2 ", "iso", 4731); }
void opcion3() { install_preset("opcion3 ", "tnc", 4733); }

void show_preset_dialog() {
  aproximacionForm& f = aproximacion();
  state().aproximacion_as_dialog = 1;
  for (auto& [i, l] : f.Label1) l->setVisible(i >= 1 && i <= 3);
  // texts: 4728 4730 4732
  f.Label1[1]->setText(rt::to_qstring(text(4728)));
  f.Label1[2]->setText(rt::to_qstring(text(4730)));
  f.Label1[3]->setText(rt::to_qstring(text(4732)));
  show_owned(&f);
}

}  // namespace app

// The behaviour of the preset dialog's form and of the main window's preset
// menu item.
namespace forms {

using namespace frame;

void aproximacionForm::Label1_Click(int index) {
  using namespace app;
  State& s = state();
  if (s.aproximacion_as_dialog != 1) return;
  if (index == 1) opcion1();
  if (index == 2) opcion2();
  if (index == 3) opcion3();
  if (index < 1 || index > 3) return;
  s.aproximacion_as_dialog = 0;
  hide();
  Vorlan().Picture1->show();
  Vorlan().Picture1->raise();
}

void VorlanForm::menuacti_Click() { app::show_preset_dialog(); }

}  // namespace forms
