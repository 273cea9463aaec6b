/*
 * Turns the caption numbers that a window's design carries into texts. The table is parsed once
 * from a compiled-in resource; apply_form_texts then walks the window, its child widgets and its
 * actions, and picks the number from the tag, the caption, the tab data or the tooltip according
 * to the control's type name. from_number looks the number up and writes the text back through
 * set_caption or setToolTip. A number that the table lacks leaves the control's own text standing.
 */
#include "forms/form_texts.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>
#include <map>

#include "forms/forms.h"
#include "frame/texts.h"

// The resource lives in a static library: nothing else would pull it in.
static void init_form_text_resource() { Q_INIT_RESOURCE(resources); }

namespace forms {

using namespace frame;

namespace {
const std::map<int, rt::Bytes>& resource_table() {
  // Filled on the first call and kept for the rest of the run. A resource that cannot be opened
  // gives an empty table, which is kept as well, so the opening is not tried again.
  static const std::map<int, rt::Bytes> table = [] {
    // Has to come before the open: the ":/" path can be found only once the resource is
    // registered.
    init_form_text_resource();
    std::map<int, rt::Bytes> t;
    QFile f(QStringLiteral(":/forms/form_texts.tsv"));
    if (!f.open(QIODevice::ReadOnly)) return t;
    for (const QByteArray& raw : f.readAll().split('\n')) {
      const QString line = QString::fromUtf8(raw).remove('\r');
      if (line.isEmpty() || line.startsWith('#')) continue;
      const int tab = line.indexOf('\t');
      // Passes over a line without a tab (-1) and one with nothing before it (0). In
      // "1001<tab>Nuevo" the tab is at 4, which gives key 1001 and text "Nuevo".
      if (tab <= 0) continue;
      // Only the first tab divides the line, so later tabs stay in the text. A number listed twice
      // keeps its last text.
      t[line.left(tab).toInt()] = rt::from_qstring(line.mid(tab + 1));
    }
    return t;
  }();
  return table;
}

// The text read as a whole number; nothing for an empty or non-numeric text.
std::optional<int> whole_number(const rt::Bytes& text) {
  const rt::Bytes t = rt::trim(text);
  if (t.empty()) return std::nullopt;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // A sign with no digit after it is not a number.
  if (i >= t.size()) return std::nullopt;
  for (size_t k = i; k < t.size(); ++k) {
    if (t[k] < '0' || t[k] > '9') return std::nullopt;
  }
  // At most nine digits, leading zeros included: 999999999 still fits a 32-bit int, so std::stoi
  // cannot overflow.
  if (t.size() - i > 9) return std::nullopt;
  return std::stoi(t);
}

// The leading number of a text as a 16-bit whole number; nothing above 32767.
std::optional<int> leading_number(const rt::Bytes& text) {
  const double v = rt::read_number(text);
  const int n = rt::round_half_even(v);
  if (n > 32767 || n < -32768) return std::nullopt;
  return n;
}

rt::Bytes tag_of(const QObject* o) { return rt::from_qstring(o->property("Tag").toString()); }

// Each step of the loader passes over its own failure.
void from_number(std::optional<int> n, QObject* target, bool tooltip = false) {
  if (!n) return;
  auto text = resource_text(*n);
  if (!text) return;
  if (tooltip) {
    if (auto* w = qobject_cast<QWidget*>(target)) w->setToolTip(rt::to_qstring(*text));
    else if (auto* a = qobject_cast<QAction*>(target)) a->setToolTip(rt::to_qstring(*text));
  } else {
    set_caption(target, *text);
  }
}
}  // namespace

std::optional<rt::Bytes> resource_text(int n) {
  const auto& t = resource_table();
  auto it = t.find(n);
  if (it == t.end()) return std::nullopt;
  return it->second;
}

void apply_form_texts(QWidget& window) {
  from_number(whole_number(tag_of(&window)), &window);
  // The type names the loader distinguishes are installation data.
  // texts: 1342-1345
  std::vector<QObject*> controls;
  for (QWidget* w : window.findChildren<QWidget*>()) {
    // Menus are left out as widgets; their titles are set below through the action that opens
    // them.
    if (!qobject_cast<QMenu*>(w)) controls.push_back(w);
  }
  for (QAction* a : window.findChildren<QAction*>()) {
    if (!a->isSeparator()) controls.push_back(a);
  }
  for (QObject* c : controls) {
    if (auto* w = qobject_cast<QWidget*>(c)) w->setFont(window.font());
    // Actions are all treated as "Menu", toolbar buttons included; a widget goes by its Qt class
    // name.
    const rt::Bytes type = qobject_cast<QAction*>(c) ? rt::Bytes("Menu") : rt::Bytes(c->metaObject()->className());
    if (type == text(1342)) {
      from_number(whole_number(tag_of(c)), c);
    } else if (type == "Menu") {
      auto* a = static_cast<QAction*>(c);
      from_number(whole_number(rt::from_qstring(a->text())), a);
      if (a->menu()) a->menu()->setTitle(a->text());
    } else if (type == text(1343)) {
      auto* tabs = static_cast<QTabBar*>(c);
      for (int i = 0; i < tabs->count(); ++i) {
        // The tab's number is held in its data, not in its visible text.
        const auto n = whole_number(rt::from_qstring(tabs->tabData(i).toString()));
        if (n && resource_text(*n)) tabs->setTabText(i, rt::to_qstring(*resource_text(*n)));
        const auto tip = whole_number(rt::from_qstring(tabs->tabToolTip(i)));
        if (tip && resource_text(*tip)) tabs->setTabToolTip(i, rt::to_qstring(*resource_text(*tip)));
      }
    } else if (type == text(1344)) {
      for (QAction* a : static_cast<QToolBar*>(c)->actions()) from_number(whole_number(rt::from_qstring(a->toolTip())), a, true);
    } else if (type == text(1345)) {
      // A list without column headers has nothing to caption.
    } else {
      const auto tag = leading_number(tag_of(c));
      // Zero and negative numbers mean that there is no text to fetch.
      if (tag && *tag > 0) from_number(tag, c);
      const auto* w = qobject_cast<QWidget*>(c);
      const auto tip = w ? leading_number(rt::from_qstring(w->toolTip())) : std::nullopt;
      if (tip && *tip > 0) from_number(tip, c, true);
    }
  }
}

}  // namespace forms
