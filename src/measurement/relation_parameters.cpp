#include "measurement/relation_parameters.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/formatting.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"

// texts: 718-722

namespace measurement {

using rt::Bytes;

namespace {

// While the form shows the relation parameters its boxes 0 to 4 store into
// them; when it is hidden, boxes 1 to 4 go and box 0 is the other
// commands' again.
class RelationMode : public QObject {
 public:
  explicit RelationMode(forms::EntradadatosForm& f) : QObject(&f), form_(f) { f.installEventFilter(this); }
  bool on = false;
  // no trap: boxes hidden with their form, nothing else runs
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Hide && on) {
      on = false;
      for (int i = 1; i <= 4; ++i)
        if (form_.Text1.count(i)) form_.Text1.at(i)->hide();
    }
    return false;
  }

 private:
  forms::EntradadatosForm& form_;
};

RelationMode& relation_mode(forms::EntradadatosForm& f) {
  if (auto* o = f.findChild<QObject*>(QStringLiteral("relation_mode"), Qt::FindDirectChildrenOnly))
    return *static_cast<RelationMode*>(o);
  auto* m = new RelationMode(f);
  m->setObjectName(QStringLiteral("relation_mode"));
  for (int i = 0; i <= 4; ++i) {
    if (!f.Text1.count(i)) {
      f.Text1[i] = new QLineEdit(&f);
      f.Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
      f.Text1[i]->setGeometry(212, 8 + i * 28, 120, 24);
    }
    QObject::connect(f.Text1[i], &QLineEdit::textChanged, m, rt::trapped<const QString&>("Text1_Change ", [m, i](const QString& t) {
      if (m->on) relation_box_changed(i, rt::from_qstring(t));
    }));
  }
  return *m;
}

}  // namespace

void relation_box_changed(int index, const Bytes& text) {
  if (index < 0 || index > 4) return;
  rt::Trap t("Text1_Change ");
  // Read at every key: a text no whole number can be keeps the value in force.
  const rt::TypedValue v = rt::leading_value(text, rt::Holds::kWhole4);
  if (v.ok()) t([&] { frame::state().workbook_search_params[size_t(index)] = rt::round_half_even(v.value); });
}

void parametros_relaciones_trevo() {
  rt::Trap t("parametros_relaciones_trevo ");
  frame::State& s = frame::state();
  forms::EntradadatosForm& e = forms::Entradadatos();
  RelationMode& mode = relation_mode(e);
  mode.on = false;
  s.entry_panel_last_row = 4;
  t([&] {
    forms::VorlanForm& v = forms::Vorlan();
    if (v.plantList) {
      const auto b = v.box(v.plantList);
      forms::set_form_tw(&e, forms::form_left_tw(&v) + b.left + b.width + 200, b.top + b.height + 400);
    }
  });
  // A command that used one row left the form fitted to it, and the fit
  // only shrinks: the form goes back to its designed size, which the fit
  // brings down to the five rows.
  t([&] { forms::set_form_tw(&e, std::nullopt, std::nullopt, 4680, 4185); });
  for (int i = 0; i <= 4; ++i) {
    e.Label1.at(i)->setText(rt::to_qstring(frame::text(718 + i)));
    e.Text1.at(i)->setText(rt::to_qstring(rt::trim(frame::formato(s.workbook_search_params[size_t(i)], "#########0"))));
    e.Text1.at(i)->show();
  }
  e.Text1.at(0)->selectAll();
  mode.on = true;
  forms::show_owned(&e);
  e.raise();
  e.activateWindow();
  e.Text1.at(0)->setFocus();
}

}  // namespace measurement
