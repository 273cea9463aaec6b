#include "geometry/messages.h"

#include "frame/slots.h"

namespace geometry {

void show_message(const rt::Bytes& text) {
  frame::show_message(text);
}

rt::Bytes number_text(double value) { return rt::round_trip_number(value); }

}  // namespace geometry
