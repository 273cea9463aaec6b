#pragma once
// The measuring machine's menus, dialogs, toolbar list and manual point
// entry bound to their handlers, once the main window is built.

namespace forms {
class VorlanForm;
}

namespace app {

void bind_measurement(forms::VorlanForm& v);

// The probe-orientation list: hidden in 17, 18, 20 and 21 and filled from
// the installation elsewhere.
void machine_menus(int app_mode);

}  // namespace app
