#include "measurement/section_curves.h"

#include "forms/forms.h"
#include "frame/command_state.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "measurement/save_loop.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/state.h"
#include "view/zoom.h"

namespace measurement {

void cogesec(const rt::Bytes& name) {
  rt::Trap t("cogesec ");
  frame::State& s = frame::state();
  s.int_settings[frame::kCurrentCurve] = 0;
  rt::Bytes file;
  if (!t([&] { file = read_whole_file(kElementListPath); })) return;
  // texts: 4086 4087-4088 4089 4090 6978
  SectionElement e;
  if (!t([&] { e = read_section_element(file, name, frame::text(4086), frame::text(4089)); })) return;
  if (!e.found) {
    t([&] { frame::show_message(frame::text(4090)); });
    t([&] { view::painting(); });
    return;
  }
  if (e.bad_line > 0) {
    // texts: 6909 6910
    t([&] {
      frame::show_message(frame::text(6909) + kElementListPath.path() + frame::text(6910) +
                          std::to_string(e.bad_line));
    });
    return;
  }
  if (!e.complete) {
    t([&] { frame::show_message(frame::text(6978) + name); });
    return;
  }
  const auto files = section_files(e, s.app_mode, geometry::model().contour_point_u_signed);
  for (int r = 0; r < 2; ++r) {
    t([&] { rt::replace_file(kSectionPaths[r], files[size_t(r)]); });
    t([&] { frame::show_message(frame::text(4087, 4088)); });
  }
  view::State& v = view::state();
  for (int a = 0; a < 3; ++a) v.view_centre_point[size_t(a) + 1] = (e.min[size_t(a)] + e.max[size_t(a)]) / 2;
  t([&] { view::painting(); });
  frame::command_state().current_command = 0;
}

void List1_DblClick() {
  rt::Trap t("List1_DblClick");
  rt::Bytes name;
  t([&] {
    QListWidget* l = forms::Vorlan().List1;
    if (l && l->currentItem()) name = rt::from_qstring(l->currentItem()->text());
  });
  cogesec(name);
  t([&] { view::encuadrar(); });
}

}  // namespace measurement
