/*
 * Serves two maintenance keys by writing a list of the main window's controls to a file and by
 * stepping through the stored tool-path boxes on the drawing surface. A key goes through
 * developer_keys to one of the two jobs. The list job collects the controls, formats a line for
 * each and prints it. The walk descends three record files, where a box of one level gives the
 * record range to read in the next, and stops at the first cancelled prompt. Both close their
 * channels before opening them and again at the end, and their steps run under a trap.
 */
#include "app/developer_views.h"

#include <QAction>
#include <QWidget>

#include "app/app_files.h"
#include "frame/formatting.h"
#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "app/view_calls.h"
#include "frame/working_files.h"
#include "machining/path_records.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/state.h"
#include "view/surface.h"

namespace app {

using namespace frame;
using namespace forms;

std::vector<QObject*> main_window_controls() {
  std::vector<QObject*> out;
  VorlanForm& v = Vorlan();
  for (QWidget* w : v.findChildren<QWidget*>()) {
    // Widgets without a name, or with Qt's own "qt_" prefix, are left out because they are
    // internal parts of other widgets.
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) out.push_back(w);
  }
  for (QAction* a : v.findChildren<QAction*>()) {
    // A separator is kept even without a name, so it takes up a position in the numbering of the
    // list.
    if (!a->objectName().isEmpty() || a->isSeparator()) out.push_back(a);
  }
  for (QTimer* t : {v.Timer1, v.Timer2}) out.push_back(t);
  return out;
}

// Position 42 becomes "   42", and a name "dos" with index 3 becomes "dos(3)" padded to 60
// characters. Longer fields are not cut, so they push the marker to the right. A negative index
// means the control has none, and an empty caption is written as one space.
Bytes restrings_line(int position, const Bytes& name, int index, const Bytes& caption) {
  Bytes number = std::to_string(position);
  if (number.size() < 5) number.insert(0, 5 - number.size(), ' ');
  Bytes field = rt::trim(name);
  if (index >= 0) field += "(" + std::to_string(index) + ")";
  if (field.size() < 60) field.append(60 - field.size(), ' ');
  return number + "  " + field + "     >>>>>>    " + (caption.empty() ? Bytes(" ") : caption);
}

void developer_keys(int qt_key, bool keypad) {
  if (state().app_mode > 2) return;
  if (qt_key == Qt::Key_Q) saca_restrings();
  if (qt_key == Qt::Key_8 && !keypad) misco_1();
}

void saca_restrings() {
  rt::Trap t("saca_restrings ");
  constexpr int kListFile = kControlListPath.channel;
  t([&] { rt::files().close(kListFile); });
  t([&] { rt::files().open_output(kListFile, kControlListPath); });
  frame::list_for_deletion(kControlListPath);
  const auto controls = main_window_controls();
  for (size_t k = 0; k < controls.size(); ++k) {
    QObject* c = controls[k];
    const QVariant index = c->property("Index");
    const Bytes caption = has_caption(c) ? caption_of(c) : Bytes(" ");
    // Each line is printed in a trapped step of its own, apart from the lines before and after it.
    t([&] {
      rt::files().print(kListFile, restrings_line(int(k), rt::from_qstring(c->objectName()),
                                                  index.isValid() ? index.toInt() : -1, caption));
    });
  }
  t([&] { rt::files().close(kListFile); });
}

namespace {
// Two opposite corners of a box, and the records it covers in the next level's file. For a contour
// step, the lowest level, first and last stay 0.
struct Box {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t first = 0, last = 0;
};

// Drawing-surface point of (x, y, 0) in the current view. Unlike the
// repaint (view::project, rows 1 and 3 of view_matrix) this walk has always
// taken its vertical coordinate from row 2; kept so, not a slip.
std::pair<double, double> project(double x, double y) {
  const view::State& v = view::state();
  const auto& m = v.view_matrix;
  // With z at 0 the matrix's third column drops out. If rows 1 and 2 are the identity, the origin
  // is 0, both scales are 2 and the centre is (100, 100), the point (10, 10) lands at (120, 80).
  const double vx = m[1] * x + m[2] * y + m[4];
  const double vy = m[5] * x + m[6] * y + m[8];
  return {(vx - v.view_origin_x) * v.view_scale_x + v.view_screen_centre_x,
          -(vy - v.view_origin_y) * v.view_scale_y + v.view_screen_centre_y};
}

Box read_sample(int file, int record) {
  const auto r = machining::path_sample_layout.decode(rt::files().get(file, record));
  return {r.min_x, r.min_y, r.max_x, r.max_y, r.first_record, r.last_record};
}

Box read_step(int record) {
  const auto r = machining::contour_step_layout.decode(rt::files().get(machining::kContourStepsFile.channel, record));
  Box b;
  b.x1 = r.x1;
  b.y1 = r.y1;
  b.x2 = r.x2;
  b.y2 = r.y2;
  return b;
}
}  // namespace

void misco_1() {
  rt::Trap t("misco_1 ");
  State& s = state();
  using namespace machining;
  t([&] { rt::files().close(kTopBoxesFile.channel); });
  t([&] { rt::files().open_random(kTopBoxesFile.channel, kTopBoxesFile, kPathSampleSlot); });
  t([&] { rt::files().close(kBoxesFile.channel); });
  t([&] { rt::files().open_random(kBoxesFile.channel, kBoxesFile, kPathSampleSlot); });
  t([&] { rt::files().close(kContourStepsFile.channel); });
  t([&] { rt::files().open_random(kContourStepsFile.channel, kContourStepsFile, kContourStepSlot); });
  // The machining writes the steps; opened here before it ran, the file is
  // created empty.
  frame::list_for_deletion(kContourStepsFile);
  view::DrawingSurface& surface = *Vorlan().Picture1;
  const Bytes title = rt::from_qstring(Vorlan().windowTitle());
  // The walk stops when a prompt is cancelled (an empty answer); the default
  // answer is the record number, so that OK goes on.
  auto prompt = [&](const Bytes& p, int record) {
    // The answer is tested only for being empty. Typing another record number does not jump there;
    // the walk goes on to the next record.
    platform::InputBox box;
    box.prompt = p;
    box.title = title;
    box.default_text = formato(double(record), "");
    box.x_twips = 0;
    box.y_twips = 0;
    s.message_text = platform::dialogs().input(box);
    return !s.message_text.empty();
  };
  auto outline = [&](const Box& b, int colour) {
    const auto [ax, ay] = project(b.x1, b.y1);
    const auto [bx, by] = project(b.x2, b.y2);
    draw_box(surface, ax, ay, bx, by, colour);
  };
  bool go_on = true;
  // texts: 3637-3644
  for (int i = 1; go_on && i <= s.grid_sss_count; ++i) {
    const Box top = t.value([&] { return read_sample(kTopBoxesFile.channel, i); }, Box{});
    t([&] { go_on = prompt(text(3637) + formato(double(i), "") + text(3638) + formato(double(s.grid_sss_count), ""), i); });
    if (!go_on) break;
    // The surface is wiped and the model repainted for each top box, so the boxes left from the
    // previous one disappear.
    t([&] {
      surface.clear();
      view::painting();
    });
    t([&] { outline(top, 7); });
    // A top box with first 4 and last 6 leads to records 4, 5 and 6 of the second file. These
    // loops also test go_on, so one cancelled prompt ends all three levels.
    for (int k = top.first; go_on && k <= top.last; ++k) {
      const Box mid = t.value([&] { return read_sample(kBoxesFile.channel, k); }, Box{});
      t([&] {
        go_on = prompt(text(3639) + formato(double(k), "") + text(3640) + formato(double(top.first), "") + text(3641) +
                           formato(double(top.last), ""),
                       k);
      });
      if (!go_on) break;
      t([&] { outline(mid, 8); });
      for (int j = mid.first; go_on && j <= mid.last; ++j) {
        Box step;
        t([&] { step = read_step(j); });
        t([&] {
          go_on = prompt(text(3642) + formato(double(j), "") + text(3643) + formato(double(mid.first), "") +
                             text(3644) + formato(double(mid.last), ""),
                         j);
        });
        if (go_on) t([&] { outline(step, 9); });
      }
    }
  }
  // A cancelled walk also gets here, since the loops are left by break and not by return.
  t([&] { rt::files().close(kContourStepsFile.channel); });
  t([&] { rt::files().close(kBoxesFile.channel); });
  t([&] { rt::files().close(kTopBoxesFile.channel); });
}

}  // namespace app
