// What app installs when the program is loaded, before any main() runs: the
// frame's upward calls and the forms' handlers. Nothing below app names
// them, and neither does a tool's or a benchmark's main(): the link is told
// to keep this file by its symbol below (src/CMakeLists.txt), and with it
// the rest of app that it reaches.
#include "app/forms_wiring.h"
#include "app/frame_slots.h"

extern "C" {
bool ktr_app_installed_at_load = (app::fill_frame_slots(), app::wire_forms(), true);
}
