#include "app/templates_wiring.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "forms/flex_grid.h"
#include "forms/forms.h"
#include "forms/option_panels.h"
#include "measurement/metrolog_order.h"
#include "measurement/points_state.h"
#include "templates/assignments.h"
#include "templates/cmm_run.h"
#include "templates/sheet_assign.h"
#include "templates/template_commands.h"
#include "templates/template_run.h"

namespace app {

namespace {

QAction* named(QMenu* menu, const char* name) {
  for (QAction* a : menu->actions())
    if (a->objectName() == QLatin1String(name)) return a;
  return nullptr;
}

int button_of(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
  }
}

int shift_of(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

// The mouse and keys of the two grids and the report list, handed to the
// handlers with the program's button and modifier numbers. A press on the
// results grid that is released over the sheet grid is the sheet grid's
// release (the carry of a result or of the marked block).
class GridEvents : public QObject {
 public:
  explicit GridEvents(forms::VorlanForm& v) : QObject(&v), v_(v) {
    setObjectName(QString::fromLatin1(forms::kWindowFilterName));
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    bool taken = false;
    rt::Trap t(rt::from_qstring(watched->objectName()) + "_Event ");
    t([&] { taken = dispatch(watched, e); });
    return taken;
  }

 private:
  // True when a handler took the event.
  bool dispatch(QObject* watched, QEvent* e) {
    QWidget* results = v_.flex1->viewport();
    QWidget* sheet = v_.Flex2->viewport();
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        const int button = e->type() == QEvent::MouseMove ? 0 : button_of(m->button());
        const int shift = shift_of(m->modifiers());
        const QPoint p = m->position().toPoint();
        if (watched == results) {
          const QPoint over = sheet->mapFromGlobal(m->globalPosition().toPoint());
          const bool on_sheet = sheet->isVisible() && sheet->rect().contains(over);
          const auto& ts = templates::template_state();
          if (e->type() == QEvent::MouseMove) {
            if (ts.block_drag_active == 1 && v_.Text1) {
              v_.Text1->move(v_.Text1->parentWidget()->mapFromGlobal(m->globalPosition().toPoint()));
              if (on_sheet) templates::Flex2_DragOver(over.x(), over.y());
            }
            // While a result is carried the moves are the carry's: the grid
            // neither stretches its selection nor scrolls after the pointer,
            // and its hover does not follow it either (the sheet grid takes
            // the focus on the way, which ends the press the hover waits for).
            if (ts.block_drag_active == 1 || ts.results_carry_active == 1) return true;
            templates::flex1_MouseMove(0, shift, p.x(), p.y());
          } else if (e->type() == QEvent::MouseButtonPress) {
            templates::flex1_MouseDown(button, shift, p.x(), p.y());
          } else if (on_sheet && button == 1 && ts.block_drag_active == 1) {
            templates::Flex2_DragDrop(over.x(), over.y());
          } else if (on_sheet && button == 2 && ts.results_carry_active == 1) {
            templates::Flex2_MouseUp(2, shift, over.x(), over.y());
          } else {
            templates::flex1_MouseUp(button, shift, p.x(), p.y());
          }
        } else if (watched == sheet) {
          if (carry_block_to_list(e->type(), *m)) return true;
          if (e->type() == QEvent::MouseMove) templates::Flex2_MouseMove(0, shift, p.x(), p.y());
          else if (e->type() == QEvent::MouseButtonPress) templates::Flex2_MouseDown(button, shift, p.x(), p.y());
          else templates::Flex2_MouseUp(button, shift, p.x(), p.y());
        } else if (watched == v_.plantList->viewport() && e->type() == QEvent::MouseButtonPress) {
          templates::plantList_MouseDown(button);
        }
        break;
      }
      case QEvent::KeyPress:
        if (watched == v_.flex1) templates::flex1_KeyDown(shift_of(static_cast<QKeyEvent*>(e)->modifiers()));
        break;
      case QEvent::KeyRelease:
        if (watched == v_.flex1) templates::flex1_KeyUp(shift_of(static_cast<QKeyEvent*>(e)->modifiers()));
        break;
      case QEvent::FocusOut:
        if (watched == v_.flex1) templates::flex1_LostFocus();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // A block pressed on the sheet grid (its cells already in the hand-over
  // file) travels under the pointer as the drag image and, released over
  // the template element list, is that list's drop. Released anywhere else
  // it stays pending for the list's next drop.
  bool carry_block_to_list(QEvent::Type type, const QMouseEvent& m) {
    if (measurement::points_state().sheet_drag_pending != 1 || !v_.Text1 || !v_.Text1->isVisible()) return false;
    const QPoint global = m.globalPosition().toPoint();
    if (type == QEvent::MouseMove && (m.buttons() & Qt::LeftButton)) {
      v_.Text1->move(v_.Text1->parentWidget()->mapFromGlobal(global));
      return true;
    }
    if (type != QEvent::MouseButtonRelease || m.button() != Qt::LeftButton) return false;
    v_.Text1->hide();
    forms::miscoForm& list = forms::misco();
    forms::FlexGrid& g = *list.flex1;
    const QPoint over = g.viewport()->mapFromGlobal(global);
    if (!list.isVisible() || !g.viewport()->rect().contains(over) || !g.on_drop) return false;
    const QPoint at = over + g.viewport()->pos();
    g.note_mouse(at.x() * forms::FlexGrid::kTwips, at.y() * forms::FlexGrid::kTwips);
    g.on_drop();
    return true;
  }

  forms::VorlanForm& v_;
};

}  // namespace

void bind_templates(forms::VorlanForm& v) {
  const std::pair<const char*, void (*)()> items[] = {
      {"cogemult", templates::cogemult_Click},
      {"ejecuplant", templates::ejecuplant_Click},
      {"ejecuta_con_uno_solo", templates::ejecuta_con_uno_solo_Click},
      {"borrarasignaciones", templates::borrarasignaciones_Click},
      {"borramultfich", templates::borramultfich_Click},
      {"leeplantilla_buscando", templates::leeplantilla_buscando_Click},
      {"leeplant", templates::leeplant_Click},
      {"guardaplant", templates::guardaplant_Click},
      {"fileordenado", measurement::fileordenado_Click},
      {"copiaportap", templates::copiaportap_Click},
      {"plantilla_auto", templates::plantilla_auto_Click},
      {"fintablas", templates::fintablas_Click},
  };
  for (const auto& [name, handler] : items)
    if (QAction* a = named(v.plantillas, name)) QObject::connect(a, &QAction::triggered, &v, rt::trapped(std::string(name) + "_Click ", handler));

  // The runs over Metrolog and Tutor reports, which the run command calls.
  templates::ejecuplant_metrolog_b() = templates::ejecuplant_metrolog_run;
  templates::ejecuplant_tutor_b() = templates::ejecuplant_tutor_run;

  auto* events = new GridEvents(v);
  // The results grid's popup opens on its right release.
  v.flex1->setContextMenuPolicy(Qt::PreventContextMenu);
  for (QWidget* w : {v.flex1->viewport(), v.Flex2->viewport(), v.plantList->viewport()}) {
    w->setMouseTracking(true);
    w->installEventFilter(events);
  }
  v.flex1->installEventFilter(events);
  v.relacplant->setMouseTracking(true);
  QObject::connect(v.relacplant, &QListWidget::itemEntered, &v,
                   rt::trapped<QListWidgetItem*>("relacplant_MouseMove ", [&v](QListWidgetItem* item) { templates::relacplant_MouseMove(v.relacplant->row(item)); }));
}

}  // namespace app
