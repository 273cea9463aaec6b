#pragma once
// The frame's upward calls filled with the real main window, view and panels.

namespace app {

// Fills frame::upcalls(). The start-up calls it first; it also runs when the
// program is loaded, so that the frame reaches the real windows from the start.
void fill_frame_slots();

}  // namespace app
