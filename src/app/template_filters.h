#pragma once
// The templates application's filters at start-up: the three filter trees
// made ready, every value filter opened, the installation's standard filter
// set loaded without a word, and every filter left off.

namespace app {

// Check boxes on the value, element and data trees, which are then shown.
void eltreeview();
// Every pair of element kind and characteristic is kept; the trees show it.
void open_all_value_filters();
// Empties the element filter's working list and loads the standard set; a
// missing set is told once (text 4679). Afterwards loading filters tells the
// user what it loaded.
void load_standard_filters_quietly();
void switch_filters_off();

}  // namespace app
