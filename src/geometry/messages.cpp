#include "geometry/messages.h"

#include "app/forms.h"
#include "platform/dialogs.h"

namespace geometry {

void show_message(const rt::Bytes& text) {
  platform::msgbox(text, platform::kOkOnly, rt::from_qstring(app::Vorlan().windowTitle()));
}

rt::Bytes number_text(double value) { return rt::round_trip_number(value); }

}  // namespace geometry
