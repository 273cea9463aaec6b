#include "app/startup.h"

#include "app/frame_slots.h"
#include "startup/start.h"

namespace app {

void Main() {
  fill_frame_slots();
  startup::start_program();
}

}  // namespace app
