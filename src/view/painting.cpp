#include "view/painting.h"

#include "view/state.h"

namespace view {

// The layers are drawn by the view's own modules as they are built; until
// then a repaint only settles the hand-over with the timer.
void painting() {
  if (state().repaint_request == 2) state().repaint_request = 0;
}

}  // namespace view
