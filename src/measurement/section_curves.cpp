/*
 * Loads a CMM element list, offers its section names in List1 and turns a chosen name into two
 * curve files. lee_secciones_mmc copies the chosen file over salida.sal and cogesec reads only
 * that copy, so the names on screen and the working file have to come from the same load. A double
 * click passes the item's text to cogesec as the element name.
 */
#include "measurement/section_curves.h"

#include <QListWidget>

#include <algorithm>

#include "forms/forms.h"
#include "frame/command_state.h"
#include "frame/file_chooser.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "measurement/save_loop.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/state.h"
#include "view/zoom.h"

namespace measurement {

std::vector<rt::Bytes> section_names(std::string_view file, const rt::Bytes& header_marker) {
  std::vector<rt::Bytes> names;
  // An empty marker would be found in every line, so each line with a colon would count as a
  // header.
  if (header_marker.empty()) return names;
  size_t pos = 0;
  while (pos < file.size()) {
    size_t end = file.find('\n', pos);
    if (end == std::string_view::npos) end = file.size();
    std::string_view l = file.substr(pos, end - pos);
    pos = end + 1;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    const size_t colon = l.find(':');
    if (l.find(header_marker) == std::string_view::npos || colon == std::string_view::npos) continue;
    // The header line stands twice in each element's block.
    const rt::Bytes name = rt::trim(l.substr(colon + 1));
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

void lee_secciones_mmc() {
  rt::Trap t("busca_secciones_Click ");
  // texts: 8206 8207 4086
  rt::Bytes path;
  t([&] { path = frame::choose_file(frame::text(8206), {}, kElementListPath.path()); });
  if (path.empty()) return;
  rt::Bytes content;
  if (!t([&] { content = rt::file_bytes(path); })) return;
  const std::vector<rt::Bytes> names = section_names(content, frame::text(4086));
  if (names.empty()) {
    t([&] { frame::show_message(frame::text(8207) + path); });
    return;
  }
  // Choosing salida.sal itself skips the copy; the comparison ignores case. List1 is refilled only
  // after the copy succeeded, so a failed write leaves the old names standing.
  if (rt::upper(path) != rt::upper(kElementListPath.path()))
    if (!t([&] { rt::replace_file(kElementListPath, content); })) return;
  t([&] {
    QListWidget* l = forms::Vorlan().List1;
    if (!l) return;
    l->clear();
    for (const rt::Bytes& n : names) l->addItem(rt::to_qstring(n));
    l->show();
    l->raise();
  });
}

void cogesec(const rt::Bytes& name) {
  rt::Trap t("cogesec ");
  frame::State& s = frame::state();
  // Reset before anything can fail, so the early returns below leave it at 0 too.
  s.int_settings[frame::kCurrentCurve] = 0;
  rt::Bytes file;
  if (!t([&] { file = read_whole_file(kElementListPath); })) return;
  // texts: 4086 4087-4088 4089 4090 6978
  SectionElement e;
  if (!t([&] { e = read_section_element(file, name, frame::text(4086), frame::text(4089)); })) return;
  if (!e.found) {
    t([&] { frame::tell(4090); });
    t([&] { view::painting(); });
    return;
  }
  // Tested before completeness: reading stops at a bad number, so the second list may not have
  // been reached and the wrong message would be shown.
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
  // The middle of the element's bounds on each axis, for example -10 to 30 gives 10. The bounds
  // count from 0, view_centre_point is filled from index 1.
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
