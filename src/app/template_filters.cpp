#include "app/template_filters.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QTreeWidget>

#include <cstdlib>
#include <vector>

#include "app/app_files.h"
#include "app/captions.h"
#include "forms/forms.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/assignments.h"
#include "templates/grid_state.h"
#include "templates/report_open.h"

namespace app {

using frame::text;

namespace {

constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kCharacteristicRole = Qt::UserRole + 2;

// A node's text: a record of the text tables, or a fixed word.
struct Caption {
  int number = 0;
  const char* word = nullptr;
};
rt::Bytes caption_text(Caption c) { return c.word ? rt::Bytes(c.word) : text(c.number); }

// Characteristic captions by number, per software (index 0 unused).
// texts: 4630 4632 4634 4635
const Caption kMetrologCharacteristics[] = {{},           {0, "X"},    {0, "Y"},    {0, "Z"},    {4630},
                                            {0, "DIST"},  {0, "XOY"},  {0, "YOZ"},  {0, "ZOX"},  {4632},
                                            {4635},       {4634},      {0, "DIAM"}, {0, "RAD"}};
const Caption kPcdmisCharacteristics[] = {{}, {0, "X"}, {0, "Y"}, {0, "Z"}, {0, "TP"}, {0, "DF"}, {0, "T"}};
const Caption kTutorCharacteristics[] = {{},        {0, "X"},   {0, "Y"},   {0, "Z"},
                                         {0, "DS"}, {0, "AXY"}, {0, "AXZ"}, {0, "AYZ"}};

struct KindNode {
  int kind;
  Caption caption;
  std::vector<int> characteristics;
};
struct Branch {
  char key;
  const char* word;
  const Caption* characteristics;
  std::vector<KindNode> kinds;
};

// The value tree in the order its nodes are made: the three branches first,
// then each branch's kinds, each followed by its characteristics. The order
// fixes each node's place (its key), which the captions rely on.
// texts: 4629 4631 4633 4636 4637 2301 2302 5036 2303 5037 4638
const std::vector<Branch>& value_branches() {
  static const std::vector<Branch> branches = {
      {'M', "METROLOG", kMetrologCharacteristics,
       {{1, {4629}, {1, 2, 3, 4}},
        {3, {4631}, {1, 2, 3, 12, 13, 9}},
        {4, {4633}, {1, 2, 3, 11, 10, 9}},
        {5, {4636}, {1, 2, 3, 11, 10, 9}},
        {6, {4637}, {5, 6, 7, 8, 9}}}},
      {'P', "PCDMIS", kPcdmisCharacteristics,
       {{1, {2301}, {1, 2, 3, 4, 6}},
        {2, {2302}, {1, 2, 3, 4, 6}},
        {3, {5036}, {1, 2, 3, 5, 4, 6}},
        {4, {2303}, {1, 2, 3, 5, 4, 6}},
        {6, {5037}, {1, 2, 3, 4, 6}}}},
      {'T', "TUTOR", kTutorCharacteristics,
       {{1, {0, "Picks"}, {1, 2, 3}}, {2, {4638}, {4, 5, 6, 7}}, {3, {4631}, {1, 2, 3}}}},
  };
  return branches;
}

// Nodes made after the three branches, each shown before a sibling that
// exists by then (kind, characteristic; characteristic 0 for a kind): the
// PC-DMIS kind 5, and the DF of the PC-DMIS lines and planes.
struct LateNode {
  int kind, characteristic;
  int before_kind, before_characteristic;
};
// texts: 2304
constexpr Caption kPcdmisKind5{2304};
constexpr LateNode kLatePcdmisNodes[] = {{5, 0, 6, 0}, {5, 1, 0, 0}, {5, 2, 0, 0}, {5, 3, 0, 0}, {5, 5, 0, 0},
                                         {5, 4, 0, 0}, {5, 6, 0, 0}, {2, 5, 2, 4}, {6, 5, 6, 4}};

QTreeWidgetItem* make_node(const rt::Bytes& caption, int place, bool value_tree, int kind, int characteristic) {
  auto* n = new QTreeWidgetItem(QStringList{rt::to_qstring(caption)});
  set_filter_node_key(n, filter_tree_key(place, value_tree));
  n->setData(0, kKindRole, kind);
  n->setData(0, kCharacteristicRole, characteristic);
  n->setFlags(n->flags() | Qt::ItemIsUserCheckable);
  n->setCheckState(0, Qt::Unchecked);
  return n;
}

QTreeWidgetItem* child_of(QTreeWidgetItem* parent, int kind, int characteristic) {
  for (int i = 0; i < parent->childCount(); ++i) {
    QTreeWidgetItem* c = parent->child(i);
    if (filter_node_kind(c) == kind && filter_node_characteristic(c) == characteristic) return c;
  }
  return nullptr;
}

void fill_value_tree(QTreeWidget* tree, bool pcdmis_only) {
  const auto& branches = value_branches();
  std::vector<QTreeWidgetItem*> roots;
  int place = 0;
  for (const Branch& b : branches) {
    ++place;
    const bool made = !pcdmis_only || b.key == 'P';
    QTreeWidgetItem* root = nullptr;
    if (made) {
      root = make_node(b.word, place, true, 0, 0);
      tree->addTopLevelItem(root);
    }
    roots.push_back(root);
  }
  for (size_t i = 0; i < branches.size(); ++i) {
    for (const KindNode& k : branches[i].kinds) {
      // A branch not built still counts its places.
      ++place;
      QTreeWidgetItem* kind = roots[i] ? make_node(caption_text(k.caption), place, true, k.kind, 0) : nullptr;
      if (kind) roots[i]->addChild(kind);
      for (int c : k.characteristics) {
        ++place;
        if (kind) kind->addChild(make_node(caption_text(branches[i].characteristics[c]), place, true, k.kind, c));
      }
    }
  }
  QTreeWidgetItem* pcdmis = roots[1];
  if (!pcdmis) return;
  for (const LateNode& l : kLatePcdmisNodes) {
    ++place;
    QTreeWidgetItem* parent = l.characteristic == 0 ? pcdmis : child_of(pcdmis, l.kind, 0);
    const Caption caption = l.characteristic == 0 ? kPcdmisKind5 : kPcdmisCharacteristics[l.characteristic];
    QTreeWidgetItem* n = make_node(caption_text(caption), place, true, l.kind, l.characteristic);
    QTreeWidgetItem* before = l.before_kind ? child_of(parent, l.before_kind, l.before_characteristic) : nullptr;
    if (before) parent->insertChild(parent->indexOfChild(before), n);
    else parent->addChild(n);
  }
}

// The element tree: its head and two branches; the loaded names go under the
// first branch, ticked.
// texts: 2025-2027
void fill_element_tree(QTreeWidget* tree) {
  QTreeWidgetItem* head = make_node(text(2025), 1, false, 0, 0);
  tree->addTopLevelItem(head);
  head->addChild(make_node(text(2026), 2, false, 0, 0));
  head->addChild(make_node(text(2027), 3, false, 0, 0));
}

void reload_element_tree(const std::vector<rt::Bytes>& names) {
  QTreeWidget* tree = forms::Vorlan().TreeView2;
  if (tree->topLevelItemCount() == 0) fill_element_tree(tree);
  QTreeWidgetItem* names_branch = tree->topLevelItem(0)->child(0);
  while (names_branch->childCount() > 0) delete names_branch->takeChild(0);
  int place = 3;
  for (const rt::Bytes& name : names) {
    QTreeWidgetItem* n = make_node(name, ++place, false, 0, 0);
    n->setCheckState(0, Qt::Checked);
    names_branch->addChild(n);
  }
}

// texts: 2317-2325
void fill_data_tree(QTreeWidget* tree) {
  for (int item = 1; item <= 9; ++item) {
    QTreeWidgetItem* n = make_node(text(2316 + item), item, false, item, 0);
    tree->addTopLevelItem(n);
  }
}

// Entry (kind, characteristic) of a software's value filter; kept (0) where
// the matrix has no such entry.
int value_entry(char software, int kind, int characteristic) {
  templates::GridState& g = templates::grid_state();
  auto at = [&](const auto& m) {
    if (kind < 0 || characteristic < 0 || size_t(kind) >= m.size() || size_t(characteristic) >= m[0].size()) return 0;
    return m[size_t(kind)][size_t(characteristic)];
  };
  if (software == 'M') return at(g.metrolog_value_filter);
  if (software == 'P') return at(g.pcdmis_value_filter);
  return at(g.tutor_value_filter);
}

template <class M>
void fill_entries(M& m, int value) {
  for (size_t i = 1; i < m.size() && i <= 20; ++i)
    for (size_t j = 1; j < m[i].size() && j <= 20; ++j) m[i][j] = value;
}

template <class M>
void keep_pair(M& m, int kind, int characteristic) {
  if (kind >= 1 && characteristic >= 1 && size_t(kind) < m.size() && size_t(characteristic) < m[0].size())
    m[size_t(kind)][size_t(characteristic)] = 0;
}

void show_value_filters() {
  QTreeWidget* tree = forms::Vorlan().TreeView1;
  for (int r = 0; r < tree->topLevelItemCount(); ++r) {
    QTreeWidgetItem* root = tree->topLevelItem(r);
    const rt::Bytes key = filter_node_key(root);
    if (key.empty()) continue;
    for (int k = 0; k < root->childCount(); ++k) {
      QTreeWidgetItem* kind = root->child(k);
      for (int c = 0; c < kind->childCount(); ++c) {
        QTreeWidgetItem* n = kind->child(c);
        const bool dropped = value_entry(key[0], filter_node_kind(n), filter_node_characteristic(n)) == -1;
        n->setCheckState(0, dropped ? Qt::Unchecked : Qt::Checked);
      }
    }
  }
}

void show_data_filters() {
  const auto& flags = templates::grid_state().data_filter_flags;
  QTreeWidget* tree = forms::Vorlan().TreeView3;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    const int item = filter_node_item(*it);
    const bool dropped = item >= 1 && size_t(item) < flags.size() && flags[size_t(item)] == -1;
    (*it)->setCheckState(0, dropped ? Qt::Unchecked : Qt::Checked);
  }
}

// Sets `node`'s mark from its children, deepest first.
void refresh_parent(QTreeWidgetItem* node, const QBrush& mixed) {
  if (node->childCount() == 0) return;
  int checked = 0;
  for (int i = 0; i < node->childCount(); ++i) {
    refresh_parent(node->child(i), mixed);
    if (node->child(i)->checkState(0) == Qt::Checked) ++checked;
  }
  node->setCheckState(0, checked == node->childCount() ? Qt::Checked : Qt::Unchecked);
  node->setBackground(0, checked > 0 && checked < node->childCount() ? mixed : QBrush(Qt::white));
}

bool holds(const rt::Bytes& line, const char* marker) { return rt::upper(line).find(marker) != rt::Bytes::npos; }

// The whole numbers of a line, in order; words are passed over.
std::vector<int> numbers_in(const rt::Bytes& line) {
  std::vector<int> out;
  const char* p = line.c_str();
  while (*p) {
    if ((*p >= '0' && *p <= '9') || ((*p == '-' || *p == '+') && p[1] >= '0' && p[1] <= '9')) {
      char* end = nullptr;
      const long v = std::strtol(p, &end, 10);
      out.push_back(v > 1000 || v < -1000 ? 0 : int(v));
      p = end;
    } else {
      ++p;
    }
  }
  return out;
}

}  // namespace

rt::Bytes filter_tree_key(int place, bool value_tree) {
  if (value_tree && place >= 1 && place <= 3) return rt::Bytes(1, "MPT"[place - 1]);
  return "#" + std::to_string(place);
}

rt::Bytes filter_node_key(const QTreeWidgetItem* node) { return rt::from_qstring(node->data(0, Qt::UserRole).toString()); }

void set_filter_node_key(QTreeWidgetItem* node, const rt::Bytes& key) { node->setData(0, Qt::UserRole, rt::to_qstring(key)); }

int filter_node_kind(const QTreeWidgetItem* node) { return node->data(0, kKindRole).toInt(); }
int filter_node_characteristic(const QTreeWidgetItem* node) { return node->data(0, kCharacteristicRole).toInt(); }
int filter_node_item(const QTreeWidgetItem* node) { return node->data(0, kKindRole).toInt(); }

void eltreeview() {
  rt::Trap t("eltreeview");
  forms::VorlanForm& v = forms::Vorlan();
  for (QTreeWidget* tree : {v.TreeView1, v.TreeView2, v.TreeView3}) {
    t([&] { tree->clear(); });
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
  }
  t([&] { fill_value_tree(v.TreeView1, frame::state().app_mode == 142); });
  t([&] { fill_element_tree(v.TreeView2); });
  t([&] { fill_data_tree(v.TreeView3); });
  for (QTreeWidget* tree : {v.TreeView1, v.TreeView2, v.TreeView3}) tree->show();
}

void show_filters_in_trees() {
  show_value_filters();
  show_data_filters();
}

void refresh_value_tree_parents() {
  const QBrush mixed(QApplication::palette().color(QPalette::Button));
  QTreeWidget* tree = forms::Vorlan().TreeView1;
  for (int r = 0; r < tree->topLevelItemCount(); ++r) refresh_parent(tree->topLevelItem(r), mixed);
}

// texts: 4679 4686 4687 4688 4689 4690
void restaura_filtros_estandar_Click() {
  rt::Trap t("restaura_filtros_estandar_Click");
  templates::GridState& g = templates::grid_state();
  forms::VorlanForm& v = forms::Vorlan();
  constexpr int kFile = 155;
  t([&] { rt::files().close(kFile); });
  if (!rt::file_exists(kStandardFiltersPath)) {
    t([&] { frame::show_message(text(4679)); });
    t([&] { rt::files().close(kFile); });
    return;
  }
  if (!t([&] { rt::files().open_input(kFile, kStandardFiltersPath); })) return;
  g.value_filter_on = 0;
  g.data_filter_on = 0;
  g.element_filter_on = 0;
  t([&] { rt::replace_file(templates::kValueFilterFile.path(), ""); });
  t([&] { rt::replace_file(templates::kDataFilterFile.path(), ""); });

  // A section runs from its marker line to the next marker; its numbers may
  // stand on the marker line and on the lines after it.
  enum class Section { None, Elements, Metrolog, Pcdmis, Tutor, Data } section = Section::None;
  bool values_cleared[3] = {false, false, false};
  rt::Bytes element_block;
  std::vector<rt::Bytes> names;
  std::vector<int> pending;  // a pair's first number waiting for its second
  auto take_values = [&](const rt::Bytes& line) {
    for (int n : numbers_in(line)) {
      pending.push_back(n);
      if (pending.size() < 2) continue;
      if (section == Section::Metrolog) keep_pair(g.metrolog_value_filter, pending[0], pending[1]);
      if (section == Section::Pcdmis) keep_pair(g.pcdmis_value_filter, pending[0], pending[1]);
      if (section == Section::Tutor) keep_pair(g.tutor_value_filter, pending[0], pending[1]);
      pending.clear();
    }
  };
  auto open_values = [&](Section s, int index) {
    section = s;
    pending.clear();
    g.value_filter_on = 1;
    if (values_cleared[index]) return;
    values_cleared[index] = true;
    if (s == Section::Metrolog) fill_entries(g.metrolog_value_filter, -1);
    if (s == Section::Pcdmis) fill_entries(g.pcdmis_value_filter, -1);
    if (s == Section::Tutor) fill_entries(g.tutor_value_filter, -1);
  };
  auto take_data = [&](const rt::Bytes& line) {
    for (int item : numbers_in(line))
      if (item >= 1 && size_t(item) < g.data_filter_flags.size()) g.data_filter_flags[size_t(item)] = -1;
  };
  bool data_cleared = false;
  while (t.value([&] { return rt::files().is_open(kFile) && !rt::files().eof(kFile); })) {
    rt::Bytes line;
    if (!t([&] { line = rt::files().line_input(kFile); })) break;
    if (holds(line, "F.ELEMENTOS_FIN")) {
      element_block += line + "\r\n";
      section = Section::None;
    } else if (holds(line, "F.ELEMENTOS")) {
      section = Section::Elements;
      g.element_filter_on = 1;
      element_block += line + "\r\n";
    } else if (section == Section::Elements) {
      element_block += line + "\r\n";
      if (names.size() < 100 && !rt::trim(line).empty()) names.push_back(rt::trim(line));
    } else if (holds(line, "F.METROLOG")) {
      open_values(Section::Metrolog, 0);
      take_values(line.substr(rt::upper(line).find("F.METROLOG") + 10));
    } else if (holds(line, "F.PCDMIS")) {
      open_values(Section::Pcdmis, 1);
      take_values(line.substr(rt::upper(line).find("F.PCDMIS") + 8));
    } else if (holds(line, "F.TUTOR")) {
      open_values(Section::Tutor, 2);
      take_values(line.substr(rt::upper(line).find("F.TUTOR") + 7));
    } else if (holds(line, "F.DATOS")) {
      section = Section::Data;
      g.data_filter_on = 1;
      if (!data_cleared) g.data_filter_flags.fill(0);
      data_cleared = true;
      take_data(line.substr(rt::upper(line).find("F.DATOS") + 7));
    } else if (section == Section::Data) {
      take_data(line);
    } else if (section != Section::None) {
      take_values(line);
    }
  }
  t([&] { rt::files().close(kFile); });

  if (g.element_filter_on == 1) {
    for (size_t i = 0; i < names.size(); ++i) g.element_filter_names.at(i + 1) = names[i];
    g.element_filter_count = int(names.size());
    t([&] { rt::replace_file(kElementBlockPath, element_block); });
    t([&] { reload_element_tree(names); });
  }
  if (g.value_filter_on == 1) {
    t([&] { show_value_filters(); });
    t([&] { refresh_value_tree_parents(); });
  }
  t([&] { show_data_filters(); });

  const bool changed = g.value_filter_on == 1 || g.data_filter_on == 1 || g.element_filter_on == 1;
  if (changed && g.report_opened == 1) t([] { templates::reread_report(); });

  if (face_state().filter_messages_on != 1) return;
  t([&] { frame::show_message(text(4686, 4687)); });
  const std::pair<QLineEdit*, std::pair<int, int>> boxes[] = {{v.Text8, {4688, g.element_filter_on}},
                                                              {v.Text9, {4689, g.value_filter_on}},
                                                              {v.Text10, {4690, g.data_filter_on}}};
  for (const auto& [box, what] : boxes) {
    t([&] { box->setText(rt::to_qstring(text(what.first))); });
    t([&] { box->setVisible(what.second == 1); });
  }
}

void open_all_value_filters() {
  templates::GridState& g = templates::grid_state();
  fill_entries(g.metrolog_value_filter, 0);
  fill_entries(g.pcdmis_value_filter, 0);
  fill_entries(g.tutor_value_filter, 0);
}

void load_standard_filters_quietly() {
  rt::Trap t("menus_4_14_141_142_143_144_145 ");
  FaceState& s = face_state();
  forms::VorlanForm& v = forms::Vorlan();
  t([&] { rt::files().close(95); });
  t([&] { rt::replace_file(kElementFiltersPath, ""); });
  s.filter_messages_on = 0;
  // The restore opens the set itself and tells once when it is missing.
  restaura_filtros_estandar_Click();
  for (QLineEdit* box : {v.Text8, v.Text9, v.Text10}) t([&] { box->hide(); });
  s.filter_messages_on = 1;
  t([&] { rt::files().close(155); });
}

void switch_filters_off() {
  templates::GridState& g = templates::grid_state();
  g.element_filter_on = 0;
  g.value_filter_on = 0;
  g.data_filter_on = 0;
}

}  // namespace app
