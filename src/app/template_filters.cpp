#include "app/template_filters.h"

#include <QLineEdit>
#include <QTreeWidget>

#include "app/app_files.h"
#include "app/captions.h"
#include "forms/forms.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/grid_state.h"

namespace app {

using frame::text;

namespace {

void check_all(QTreeWidget* tree) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it) (*it)->setCheckState(0, Qt::Checked);
}

bool holds(const rt::Bytes& line, const char* marker) { return rt::upper(line).find(marker) != rt::Bytes::npos; }

// Reads the standard set's sections: the element block's names become the
// element filter, and each section switches its filter on.
void restore_standard_filters(rt::Trap& t) {
  templates::GridState& g = templates::grid_state();
  constexpr int kFile = 155;
  t([&] { rt::files().close(kFile); });
  t([&] { rt::files().open_input(kFile, kStandardFiltersPath); });
  bool in_elements = false;
  int names = 0;
  while (t.value([&] { return rt::files().is_open(kFile) && !rt::files().eof(kFile); })) {
    rt::Bytes line;
    if (!t([&] { line = rt::files().line_input(kFile); })) break;
    if (holds(line, "F.ELEMENTOS_FIN")) {
      in_elements = false;
    } else if (holds(line, "F.ELEMENTOS")) {
      in_elements = true;
      g.element_filter_on = 1;
    } else if (in_elements) {
      if (names < 100 && !rt::trim(line).empty()) g.element_filter_names.at(size_t(++names)) = rt::trim(line);
    } else if (holds(line, "F.METROLOG") || holds(line, "F.PCDMIS") || holds(line, "F.TUTOR")) {
      g.value_filter_on = 1;
    } else if (holds(line, "F.DATOS")) {
      g.data_filter_on = 1;
    }
  }
  g.element_filter_count = names;
  t([&] { rt::files().close(kFile); });
}

}  // namespace

rt::Bytes filter_tree_key(int place, bool value_tree) {
  if (value_tree && place >= 1 && place <= 3) return rt::Bytes(1, "MPT"[place - 1]);
  return "#" + std::to_string(place);
}

rt::Bytes filter_node_key(const QTreeWidgetItem* node) { return rt::from_qstring(node->data(0, Qt::UserRole).toString()); }

void set_filter_node_key(QTreeWidgetItem* node, const rt::Bytes& key) { node->setData(0, Qt::UserRole, rt::to_qstring(key)); }

void eltreeview() {
  forms::VorlanForm& v = forms::Vorlan();
  for (QTreeWidget* tree : {v.TreeView1, v.TreeView2, v.TreeView3}) {
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    tree->show();
  }
}

void open_all_value_filters() {
  auto& filter = templates::grid_state().pcdmis_value_filter;
  for (size_t i = 1; i < filter.size(); ++i)
    for (size_t j = 1; j < filter[i].size(); ++j) filter[i][j] = 0;
  check_all(forms::Vorlan().TreeView1);
}

void load_standard_filters_quietly() {
  rt::Trap t("menus_4_14_141_142_143_144_145 ");
  FaceState& s = face_state();
  forms::VorlanForm& v = forms::Vorlan();
  t([&] { rt::replace_file(kElementFiltersPath, ""); });
  s.filter_messages_on = 0;
  // A missing set is no failure of the start-up: it is told once.
  if (rt::file_exists(kStandardFiltersPath)) {
    restore_standard_filters(t);
  } else {
    // texts: 4679
    t([&] { frame::show_message(text(4679)); });
  }
  for (QLineEdit* box : {v.Text8, v.Text9, v.Text10}) t([&] { box->hide(); });
  s.filter_messages_on = 1;
}

void switch_filters_off() {
  templates::GridState& g = templates::grid_state();
  g.element_filter_on = 0;
  g.value_filter_on = 0;
  g.data_filter_on = 0;
}

}  // namespace app
