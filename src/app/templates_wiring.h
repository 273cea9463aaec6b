#pragma once
// The templates application's run commands bound to their menu items (found
// by name in the templates menu), and the mouse and keys of the results grid,
// the sheet grid and the report list bound to their handlers.

namespace forms {
class VorlanForm;
}

namespace app {

void bind_templates(forms::VorlanForm& v);

}  // namespace app
