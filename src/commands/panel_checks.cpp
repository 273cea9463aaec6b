// The tool-path check and machining-curve stages of the panel: the checks of
// page 10 (163, 169, 170, 173 and -133, the segment stepper 178), the path
// element turned into a curve (21) and the reversed path (41). A stage that
// acts on a picked path element first checks that one was picked.
#include <QPushButton>
#include <cstring>

#include "commands/panel_checks.h"
#include "commands/panel_parts.h"
#include "commands/state.h"
#include "forms/forms.h"
#include "frame/command_codes.h"
#include "frame/formatting.h"
#include "frame/message_list.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "machining/path_checks.h"
#include "machining/path_records.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/pick_stages.h"
#include "view/projection.h"
#include "view/state.h"
#include "view/view_calls.h"
#include "view/surface.h"

namespace cmd = frame::cmd;

namespace commands {

namespace {

constexpr int kPrevFile = 441;

Flow end_check(int16_t& index, int page, bool repaint) {
  rt::Trap t("uno_Click ");
  State& c = state();
  c.current_command = 0;
  c.command_panel_active = 0;
  if (repaint) t([&] { frame::request_repaint(); });
  c.pending_command = c.saved_command = 0;
  return return_to_page(index, page);
}

// The path element of the last pick, 0 when the pick was no path element.
int picked_path_element() {
  const auto& s = frame::state();
  const int e = s.int_settings[frame::kPickedElement] - 100000;
  const int picked = s.int_settings[frame::kPickedElement];
  return picked > 100000 && picked < 1000000 && e <= s.int_settings[frame::kToolPathElementCount] ? e : 0;
}

// Lowers entry 52 to the plain element number, as the checks hand it on.
int lowered_pick() {
  int& p = frame::state().int_settings[frame::kPickedElement];
  if (p > 100000) p -= 100000;
  return p;
}

void segment_step() {
  rt::Trap t("uno_Click ");
  State& c = state();
  auto& s = frame::state();
  t([&] {
    view::surface_line(float(c.segment_mark_line[0]), float(c.segment_mark_line[1]), float(c.segment_mark_line[2]),
                       float(c.segment_mark_line[3]), c.segment_mark_colour);
  });
  ++c.segment_step_index;
  // The segment as the pick measures it: from tramos.dat, or from the offset
  // positions of regs44prev.dat.
  const view::PathSegment seg = view::path_segment(t, c.segment_step_index);
  const double x1 = seg.start[1], y1 = seg.start[2], z1 = seg.start[3];
  const double x2 = seg.end[1], y2 = seg.end[2], z2 = seg.end[3];
  const int32_t link = seg.link;
  c.segment_mark_colour = link < 0 ? 6 : 11;
  const view::SurfacePoint a = view::project(x1, y1, z1), b = view::project(x2, y2, z2);
  c.segment_mark_line = {a.x, a.y, b.x, b.y};
  if (s.int_settings[frame::kClearBeforeSegmentHighlight] == 1) t([&] { forms::Vorlan().Picture1->clear(); });
  t([&] { view::surface_line(float(a.x), float(a.y), float(b.x), float(b.y), 4); });
  s.message_text = "x: " + frame::formato(x1, "") + "   y: " + frame::formato(y1, "") + "   xx2: " +
                   frame::formato(x2, "") + "   yy2: " + frame::formato(y2, "");
  int key = 1;
  t([&] { frame::ges_masinfo(key); });
  // texts: 3539-3542
  s.message_text = frame::text(3539) + frame::formato(link, "") + frame::text(3540) +
                   frame::formato(c.segment_step_index, "######0") + frame::text(3541) + frame::formato(0, "######0");
  if (c.segment_mark_colour == 6) s.message_text += frame::text(3542);
  key = 3;
  t([&] { frame::ges_masinfo(key); });
}

Flow segment_stepper(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  t([&] {
    rt::files().close(kPrevFile);
    rt::files().open_random(kPrevFile, machining::kPrevMovesFile, machining::kPrevMoveSlot);
  });
  if (index == 14 || index == 17) return end_check(index, 10, true);
  if (index == 15) {
    // No step back before the first segment, nor before any was picked.
    if (c.segment_step_index <= 1) return Flow::End;
    c.segment_step_index -= 2;
    segment_step();
    return Flow::End;
  }
  if (index == 16) {
    if (c.segment_step_index >= view::state().path_segment_count) return Flow::End;
    segment_step();
    return Flow::End;
  }
  return Flow::NotTaken;
}

}  // namespace

Flow check_stages(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  const int p = c.pending_command;
  auto hide_marker = [&] {
    view::state().marker_lines[1].shown = 0;
  };
  if (p == cmd::kCheck) {
    hide_marker();
    return end_check(index, 10, true);
  }
  if (p == cmd::kCheckTrajectory || p == cmd::kCheckRetract) {
    if (index != 15) return Flow::NotTaken;
    const int e = lowered_pick();
    if (p == cmd::kCheckTrajectory) t([&] { machining::veritray(e); });
    else t([&] { machining::veriretro(e); });
    return end_check(index, 10, p == cmd::kCheckTrajectory);
  }
  if (p == cmd::kPathCurve) {
    if (index != 17) return Flow::NotTaken;
    const int e = picked_path_element();
    if (e == 0) {
      // texts: 3547
      t([&] { frame::tell(3547); });
      return Flow::End;
    }
    // The confirmation is given: the store step may take the new curve.
    c.command_panel_active = 0;
    t([&] { machining::curvademec(e); });
    return end_check(index, 2, false);
  }
  if (c.current_command == cmd::kReverseElement) {
    if (index != 17) return Flow::NotTaken;
    const int e = picked_path_element();
    if (e == 0) {
      t([&] { frame::tell(3547); });
      return Flow::End;
    }
    lowered_pick();
    t([&] { machining::inviertemec(e); });
    return end_check(index, 3, true);
  }
  if (p == cmd::kSegmentStep) return segment_stepper(index);
  if (p == cmd::kCheckPoint || p == cmd::kMenuCheck) {
    if (index != 15) return Flow::End;
    int page = 10;
    if (c.check_from_menu == 1) {
      c.check_from_menu = 0;
      const int m = frame::state().app_mode;
      if (m == 17) page = 7;
      else if (m == 18) page = 3;
    }
    t([&] { forms::Vorlan().Picture1->setToolTip(QString()); });
    hide_marker();
    return end_check(index, page, true);
  }
  return Flow::NotTaken;
}

}  // namespace commands
