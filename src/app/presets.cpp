#include "app/presets.h"

#include <cstdint>
#include <map>
#include <vector>

#include "commands/approximation_panel.h"
#include "commands/options.h"
#include "commands/state.h"
#include "correction/correction_menus.h"
#include "forms/bar_files.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"
#include "view/surface.h"

namespace app {

using namespace frame;
using namespace forms;

namespace {
constexpr int kPresetFile = 11;
constexpr int kGroups = 18, kItems = 18;

// A preset is 18 groups of a header line and 18 item lines; item line n
// (headers not counted) becomes record n of menuacti.tad: -1 (hidden) when
// it holds the preset's marker text, 1 otherwise. A preset with fewer lines
// is refused as a whole, and the profile is replaced only once all 324
// records are ready, its records after 324 kept.
void install_preset(const char* name, const char* extension, int marker_text) {
  rt::Trap t(name);
  std::vector<Bytes> lines;
  t([&] { rt::files().close(kPresetFile); });
  // A preset that cannot be opened leaves the profile as it is.
  if (!t([&] { rt::files().open_input(kPresetFile, panel_preset_path(extension)); })) return;
  while (lines.size() < size_t(kGroups * (kItems + 1)) && t.value([&] { return !rt::files().eof(kPresetFile); }, false))
    if (!t([&] { lines.push_back(rt::files().line_input(kPresetFile)); })) break;
  t([&] { rt::files().close(kPresetFile); });
  if (lines.size() < size_t(kGroups * (kItems + 1))) {
    t([&] { rt::raise(rt::kInputPastEnd, Bytes("menuacti.") + extension); });
    return;
  }
  const Bytes hidden = text(marker_text);
  std::map<int64_t, Bytes> entries;
  for (int g = 0; g < kGroups; ++g)
    for (int k = 1; k <= kItems; ++k) {
      const Bytes& line = lines[size_t(g * (kItems + 1) + k)];
      const int16_t entry = !hidden.empty() && line.find(hidden) != Bytes::npos ? int16_t(-1) : int16_t(1);
      entries[int64_t(entries.size()) + 1] = panel_profile_layout.encode({entry});
    }
  t([&] { rt::replace_records(kPanelProfilePath, panel_profile_layout.size, entries); });
}
}  // namespace

// texts: 4729 4731 4733
void opcion1() { install_preset("opcion1 ", "tot", 4729); }
void opcion2() { install_preset("opcion2 ", "iso", 4731); }
void opcion3() { install_preset("opcion3 ", "tnc", 4733); }

}  // namespace app

// The entries of the approximation panel, which also serves as the preset
// dialog.
namespace forms {

using namespace frame;

// The uses of the panel are tested in order; each one in force runs its
// action for the entry, until one ends the click.
void aproximacionForm::Label1_Click(int index) {
  using namespace app;
  State& s = state();
  if (commands::state().poles_on_approximation_panel == 1) commands::approximation_options_click(index);
  if (commands::options().contour_panel_mode == 1 && commands::contour_panel_click(index)) return;
  if (s.aproximacion_as_dialog == 1) {
    if (index == 1) opcion1();
    if (index == 2) opcion2();
    if (index == 3) opcion3();
    s.aproximacion_as_dialog = 0;
    hide();
    Vorlan().Picture1->show();
    Vorlan().Picture1->raise();
    return;
  }
  if (correction::menu_state().correction_approx_mode == 1) correction::correction_menu_click(index);
}

}  // namespace forms
