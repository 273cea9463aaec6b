#include "geometry/neighbours.h"

#include <QListWidget>

#include "app/forms.h"
#include "app/state.h"
#include "runtime/text.h"

namespace geometry {

NeighbourState& neighbours() {
  static NeighbourState s;
  return s;
}

void ges_masinfo(int key) {
  if (key != 1) return;
  QListWidget* list = app::Vorlan().masinfo;
  if (!list) return;
  if (list->count() >= 50) delete list->takeItem(0);
  list->addItem(rt::to_qstring(app::state().message_text));
}

}  // namespace geometry
