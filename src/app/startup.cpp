/*
 * Prepares the frame slots and a fresh face state, then starts the program.
 */
#include "app/startup.h"

#include "app/captions.h"
#include "app/frame_slots.h"
#include "startup/start.h"

namespace app {

void Main() {
  fill_frame_slots();
  face_state() = {};
  startup::start_program();
}

}  // namespace app
