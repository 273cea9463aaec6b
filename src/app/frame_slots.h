#pragma once
// The frame's upward calls filled with the real main window, view and panels.

namespace app {

// Fills frame::upcalls(). It runs when the program is loaded
// (app/installed_at_load.cpp), so that the frame reaches the real windows
// from the start; the start-up calls it again first.
void fill_frame_slots();

}  // namespace app
