// The curve-correction stages of the panel: confirming a correction range
// pick (38, 44, 50) and deleting picked correction points (-134). The
// correction points keep their marks in correction_point_selected, apart
// from the blanking records of curves and paths.
#include <QPushButton>
#include <QTableWidget>
#include <cstdlib>

#include "forms/forms.h"
#include "frame/state.h"
#include "commands/panel_correction.h"
#include "commands/panel_parts.h"
#include "commands/panel_selection.h"
#include "commands/state.h"
#include "correction/state.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace commands {

namespace {

constexpr int kPointFileA = 277, kPointFileB = 287, kCurveParamFile = 33;
constexpr int kMeasuredSlot = 100;

// Keeps the records of one point file whose point is not deleted, in order,
// from record 1 on; the file is compacted from its own records.
void compact(int number, const char* name, const std::vector<int>& keep) {
  rt::FileTable& f = rt::files();
  f.close(number);
  f.open_random(number, rt::Bytes(frame::kTempFolder) + name, kMeasuredSlot);
  int j = 0;
  for (int i : keep) {
    ++j;
    if (i != j) f.put(number, j, f.get(number, i));
  }
  f.close(number);
}

}  // namespace

void borrar_puntos() {
  State& c = state();
  c.current_command = c.pending_command = -134;
  clear_correction_selection();
  c.command_panel_active = 1;
  hide_all_buttons();
  // texts: 4512-4515
  show_button(13, 4512);
  show_button(14, 4513);
  show_button(16, 4514);
  show_button(17, 4515);
  mark_confirm_buttons(14, 7);
}

Flow range_stage(int16_t& index) {
  if (index != 15) return Flow::End;
  rt::Trap t("uno_Click ");
  State& c = state();
  auto& s = frame::state();
  auto& cs = correction::state();
  c.command_panel_active = 0;
  t([&] { forms::Stipo().hide(); });
  if (cs.start_on_other_curve == 1) cs.start_on_other_curve = 2;
  if (cs.end_on_other_curve == 1) cs.end_on_other_curve = 2;
  if (c.point_add_mode != 0) {
    c.point_add_mode = 0;
  } else if (c.pick_origin_start == 1 || c.pick_origin_end == 1 || c.pick_destination_start == 1 ||
             c.pick_destination_end == 1) {
    c.pick_origin_start = c.pick_origin_end = c.pick_destination_start = c.pick_destination_end = 0;
  } else {
    const int n = std::abs(s.int_settings[19]);
    t([&] {
      rt::FileTable& f = rt::files();
      f.close(kCurveParamFile);
      f.open_random(kCurveParamFile, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
      geometry::CurveParameterRecord r = geometry::decode_curve_parameters(f.get(kCurveParamFile, n));
      r.tail.whole_curve = int16_t(c.whole_curve_flag);
      s.int_settings[63] = 0;
      f.put(kCurveParamFile, n, geometry::encode_curve_parameters(r));
      f.close(kCurveParamFile);
    });
  }
  c.current_command = 0;
  t([&] { clear_and_repaint(); });
  c.pending_command = c.saved_command = 0;
  return return_to_page(index, s.app_mode == 17 ? 7 : 3);
}

Flow point_deletion_stage(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  auto& cs = correction::state();
  if (index == 13 || index == 14) {
    t([&] { choose_selection_mode(index); });
    return Flow::End;
  }
  if (index != 16 && index != 17) return Flow::End;
  c.selection_mode = 0;
  c.command_panel_active = 0;
  t([&] { forms::Selem().hide(); });
  const int n = cs.correction_point_count;
  if (cs.correction_point_selected.size() < size_t(n) + 1) cs.correction_point_selected.resize(size_t(n) + 1, 0);
  for (int i = 1; i <= n; ++i) cs.correction_point_selected[size_t(i)] = 0;
  t([&] {
    set_face(13, 0);
    set_face(14, 0);
  });
  if (index == 16) {
    std::vector<int32_t> sel;
    t([&] { sel = read_selection(SelectionFile::Corrections, n); });
    QTableWidget* grid = forms::misco().flex1;
    std::vector<int> keep;
    for (int i = n; i >= 1; --i) {
      if (size_t(i) < sel.size() && sel[size_t(i)] != 0) {
        if (grid && i < grid->rowCount()) grid->removeRow(i);
      }
    }
    for (int i = 1; i <= n; ++i)
      if (size_t(i) >= sel.size() || sel[size_t(i)] == 0) keep.push_back(i);
    if (grid) {
      t([&] {
        for (int r = 1; r < grid->rowCount(); ++r) {
          grid->setItem(r, 1, new QTableWidgetItem(QStringLiteral("P%1").arg(r)));
          grid->setItem(r, 0, new QTableWidgetItem(QString::number(r)));
        }
      });
    }
    t([&] { compact(kPointFileA, "filepuun.dat", keep); });
    t([&] { compact(kPointFileB, "filepunt.dat", keep); });
    cs.correction_point_count = int(keep.size());
  }
  c.current_command = 0;
  t([&] { clear_and_repaint(); });
  c.pending_command = c.saved_command = 0;
  c.uno_button_colours[13] = c.uno_button_colours[14] = 0;
  return return_to_page(index, 7);
}

}  // namespace commands
