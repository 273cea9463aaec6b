// The drawing calls go to the view's current picture and the read-out to the
// main window's help line; the drawing of one curve is in view/curves.cpp.
#include "view/view_calls.h"

#include <QLabel>

#include "forms/forms.h"
#include "runtime/text.h"
#include "view/painting.h"

namespace view {

void surface_line(float x1, float y1, float x2, float y2, int colour) {
  if (Canvas* c = picture().canvas) c->line(x1, y1, x2, y2, colour);
}

void surface_circle(float x, float y, float radius, int colour) {
  if (Canvas* c = picture().canvas) c->circle(x, y, radius, colour);
}

// Without a main window (a batch run) there is no line to show it on.
void show_readout(const rt::Bytes& text) {
  if (forms::vorlan_loaded()) forms::Vorlan().textoinf->setText(rt::to_qstring(text));
}

}  // namespace view
