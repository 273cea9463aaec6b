#pragma once
// The captions of the main window by language and application, and the
// assignment of a panel command to a second-level button.

namespace app {

// The window caption by application and language and the About box data.
void captions();
void captions_b();

// What the start-up of this run has set once and leaves to the user after.
struct FaceState {
  // 1 once the templates application has loaded its standard filters: from
  // then on loading filters tells the user what was loaded.
  int filter_messages_on = 0;
  // 1 once the first caption pass has marked the sections items.
  int sections_marked = 0;
};
FaceState& face_state();

// Assigns panel position `code` (menu_page * 18 + button, or 30000 to
// empty the button) to second-level button `index` and writes its record of
// menudos.dat; nothing happens while entry 18 of menuacti.tad is -1.
void menudos(const int& code, const int& index);

}  // namespace app
