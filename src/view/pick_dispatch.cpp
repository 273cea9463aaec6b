/*
 * Handles one click or pointer move on the drawing surface for the armed command. The command
 * decides the route: a single curve is picked, elements are toggled in a stored selection, or the
 * position becomes a world point. One Dispatch object serves one call, opening the working files
 * it needs on fixed channels and closing them at the end of the main routes. The search, the undo
 * and the toggles pass element numbers through kPickedElement and the pick list file, while the
 * selection itself stays on disk as one order number per element. coger_punto runs the dispatch at
 * the stored mouse position and then hands a found point to the command's chain.
 */
#include "view/pick_dispatch.h"

#include <algorithm>

#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "correction/measured_points.h"
#include "frame/command_codes.h"
#include "frame/formatting.h"
#include "forms/forms.h"
#include "frame/message_list.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/point_chain.h"
#include "commands/selection.h"
#include "commands/auto_vectors.h"
#include "commands/chain.h"
#include "commands/state.h"
#include "correction/state.h"
#include "geometry/chaining.h"
#include "geometry/model.h"
#include "geometry/neighbours.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "machining/affected_segments.h"
#include "platform/palette.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"
#include "view/curves.h"
#include "view/elements.h"
#include "view/painting.h"
#include "view/pick.h"
#include "view/pick_state.h"
#include "view/projection.h"
#include "view/state.h"
#include "view/ucs.h"

namespace cmd = frame::cmd;

namespace view {

namespace {

// Channel numbers in the shared rt::files() table. They stay the same from one call to the next,
// so each open here is preceded by a close of the same channel, which clears whatever an earlier
// step left on it.
constexpr int kDispatchBlankingFile = 45, kDispatchCurveParametersFile = 35, kDispatchPathIndexFile = 44, kCandidateFile = 47,
              kPickListFile = 48, kDispatchStoredPointsFile = 143, kSelPoints = 51, kSelCurves = 52, kSelCurvesB = 53,
              kSelPaths = 54, kSelGuides = 55, kSelCorrection = 56, kGuidesFile = 4, kChainFile = 38;

// Commands that work on curves through the two curve selections. selection, undo and
// redraw_selected all ask this one function, so a command added here is picked, taken back and
// redrawn alike.
bool curve_output_command(int c) {
  return is_code(c, {cmd::kSelectionAsVdaFs, cmd::kAssociationOriginCurve, cmd::kAssociationDestinationCurve,
                     cmd::kResultsOutput, cmd::kResultsOutputFiles, cmd::kSelectionAsIges,
                     cmd::kSelectionAsMetrologProgram, cmd::kHide, cmd::kDelete, cmd::kShow, cmd::kCopyToSystem});
}
// One integer carries both the kind and the number of an element: kPathElementBase + 12 is path
// element 12, and the base is subtracted before a record is read. Both limits are exclusive.
bool path_element(int n) { return n > kPathElementBase && n < 2 * kPathElementBase; }
// Negative numbers pass as well; they name curves kept in the second curve selection. Numbers from
// twice the base upwards also pass, so selection sorts out the stored points before it asks this.
bool curve_number(int n) { return n <= kPathElementBase || n >= 2 * kPathElementBase; }

// "text number" with the number in its plain form, to the message list.
// texts: 393-433
void message(int text, long long n, const rt::Bytes& after = {}) {
  frame::state().message_text = frame::text(text) + frame::formato(double(n), "") + after;
  frame::ges_masinfo(1);
}

// Colour 11 marks the two curves of an association while asociar_visible() holds; other curves get
// 10. The caller passes a positive number, since the comparison keeps the sign.
int curve_command_colour(int c) {
  const correction::State& cs = correction::state();
  if (correction::asociar_visible() && (c == cs.origin_curve || c == cs.destination_curve)) return 11;
  return 10;
}
// The plain colour of a curve: 4 for the current curve where asked.
int plain_colour(int c, bool current_red = true) {
  // The sign is dropped on both sides, so curve -7 is drawn in colour 4 when the current curve is
  // 7.
  if (current_red && std::abs(c) == std::abs(frame::state().int_settings[frame::kCurrentCurve])) return 4;
  return curve_command_colour(std::abs(c));
}

// The blanking record's marks: curve, path element, guide vector.
void set_mark(int record, int16_t BlankingRecord::*mark, int value) {
  // One record holds three marks for three unrelated elements: record 5 serves curve 5, path
  // element 5 and guide 5. It is therefore read, changed in one field and written back whole, so
  // that the other two marks survive. The blanking channel must already be open.
  rt::FileTable& f = rt::files();
  BlankingRecord r = blanking_layout.decode(f.get(kDispatchBlankingFile, record));
  r.*mark = int16_t(value);
  f.put(kDispatchBlankingFile, record, blanking_layout.encode(r));
}

// Selection files hold one 32-bit number per element: 0 means not selected, any other value is the
// place in the order of selection. That order is what lets undo find the latest element.
int32_t get_record(int file, int record) { return selection_layout.decode(rt::files().get(file, record)).order; }
void put_record(int file, int record, int32_t value) { rt::files().put(file, record, selection_layout.encode({value})); }

// Reads the point from the stored points channel, which open_selection_files must have opened
// before. The cross reaches 6 surface units to each side of the projected position.
void stored_point_cross(int p, int colour) {
  geometry::PointParamRecord r;
  rt::FileTable& f = rt::files();
  r = geometry::point_param_layout.decode(f.get(kDispatchStoredPointsFile, p));
  const SurfacePoint s = project(r.point_x, r.point_y, r.point_z);
  Canvas& c = *picture().canvas;
  c.line(s.x - 6, s.y, s.x + 6, s.y, colour);
  c.line(s.x, s.y - 6, s.x, s.y + 6, colour);
}
// A point number beyond the state table counts as kind 0 and gets colour 10, so a table shorter
// than the file does no harm here.
int stored_point_plain_colour(int p) {
  const auto& t = geometry::model().point_state_table;
  const int kind = size_t(p) < t.size() ? t[size_t(p)][1] : 0;
  return kind == 1 ? 11 : kind == 2 ? 9 : 10;
}

// The candidate list is rewritten only when what it is made of changed: the
// command, the counts and the two files it reads.
using CandidateKey = std::tuple<int, int, int, int, long long, long long>;
// Empty until a first list has been written and again after forget_candidate_list. An empty value
// equals no key, so the next candidate_list call then writes the file.
std::optional<CandidateKey>& kept_candidates() {
  static std::optional<CandidateKey> k;
  return k;
}

// Lives for a single call. The references tie it to the caller's variables, so results reach the
// caller as soon as they are written, and the methods rely on the files that run has opened before
// calling them.
class Dispatch {
 public:
  Dispatch(int& kind, double x, double y, double& px, double& py, double& pz, int& found)
      : kind_(kind), x_(x), y_(y), px_(px), py_(py), pz_(pz), found_(found) {}
  void run();

 private:
  void classify();
  void candidate_list();
  void single_curve();
  void chain(int n, int previous);
  void undo();
  void selection();
  void search();
  void toggle_curve(int n);
  void toggle_path(int e);
  void toggle_point(int p);
  void toggle_correction(int k);
  void toggle_guide(int v);
  // The toggle on one record: true when it changed.
  bool toggle(int file, int record, const std::function<void()>& take_out, const std::function<void()>& add);
  void redraw_selected();
  void point_pick();
  // The pick list popo.pop: one element written, every element read.
  void write_pick_list(int element);
  std::vector<int> read_pick_list();
  void open_selection_files();
  void close_files();
  int command() const { return commands::state().current_command; }

  // Each step run through this trap can fail on its own: the call then yields false, or the given
  // fallback with value(), and the following steps still run.
  rt::Trap t_{"gestiona "};
  // Refers to the caller's variable, so the value set by classify is still there after the call;
  // coger_punto passes the field in the pick state.
  int& kind_;
  double x_, y_;
  double &px_, &py_, &pz_;
  int& found_;
  // Counts the elements whose selection really changed in this call, for the single summary
  // message after a window.
  int toggled_ = 0;
};

// The order matters: classify fills the classes tested further down, and the curve and path files
// must be open before candidate_list reads them. Undo comes before any new search, because the
// search continues from the element taken back.
void Dispatch::run() {
  frame::State& s = frame::state();
  PickState& m = pick();
  rt::FileTable& f = rt::files();
  t_([&] { f.close(kDispatchBlankingFile); });
  t_([&] { f.open_random(kDispatchBlankingFile, kBlankingPath, 6); });
  m.last_pick_position = {x_, y_};
  // With both buttons pressed the element to take back is placed where undo reads it. In the other
  // case the field starts at 0, so a search that finds nothing leaves no element from an earlier
  // click.
  s.int_settings[frame::kPickedElement] = m.two_button_press == 1 ? m.undo_element : 0;
  s.int_settings[frame::kRunStartValue] = 0;
  m.selection_redraw = 0;
  const int cmd = command();
  if (cmd == cmd::kAffectedSegments) {
    // The affected segments follow the pointer; the position does nothing else.
    t_([&] { machining::ver_afectados(x_, y_); });
    return;
  }
  geometry::Model& g = geometry::model();
  if (cmd == cmd::kCopyToSystem && commands::state().ucs_copy_stage == 1) {
    // Both flags are taken before busca_ucs, because the outcome shows as a change of sign in the
    // same fields. Say ucs_source is 1 and ucs_target 0: this click looks for the source. If
    // ucs_source comes back negative, the button colours swap and ucs_target becomes 1, so the
    // next click looks for the target.
    const bool source = g.ucs_source == 1 && g.ucs_target != 1;
    const bool target = g.ucs_target == 1;
    t_([&] { busca_ucs(x_, y_); });
    auto colour = [&](int b, int c) {
      if (forms::vorlan_loaded())
        forms::Vorlan().uno.at(b)->setStyleSheet(
            QStringLiteral("background-color: %1").arg(platform::palette_colour(c).name()));
    };
    if (source && g.ucs_source < 0) {
      t_([&] { colour(13, 7), colour(14, 14); });
      if (g.ucs_target == 0) g.ucs_target = 1;
    } else if (target && g.ucs_target < 0) {
      t_([&] { colour(13, 14), colour(14, 7); });
      if (g.ucs_source == 0) g.ucs_source = 1;
    }
    return;
  }
  classify();
  t_([&] { f.close(kDispatchCurveParametersFile); });
  t_([&] { f.open_random(kDispatchCurveParametersFile, geometry::kCurveParametersPath, geometry::kCurveParameterSlot); });
  t_([&] { f.close(kDispatchPathIndexFile); });
  t_([&] { f.open_random(kDispatchPathIndexFile, machining::kToolPathIndexFile, machining::kToolPathSlot); });
  // The file pages take back the previous window selection: its list is
  // not rewritten first.
  if (m.two_button_press != 1 && commands::state().restore_selection_list != 1) candidate_list();
  // After a window selection the undo is the whole action and the call ends here. After a single
  // pick it goes on, and the search below offers the next candidate in place of the one taken
  // back.
  if (m.two_button_press == 1) {
    undo();
    if (m.last_selection_kind == 2 && m.selection_class >= 1) {
      close_files();
      return;
    }
  }
  if (m.curve_pick_command == 1) {
    single_curve();
  } else if (m.selection_class >= 1) {
    selection();
    close_files();
    return;
  }
  point_pick();
  close_files();
}

// Translates the command into four separate answers: whether one curve is picked, the kind of
// point pick, the search class and the selection class. Each is reset on every call, so nothing
// remains from the previous command. run tests the curve pick before the selection class, so a
// command belonging to both would be treated as a curve pick.
void Dispatch::classify() {
  frame::State& s = frame::state();
  PickState& m = pick();
  const int c = command();
  m.curve_pick_command = is_code(c, {cmd::kMinimisedCurve, cmd::kCurveChoiceStep, cmd::kExplodeCurve, cmd::kChain,
                                     cmd::kAssociationOriginCurve, cmd::kAssociationDestinationCurve, cmd::kZeroLine,
                                     cmd::kSplitPickCurve, cmd::kSmoothingPickCurve})
                             ? 1
                             : 0;
  kind_ = 0;
  if (is_code(c, {cmd::kPoints, cmd::kPointsOnCurve, cmd::kSurfacePointsByHand, cmd::kSplitPickPoint,
                  cmd::kSmoothingFirstLimit, cmd::kSmoothingSecondLimit, cmd::kStartTangent, cmd::kEndTangent,
                  cmd::kSystemBy3Points, cmd::kSplitCurve, cmd::kRangeStart, cmd::kAddPoint}))
    kind_ = 1;
  if (c == cmd::kRangeEnd) kind_ = 2;
  if (c == cmd::kWholeCurve) kind_ = 3;
  // Used by point_pick at the end of the run. Classes 2 and 5 share its first ptoinicio call,
  // while 3 and 4 have their own; 0 leaves the command as it is.
  int cls = 0;
  if (is_code(c, {cmd::kCheckPoint, cmd::kMenuCheck})) cls = 2;
  if (c == cmd::kCheckSegments) cls = 3;
  if (c == cmd::kCheckElements) cls = 4;
  if (c == cmd::kSegmentStep) cls = 5;
  s.int_settings[frame::kPickSearchClass] = cls;
  // run and undo only ask whether this is at least 1; what is accepted within a class is decided
  // per command in selection.
  int sel = 0;
  if (is_code(c, {cmd::kStoredPointsOntoCurve, cmd::kSelectionAsVdaFs, cmd::kSelectionAsIges,
                  cmd::kSelectionAsMetrologProgram, cmd::kResultsOutput, cmd::kResultsOutputFiles,
                  cmd::kDeleteCorrectionPoints, cmd::kHide, cmd::kDelete, cmd::kCopyToSystem}))
    sel = 1;
  if (is_code(c, {cmd::kHidePaths, cmd::kGuides, cmd::kProgram6, cmd::kProgram7, cmd::kProgram8, cmd::kProgram9,
                  cmd::kCheck, cmd::kCheckRetract, cmd::kCheckTrajectory, cmd::kPathCurve, cmd::kReverseElement,
                  cmd::kProgram11, cmd::kProgram2, cmd::kProgram3, cmd::kProgram4, cmd::kProgram5, cmd::kProgram10}))
    sel = 2;
  if (c == cmd::kShow) sel = 3;
  if (c == cmd::kShowPaths) sel = 4;
  if (c == cmd::kGuidesB) sel = 5;
  m.selection_class = sel;
}

// Writes the numbers of the elements the command may pick, one per line. Curve commands get
// registered curves and the others get tool path elements, both as plain record numbers without
// the path base.
void Dispatch::candidate_list() {
  const frame::State& s = frame::state();
  const int cmd = command();
  const bool curves = is_code(cmd, {cmd::kMinimisedCurve, cmd::kCurveChoiceStep, cmd::kExplodeCurve, cmd::kChain,
                                    cmd::kHide, cmd::kDelete, cmd::kShow, cmd::kCurveThroughPoles,
                                    cmd::kLinesThroughPoints, cmd::kCurveThroughPoints, cmd::kSelectionAsVdaFs,
                                    cmd::kAssociationOriginCurve, cmd::kAssociationDestinationCurve,
                                    cmd::kDeleteCorrectionPoints, cmd::kResultsOutput, cmd::kResultsOutputFiles,
                                    cmd::kZeroLine, cmd::kSplitPickCurve, cmd::kSmoothingPickCurve,
                                    cmd::kSelectionAsIges, cmd::kCopyToSystem, cmd::kSelectionAsMetrologProgram});
  // A hover calls this on every move: an unchanged list is not written again.
  const CandidateKey key{cmd,
                         s.int_settings[frame::kRegisteredCurveCount],
                         s.int_settings[frame::kToolPathElementCount],
                         s.app_mode,
                         file_stamp(geometry::kCurveParametersPath),
                         file_stamp(machining::kToolPathIndexFile)};
  // Both conditions are needed: the key can be unchanged while the file itself has been removed,
  // and then it must be written again.
  if (kept_candidates() == key && rt::file_exists(kCandidateListPath)) return;
  rt::FileTable& f = rt::files();
  t_([&] { f.close(kCandidateFile); });
  t_([&] { f.open_output(kCandidateFile, kCandidateListPath); });
  rt::Bytes out;
  if (!curves) {
    for (int i = 1; i <= s.int_settings[frame::kToolPathElementCount]; ++i) {
      machining::ToolPathIndexRecord r;
      if (!t_([&] { r = read_tool_path_index(kDispatchPathIndexFile, i); })) continue;
      // Elements whose flag is 0 are left out for the commands that need them visible, and the
      // next test leaves out those with flag 1 for kShowPaths, which would have nothing to do on
      // them.
      if (r.element_flag == 0 && is_code(cmd, {cmd::kHidePaths, cmd::kCheckTrajectory, cmd::kCheckRetract,
                                               cmd::kPathCurve, cmd::kReverseElement, cmd::kProgram6, cmd::kProgram7,
                                               cmd::kProgram8, cmd::kProgram9, cmd::kProgram11}))
        continue;
      if (r.element_flag == 1 && cmd == cmd::kShowPaths) continue;
      out += std::to_string(i) + "\r\n";
    }
  } else if (!is_code(s.app_mode, {17, 18, 20})) {
    for (int i = 1; i <= s.int_settings[frame::kRegisteredCurveCount]; ++i) {
      geometry::CurveParameterRecord r;
      if (!t_([&] { r = geometry::decode_curve_parameters(f.get(kDispatchCurveParametersFile, i)); })) continue;
      if (cmd == cmd::kChain && r.tail.chain_mark == 1) continue;
      // The current curve cannot be hidden, deleted or shown by picking it, so it never becomes a
      // candidate for these commands.
      if (i == s.int_settings[frame::kCurrentCurve] && is_code(cmd, {cmd::kHide, cmd::kDelete, cmd::kShow})) continue;
      // Curves with usable 0 pass only for the commands named here. kShow is among them because it
      // works on just those curves, and the next test drops the ones with usable 1.
      if (!is_code(cmd, {cmd::kExplodeCurve, cmd::kCurveThroughPoles, cmd::kLinesThroughPoints,
                         cmd::kCurveThroughPoints, cmd::kDeleteCorrectionPoints, cmd::kShow}) &&
          r.tail.usable == 0)
        continue;
      if (cmd == cmd::kShow && r.tail.usable == 1) continue;
      out += std::to_string(i) + "\r\n";
    }
  }
  t_([&] { f.print_part(kCandidateFile, out); });
  t_([&] { f.close(kCandidateFile); });
  // Stored last, after the write steps. The two file stamps in it were taken before the records
  // were read, so a change to either file during the loop makes the next call rebuild the list.
  kept_candidates() = key;
}

// Picks a curve, restores the colours of the one picked before and then does what the command
// needs. Most commands only borrow kCurrentCurve and put the previous value back; kMinimisedCurve
// and kCurveChoiceStep leave the new curve as the current one. The search class is set to 0, so
// point_pick afterwards does not touch the command.
void Dispatch::single_curve() {
  frame::State& s = frame::state();
  commands::State& m = commands::state();
  geometry::Model& g = geometry::model();
  geometry::neighbours().select_window_active = 0;
  s.int_settings[frame::kPickSearchClass] = 0;
  const int previous = s.int_settings[frame::kCurrentCurve];
  const int cmd = command();
  bool search = true;
  if (cmd == cmd::kChain) {
    m.selection_mode = 0;
    // A chain searches for a curve only while its state is 1. In other states the element already
    // in kPickedElement goes into the pick list.
    search = g.chain_state == 1;
  }
  if (search) this->search();
  rt::FileTable& f = rt::files();
  // Without a window the pick is a single number and is written here. With a window active the
  // list on disk is read as it is, since writing would replace it by one element.
  if (geometry::neighbours().select_window_active != 1) write_pick_list(s.int_settings[frame::kPickedElement]);
  const std::vector<int> list = read_pick_list();
  for (int n : list) {
    // 0 stands for nothing picked; skipping it keeps the current curve unchanged after a click on
    // empty space.
    if (n == 0) continue;
    s.int_settings[frame::kCurrentCurve] = n;
    if (cmd != cmd::kMinimisedCurve) {
      if (cmd == cmd::kCurveChoiceStep) {
        if (m.picked_curve != 0) t_([&] { dibunacurv(m.picked_curve, 10); });
      } else if (m.picked_curve != 0 && std::abs(m.picked_curve) == std::abs(previous)) {
        t_([&] { dibunacurv(m.picked_curve, 4); });
      } else if (m.picked_curve != 0 && cmd != cmd::kChain) {
        t_([&] { dibunacurv(m.picked_curve, plain_colour(m.picked_curve, false)); });
      }
      if (cmd != cmd::kChain) {
        t_([&] { g.curve_table.at(5, std::abs(n)) = 1; });
        if (m.picked_curve != 0) t_([&] { g.curve_table.at(5, std::abs(m.picked_curve)) = 0; });
      }
    }
    switch (cmd) {
      case cmd::kMinimisedCurve:
        message(401, std::abs(n));
        // Picking the current curve again gives just the message. A real change repaints both
        // curves and resets the pick value, then loads the end option and the closed flag of the
        // new curve if its state entry 1 is set.
        if (std::abs(previous) != std::abs(n)) {
          if (previous != 0) t_([&] { dibunacurv(previous, plain_colour(previous, false)); });
          t_([&] { dibunacurv(n, 4); });
          s.int_settings[frame::kCurvePickValue] = 0;
          t_([&] {
            if (g.curve_state_table.at(1, std::abs(n)) == 1) {
              const auto r = geometry::decode_curve_parameters(f.get(kDispatchCurveParametersFile, std::abs(n)));
              s.int_settings[frame::kContourEndOption] = r.tail.end_option;
              s.int_settings[frame::kCurrentCurveClosed] = g.curve_state_table.at(7, std::abs(n));
            }
          });
        }
        break;
      case cmd::kCurveChoiceStep:
        message(400, std::abs(n));
        if (previous != 0) t_([&] { dibunacurv(previous, 10); });
        t_([&] { dibunacurv(n, 7); });
        break;
      case cmd::kExplodeCurve:
        // The common step above sets the mark of the new curve and then clears that of the curve
        // picked before. When both are the same curve the mark would end at 0, so it is set again
        // here.
        t_([&] { g.curve_table.at(5, std::abs(n)) = 1; });
        message(403, std::abs(n));
        if (m.picked_curve == previous && previous != 0)
          t_([&] { dibunacurv(previous, 4); });
        else if (m.picked_curve > 0)
          t_([&] { dibunacurv(m.picked_curve, plain_colour(m.picked_curve, false)); });
        m.picked_curve = n;
        s.int_settings[frame::kCurrentCurve] = previous;
        t_([&] { dibunacurv(n, 15); });
        break;
      // Leaves the loop after the first curve: a chain takes one curve per click, and chain closes
      // the curve parameters file before it returns.
      case cmd::kChain: chain(n, previous); return;
      case cmd::kAssociationOriginCurve:
      case cmd::kAssociationDestinationCurve: {
        message(cmd == cmd::kAssociationOriginCurve ? 404 : 405, std::abs(n));
        const correction::State& cs = correction::state();
        const int other = cmd == cmd::kAssociationOriginCurve ? cs.origin_curve : cs.destination_curve;
        // The curve that held this role until now gets table entry 3 set back to 10, the colour
        // curve_command_colour gives to curves outside the association.
        if (other != 0) t_([&] { g.curve_table.at(3, std::abs(other)) = 10; });
        m.picked_curve = n;
        s.int_settings[frame::kCurrentCurve] = previous;
        t_([&] { dibunacurv(n, 15); });
        break;
      }
      case cmd::kZeroLine:
        message(406, std::abs(n));
        m.picked_curve = n;
        s.int_settings[frame::kCurrentCurve] = previous;
        t_([&] { dibunacurv(n, 15); });
        break;
      case cmd::kSplitPickCurve:
      case cmd::kSmoothingPickCurve:
        m.edited_curve = n;
        t_([&] { g.curve_state_table.at(4, std::abs(n)) = 1; });
        message(407, std::abs(n));
        m.picked_curve = n;
        s.int_settings[frame::kCurrentCurve] = previous;
        t_([&] { dibunacurv(n, 15); });
        break;
      default: break;
    }
  }
}

// Adds the picked curve to the chain. Record 1 of the chain file is the head, whose order_number
// counts the entries, and entries start at record 2. An empty chain takes the curve at once; a
// later curve is left in chain_candidate for buscacurvas to work on. The exits put back the
// current curve that single_curve replaced.
void Dispatch::chain(int n, int previous) {
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  commands::State& m = commands::state();
  rt::FileTable& f = rt::files();
  if (g.chain_state == 2) {
    s.int_settings[frame::kCurrentCurve] = previous;
    t_([&] { f.close(kDispatchBlankingFile); });
    return;
  }
  g.chain_state = 1;
  m.picked_curve = n;
  t_([&] { f.close(kChainFile); });
  t_([&] { geometry::open_chain(kChainFile); });
  geometry::ChainRecord head;
  t_([&] { head = geometry::chain_layout.decode(f.get(kChainFile, 1)); });
  g.chain_candidate = 0;
  // Entry k sits in record k + 1, so a chain of 3 entries occupies records 2 to 4. A curve already
  // present with an order other than 0 is not taken twice.
  for (int r = 2; r <= head.order_number + 1; ++r) {
    geometry::ChainRecord e;
    if (!t_([&] { e = geometry::chain_layout.decode(f.get(kChainFile, r)); })) continue;
    if (e.curve_number == n && e.order_number != 0) {
      s.int_settings[frame::kCurrentCurve] = previous;
      t_([&] { f.close(kChainFile); });
      return;
    }
  }
  message(402, n);
  if (head.order_number < 1) {
    // A positive curve carries its chain mark in its parameter record, where candidate_list reads
    // it to leave the curve out; a negative one has no such record here and is marked in the state
    // table.
    if (n > 0) {
      t_([&] {
        auto r = geometry::decode_curve_parameters(f.get(kDispatchCurveParametersFile, n));
        r.tail.chain_mark = 1;
        f.put(kDispatchCurveParametersFile, n, geometry::encode_curve_parameters(r));
      });
    } else {
      t_([&] { g.curve_state_table.at(4, std::abs(n)) = 1; });
    }
    head.order_number += 1;
    head.curve_number += 1;
    t_([&] { f.put(kChainFile, 1, geometry::chain_layout.encode(head)); });
    g.chain_curve_count += 1;
    geometry::ChainRecord e{int16_t(g.chain_curve_count), n, 1};
    // The head was raised just before, so the first curve gives order_number 1 and goes into
    // record 2.
    t_([&] { f.put(kChainFile, head.order_number + 1, geometry::chain_layout.encode(e)); });
    t_([&] { dibunacurv(n, 15); });
  } else {
    g.chain_candidate = n;
    // The file is closed before buscacurvas runs, with the candidate already set, so the search
    // does not start with this channel still open.
    t_([&] { f.close(kChainFile); });
    t_([&] { geometry::buscacurvas(); });
  }
  s.int_settings[frame::kPickedElement] = n;
  t_([&] { f.close(kChainFile); });
  t_([&] { f.close(kDispatchCurveParametersFile); });
  s.int_settings[frame::kCurrentCurve] = previous;
  t_([&] { dibuintermed(); });
}

void Dispatch::write_pick_list(int element) {
  rt::FileTable& f = rt::files();
  t_([&] { f.close(kPickListFile); });
  t_([&] { f.open_output(kPickListFile, kPickListPath); });
  t_([&] { f.print(kPickListFile, std::to_string(element)); });
  t_([&] { f.close(kPickListFile); });
}

// A failing end-of-file test counts as the end, and a failing read leaves the loop, so a missing
// or damaged list gives a short or empty result and not an endless loop.
std::vector<int> Dispatch::read_pick_list() {
  rt::FileTable& f = rt::files();
  std::vector<int> list;
  t_([&] { f.close(kPickListFile); });
  t_([&] { f.open_input(kPickListFile, kPickListPath); });
  while (!t_.value([&] { return f.eof(kPickListFile); }, true)) {
    rt::Bytes line;
    if (!t_([&] { line = f.line_input(kPickListFile); })) break;
    list.push_back(int(rt::read_number(line)));
  }
  t_([&] { f.close(kPickListFile); });
  return list;
}

// Must run before any toggle or stored_point_cross. The length 4 matches the single 32-bit order
// number of a selection record. The correction selection is opened separately by the callers, for
// its one command.
void Dispatch::open_selection_files() {
  rt::FileTable& f = rt::files();
  const std::pair<int, frame::TempFile> files[] = {{kSelPoints, kSelectedPointsPath},   {kSelCurves, kSelectedCurvesPath},
                                               {kSelCurvesB, kSelectedCurvesBPath}, {kSelPaths, kSelectedPathsPath},
                                               {kSelGuides, kSelectedGuidesPath}};
  for (const auto& file : files) {
    const int n = file.first;
    const frame::TempFile& path = file.second;
    t_([&] { f.close(n); });
    t_([&] { f.open_random(n, path, 4); });
  }
  t_([&] { f.close(kDispatchStoredPointsFile); });
  t_([&] { f.open_random(kDispatchStoredPointsFile, geometry::kStoredPointsPath, geometry::kPointParamRecord); });
  t_([&] { f.close(kGuidesFile); });
  t_([&] { f.open_random(kGuidesFile, commands::kAutoVectorsPath, commands::kAutoVectorSlot); });
}

void Dispatch::close_files() {
  rt::FileTable& f = rt::files();
  for (int n : {kSelPoints, kSelCurves, kSelCurvesB, kSelPaths, kSelGuides, kSelCorrection, kDispatchStoredPointsFile,
                kGuidesFile, kDispatchCurveParametersFile, kDispatchPathIndexFile, kDispatchBlankingFile, kPickListFile})
    t_([&] { f.close(n); });
}

// Common rule for all kinds of element. Mode -1 takes out what is selected, mode 1 adds what is
// not, and other combinations leave the selection unchanged. An added element gets the next
// counter value: with the counter at 7 it is stored as 8. The counter is shared by all kinds, so
// orders from different files can be compared. An unreadable record changes nothing, not even
// colours.
bool Dispatch::toggle(int file, int record, const std::function<void()>& take_out,
                      const std::function<void()>& add) {
  PickState& m = pick();
  int32_t r = 0;
  if (!t_([&] { r = get_record(file, record); })) return false;
  if (commands::state().selection_mode == -1 && r != 0) {
    take_out();
    t_([&] { put_record(file, record, 0); });
    // Asks selection to draw the remaining elements again once the whole list has been handled,
    // and not after each removal.
    m.selection_redraw = 1;
    ++toggled_;
    return true;
  }
  if (commands::state().selection_mode == 1 && r == 0) {
    add();
    ++commands::state().selection_order_counter;
    t_([&] { put_record(file, record, commands::state().selection_order_counter); });
    ++toggled_;
    return true;
  }
  if (commands::state().selection_mode == 1) return false;
  t_([&] { put_record(file, record, r); });
  return false;
}

// A window can toggle many elements at once; while it is active the toggles give no message of
// their own and selection reports the total.
bool quiet() { return geometry::neighbours().select_window_active == 1; }

// The sign chooses both the file and the place of the mark: a negative curve is marked in the
// curve table, a positive one in its blanking record. Both use the absolute number as index.
void Dispatch::toggle_curve(int n) {
  geometry::Model& g = geometry::model();
  const int c = std::abs(n);
  toggle(
      n < 0 ? kSelCurvesB : kSelCurves, c,
      [&] {
        if (n < 0)
          t_([&] { g.curve_table.at(5, c) = 0; });
        else
          t_([&] { set_mark(n, &BlankingRecord::curve, 0); });
        t_([&] { dibunacurv(n, plain_colour(n)); });
        if (!quiet()) message(417, n, frame::text(418));
      },
      [&] {
        if (n < 0)
          t_([&] { g.curve_table.at(5, c) = 1; });
        else
          t_([&] { set_mark(n, &BlankingRecord::curve, 1); });
        if (!quiet()) message(419, n, frame::text(420));
        t_([&] { dibunacurv(n, 7); });
      });
}

// Takes the element number without the path base. The index record is read first for the read-out
// of the add message; if that read fails, the message shows the default values of the record.
void Dispatch::toggle_path(int e) {
  machining::ToolPathIndexRecord r;
  t_([&] { r = read_tool_path_index(kDispatchPathIndexFile, e); });
  toggle(
      kSelPaths, e,
      [&] {
        t_([&] { set_mark(e, &BlankingRecord::path_element, 0); });
        t_([&] { dibunmeca(e, 5); });
        if (!quiet()) message(421, e);
      },
      [&] {
        t_([&] { set_mark(e, &BlankingRecord::path_element, 1); });
        if (!quiet()) {
          message(422, e,
                  frame::text(423) + frame::formato(r.contour_curve, "") + frame::text(424) + frame::formato_single(r.tool_radius, "") + frame::text(425) +
                      frame::formato_single(r.allowance_a, "") + " EP:" + frame::formato_single(r.allowance_b, ""));
        }
        t_([&] { dibunmeca(e, 7); });
      });
}

// The mark is field 2 of the point's state row. The checked access makes a number outside the
// table fail inside its trap, so the cross and the message are still attempted.
void Dispatch::toggle_point(int p) {
  geometry::Model& g = geometry::model();
  toggle(
      kSelPoints, p,
      [&] {
        t_([&] { g.point_state_table.at(size_t(p))[2] = 0; });
        t_([&] { stored_point_cross(p, stored_point_plain_colour(p)); });
        if (!quiet()) message(413, p, frame::text(414));
      },
      [&] {
        t_([&] { g.point_state_table.at(size_t(p))[2] = 1; });
        if (!quiet()) message(415, p, frame::text(416));
        t_([&] { stored_point_cross(p, 7); });
      });
}

void Dispatch::toggle_guide(int v) {
  // Reads the guides file, so it can fail; it is called inside the same trap as the message, and a
  // failed read costs the message but not the mark or the drawing.
  auto name = [&] { return commands::auto_vector_layout.decode(rt::files().get(kGuidesFile, v)).name.str(); };
  toggle(
      kSelGuides, v,
      [&] {
        t_([&] { set_mark(v, &BlankingRecord::guide, 0); });
        t_([&] { dibunpto(v, 5); });
        if (!quiet()) t_([&] { message(426, v, "   " + name()); });
      },
      [&] {
        t_([&] { set_mark(v, &BlankingRecord::guide, 1); });
        if (!quiet()) t_([&] { message(427, v, "   " + name()); });
        t_([&] { dibunpto(v, 7); });
      });
}

void Dispatch::toggle_correction(int k) {
  auto circle = [&](int colour) {
    rt::FileTable& f = rt::files();
    const frame::TempFile& points = correction::kEnteredPointsFile;
    // The points file is opened for this one read and closed before drawing, so it does not stay
    // open between toggles and needs no place in close_files.
    f.close(points.channel);
    f.open_random(points.channel, points, correction::kMeasuredPointSlot);
    const auto r = correction::measured_point_layout.decode(f.get(points.channel, k));
    f.close(points.channel);
    const SurfacePoint s = project(r.nominal_x, r.nominal_y, r.nominal_z);
    picture().canvas->circle(s.x, s.y, 3, colour);
  };
  auto mark = [&](int value) { correction::set_point_highlight(k, value); };
  toggle(
      kSelCorrection, k,
      [&] {
        mark(0);
        t_([&] { circle(4); });
        if (!quiet()) message(409, k, frame::text(410));
      },
      [&] {
        mark(1);
        if (!quiet()) message(411, k, frame::text(412));
        t_([&] { circle(7); });
      });
}

// The element search of the selection: the two-button undo asks it for the
// candidate after the one taken back, and the kind of gesture is kept for
// the undo that may follow.
void Dispatch::search() {
  PickState& m = pick();
  // While both buttons take back undo_element, the selection passes over
  // the candidates up to it and clears the two.
  const bool next = m.two_button_press == 1 && m.undo_element != 0;
  const int undone = m.undo_element;
  if (!next) m.two_button_press = 0, m.undo_element = 0;
  // Set before selectcur runs, so it describes the gesture that led to this search: 2 for a
  // window, 1 for a single click. run and undo read it on the next two-button press.
  m.last_selection_kind = geometry::neighbours().select_window_active == 1 ? 2 : 1;
  t_([&] { commands::selectcur(x_, y_); });
  if (next) {
    // No candidate after the one taken back: nothing is taken again.
    frame::State& fs = frame::state();
    if (fs.int_settings[frame::kPickedElement] == undone) fs.int_settings[frame::kPickedElement] = 0;
    m.two_button_press = 0, m.undo_element = 0;
  }
}

// Builds the list of elements, from an earlier selection or a new search, and passes each one
// through the tests of the command before toggling it. The tests come first because a toggle
// changes marks, colours and records together.
void Dispatch::selection() {
  frame::State& s = frame::state();
  PickState& m = pick();
  rt::FileTable& f = rt::files();
  const int cmd = command();
  s.int_settings[frame::kPickSearchClass] = 0;
  toggled_ = 0;
  commands::State& c = commands::state();
  // The candidate list becomes the pick list, so every element in it is handled as if it had been
  // picked. The request is cleared at once and works for one call.
  if (c.restore_selection_list == 1) {
    if (rt::file_exists(kCandidateListPath)) t_([&] { rt::file_copy(kCandidateListPath, kPickListPath); });
    c.restore_selection_list = 0;
  } else {
    search();
    if (geometry::neighbours().select_window_active != 1) write_pick_list(s.int_settings[frame::kPickedElement]);
  }
  const std::vector<int> list = read_pick_list();
  open_selection_files();
  if (cmd == cmd::kDeleteCorrectionPoints) {
    t_([&] { f.close(kSelCorrection); });
    t_([&] { f.open_random(kSelCorrection, kSelectedCorrectionPath, 4); });
  }
  const int points = correction::state().correction_point_count;
  for (int n : list) {
    s.int_settings[frame::kPickedElement] = n;
    if (n == 0) continue;
    if (cmd == cmd::kDeleteCorrectionPoints) {
      // The first and the last correction point cannot be selected: with 8 points, 2 to 7 can be
      // toggled. undo uses the same limits.
      if (n > 0 && n != 1 && n != points) toggle_correction(n);
      continue;
    }
    if (n > kStoredPointBase) {
      toggle_point(n - kStoredPointBase);
      continue;
    }
    const bool output = curve_output_command(cmd);
    if (output && curve_number(n)) {
      // Stays 0 when the lookup fails, so an unreadable curve is refused by every command in the
      // list below. kShow works the other way round and refuses a curve with 1.
      int eligible = 0;
      t_([&] { geometry::model().curve_table.at(5, std::abs(n)) = 1; });
      if (n < 0)
        t_([&] { eligible = geometry::model().curve_table.at(4, std::abs(n)); });
      else
        t_([&] { eligible = geometry::decode_curve_parameters(f.get(kDispatchCurveParametersFile, n)).tail.usable; });
      if (eligible == 0 &&
          is_code(cmd, {cmd::kSelectionAsVdaFs, cmd::kAssociationOriginCurve, cmd::kAssociationDestinationCurve,
                        cmd::kResultsOutput, cmd::kResultsOutputFiles, cmd::kSelectionAsIges,
                        cmd::kSelectionAsMetrologProgram, cmd::kHide, cmd::kDelete, cmd::kCopyToSystem}))
        continue;
      if (eligible == 1 && cmd == cmd::kShow) continue;
    }
    if (path_element(n)) {
      machining::ToolPathIndexRecord r;
      t_([&] { r = read_tool_path_index(kDispatchPathIndexFile, n - kPathElementBase); });
      if (r.element_flag == 0 && cmd == cmd::kHidePaths) continue;
      if (r.element_flag == 1 && cmd == cmd::kShowPaths) continue;
      // These commands accept only elements whose output_order is still 0.
      if (is_code(cmd, {cmd::kProgram2, cmd::kProgram3, cmd::kProgram4, cmd::kProgram5, cmd::kProgram6, cmd::kProgram7,
                        cmd::kProgram8, cmd::kProgram9, cmd::kProgram10, cmd::kProgram11}) &&
          r.output_order != 0)
        continue;
    }
    if (is_code(cmd, {cmd::kGuides, cmd::kGuidesB})) {
      int16_t kind = 0;
      t_([&] { kind = commands::auto_vector_layout.decode(f.get(kGuidesFile, n)).kind_flag; });
      // kGuides passes over vectors of kind 0 and kGuidesB those of kind 1. If the read fails,
      // kind stays 0 and the vector is refused by the first command but not by the second.
      if (kind == 0 && cmd == cmd::kGuides) continue;
      if (kind == 1 && cmd == cmd::kGuidesB) continue;
    }
    if (!path_element(n) && output) toggle_curve(n);
    if (path_element(n)) toggle_path(n - kPathElementBase);
    if (is_code(cmd, {cmd::kGuides, cmd::kGuidesB})) toggle_guide(n);
    if (is_code(cmd, {cmd::kCheckTrajectory, cmd::kCheckRetract, cmd::kPathCurve, cmd::kReverseElement}) &&
        path_element(n)) {
      const int e = n - kPathElementBase;
      // These commands show one element at a time: the one highlighted before returns to colour 5
      // first. The stored number includes the path base, so the base is subtracted before drawing.
      const int highlighted = s.int_settings[frame::kHighlightedPathElement];
      if (highlighted != 0) t_([&] { dibunmeca(highlighted - kPathElementBase, 5); });
      t_([&] { dibunmeca(e, 7); });
      s.int_settings[frame::kHighlightedPathElement] = n;
      machining::ToolPathIndexRecord r;
      t_([&] { r = read_tool_path_index(kDispatchPathIndexFile, e); });
      message(428, n,
              frame::text(429) + frame::formato(r.contour_curve, "") + frame::text(430) + frame::formato_single(r.tool_radius, "") + frame::text(431) +
                  frame::formato_single(r.allowance_a, "") + " EP:" + frame::formato_single(r.allowance_b, ""));
    }
  }
  if (geometry::neighbours().select_window_active == 1) message(432, toggled_, frame::text(433));
  if (m.selection_redraw == 1) redraw_selected();
}

// What stays selected after a removal is drawn again, from both curve
// selections.
void Dispatch::redraw_selected() {
  // Needs the selection files open. A record that cannot be read, such as one beyond the end of a
  // short file, counts as not selected.
  const frame::State& s = frame::state();
  const int cmd = command();
  if (curve_output_command(cmd)) {
    for (int file : {kSelCurves, kSelCurvesB})
      for (int i = 1; i <= s.int_settings[frame::kRegisteredCurveCount]; ++i)
        if (t_.value([&] { return get_record(file, i); }, 0) != 0)
          t_([&] { dibunacurv(file == kSelCurves ? i : -i, 7); });
  }
  if (is_code(cmd, {cmd::kHide, cmd::kDelete, cmd::kShow, cmd::kCopyToSystem}))
    for (int i = 1; i <= s.int_settings[frame::kToolPathElementCount]; ++i)
      if (t_.value([&] { return get_record(kSelPaths, i); }, 0) != 0) t_([&] { dibunmeca(i, 7); });
  if (is_code(cmd, {cmd::kGuides, cmd::kGuidesB}))
    for (int i = 1; i <= s.int_settings[frame::kToolPathElementCount]; ++i)
      if (t_.value([&] { return get_record(kSelGuides, i); }, 0) != 0) t_([&] { dibunpto(i, 7); });
}

// Takes back the element in kPickedElement: its colour returns to plain and its selection record
// to 0. For commands without a selection only the chain step or the repainting is done. After a
// window it also looks for the element that comes next in line.
void Dispatch::undo() {
  frame::State& s = frame::state();
  PickState& m = pick();
  geometry::Model& g = geometry::model();
  const int cmd = command();
  const int n = s.int_settings[frame::kPickedElement];
  commands::state().picked_curve = n;
  if (cmd == cmd::kChain) t_([&] { commands::anulalast(); });
  if (cmd == cmd::kExplodeCurve) {
    message(393, std::abs(s.int_settings[frame::kCurrentCurve]));
    if (n == s.int_settings[frame::kCurrentCurve])
      t_([&] { dibunacurv(n, 4); });
    else if (n > 0)
      t_([&] { dibunacurv(n, plain_colour(n, false)); });
  }
  if (cmd == cmd::kCurveChoiceStep) {
    message(394, std::abs(s.int_settings[frame::kCurrentCurve]));
    t_([&] { dibunacurv(n, 10); });
  }
  // Nothing more to take back. The selection files are opened only past this point, so the returns
  // above leave them untouched.
  if (m.selection_class < 1 || n == 0) return;
  open_selection_files();
  rt::FileTable& f = rt::files();
  if (cmd == cmd::kDeleteCorrectionPoints) {
    t_([&] { f.close(kSelCorrection); });
    t_([&] { f.open_random(kSelCorrection, kSelectedCorrectionPath, 4); });
  }
  m.selection_redraw = 1;
  // 0 has been excluded above, so this covers positive curves and the negative ones of the second
  // selection.
  if (curve_output_command(cmd) && n <= kPathElementBase) {
    message(396, n);
    t_([&] { g.curve_table.at(5, std::abs(n)) = 0; });
    t_([&] { dibunacurv(n, plain_colour(n)); });
    t_([&] { put_record(n < 0 ? kSelCurvesB : kSelCurves, std::abs(n), 0); });
  } else if (curve_output_command(cmd) && n > kStoredPointBase) {
    const int p = n - kStoredPointBase;
    message(395, p);
    t_([&] { g.point_state_table.at(size_t(p))[2] = 0; });
    t_([&] { stored_point_cross(p, stored_point_plain_colour(p)); });
    t_([&] { put_record(kSelPoints, p, 0); });
  } else if (is_code(cmd, {cmd::kHide, cmd::kDelete, cmd::kShow, cmd::kProgram6, cmd::kProgram7, cmd::kProgram8,
                           cmd::kProgram9, cmd::kCheckTrajectory, cmd::kCheckRetract, cmd::kPathCurve,
                           cmd::kReverseElement, cmd::kProgram11}) &&
             n > kPathElementBase && n < kStoredPointBase) {
    const int e = n - kPathElementBase;
    message(397, e);
    t_([&] { dibunmeca(e, 5); });
    t_([&] { put_record(kSelPaths, e, 0); });
  } else if (is_code(cmd, {cmd::kGuides, cmd::kGuidesB})) {
    message(398, n);
    t_([&] { dibunpto(n, 5); });
    t_([&] { put_record(kSelGuides, n, 0); });
  } else if (cmd == cmd::kDeleteCorrectionPoints && n > 0 && n != 1 &&
             n != correction::state().correction_point_count) {
    message(399, n);
    correction::set_point_highlight(n, 0);
    t_([&] { put_record(kSelCorrection, n, 0); });
  }
  redraw_selected();
  if (m.last_selection_kind != 2) return;
  // After a window, the next undo takes back the latest element left.
  int best = 0, element = 0;
  // Keeps the highest order seen, over all files scanned in this call. With orders 3, 0 and 5 in
  // records 1 to 3 the result is record 3; unselected records cannot win, since best starts at 0.
  // The offset turns a record back into an element number: path record 4 gives kPathElementBase +
  // 4.
  auto scan = [&](int file, int count, int offset) {
    for (int i = 1; i <= count; ++i) {
      const int32_t v = t_.value([&] { return get_record(file, i); }, 0);
      if (v > best) best = v, element = offset + i;
    }
  };
  if (curve_output_command(cmd)) scan(kSelCurves, s.int_settings[frame::kRegisteredCurveCount], 0);
  if (is_code(cmd, {cmd::kHide, cmd::kDelete, cmd::kShow, cmd::kCopyToSystem}))
    scan(kSelPaths, s.int_settings[frame::kToolPathElementCount], kPathElementBase);
  if (is_code(cmd, {cmd::kGuides, cmd::kGuidesB, cmd::kCopyToSystem}))
    scan(kSelGuides, s.int_settings[frame::kToolPathElementCount], 0);
  if (cmd == cmd::kDeleteCorrectionPoints) scan(kSelCorrection, correction::state().correction_point_count, 0);
  s.int_settings[frame::kPickedElement] = element;
}

// Turns the position into a world point for the commands that want one, then sets the command
// again from the search class. The caller's coordinates are written by ptoinicio alone, so without
// a pick they keep their values.
void Dispatch::point_pick() {
  frame::State& s = frame::state();
  const int cmd = command();
  const int cls = s.int_settings[frame::kPickSearchClass];
  if (kind_ >= 1 || cls == 2 || cls == 5 ||
      is_code(cmd, {cmd::kCurveThroughPoles, cmd::kLinesThroughPoints, cmd::kCurveThroughPoints})) {
    t_([&] { ptoinicio(x_, y_, px_, py_, pz_, found_); });
    // A new point on a curve makes the earlier pick value and contour point count meaningless, so
    // both are reset. The commands that build curves from points and kAddPoint keep them.
    if (!is_code(cmd, {cmd::kCurveThroughPoles, cmd::kLinesThroughPoints, cmd::kCurveThroughPoints}) && kind_ >= 1 &&
        cmd != cmd::kAddPoint) {
      s.int_settings[frame::kCurvePickValue] = 0;
      s.int_settings[frame::kContourPointsCurrent] = 0;
    }
  }
  commands::State& c = commands::state();
  const PickState& m = pick();
  if (cls == 2) {
    // The later tests win: the menu variant replaces the plain check, and active mouse points
    // replace both with kAddPoint.
    c.current_command = cmd::kCheckPoint;
    if (commands::state().check_from_menu == 1) c.current_command = cmd::kMenuCheck;
    if (m.mouse_points_active == 1) c.current_command = cmd::kAddPoint;
  } else if (cls == 5) {
    c.current_command = cmd::kSegmentStep;
  } else if (cls == 3 || cls == 4) {
    t_([&] { ptoinicio(x_, y_, px_, py_, pz_, found_); });
    c.current_command = cls == 3 ? cmd::kCheckSegments : cmd::kCheckElements;
  }
}

}  // namespace

// For changes the key does not show: the next call writes the list again even if the command,
// counts and file stamps are the same.
void forget_candidate_list() { kept_candidates().reset(); }

// The point comes back through px, py and pz and is meaningful when found is 1. The temporary
// object, with its references to the caller's variables, ends with this statement.
void gestiona(int& point_pick_kind, double x, double y, double& px, double& py, double& pz, int& found) {
  Dispatch(point_pick_kind, x, y, px, py, pz, found).run();
}

// Runs the pick at the stored mouse position and makes sure a found point is counted once. If the
// count was 3 and the pick itself raised it to 4, it is set back to 3 before take_chain_point adds
// the point.
void coger_punto() {
  rt::Trap t("coger_punto ");
  PickState& m = pick();
  double px = 0, py = 0, pz = 0;
  int found = 0;
  geometry::Model& g = geometry::model();
  const int taken_before = g.picked_point_count;
  t([&] { gestiona(m.point_pick_kind, m.mouse_position.x, m.mouse_position.y, px, py, pz, found); });
  // The commands that collect points take the point into their chain once,
  // through the chain's own rules (tangent picks, repeats, the limit), even
  // where the screen-plane pick has already added it; a chain that takes no
  // points now (the option states of the curve creation) keeps none.
  if (!commands::chain_takes_points()) {
    // The minimum undoes an increase but keeps a decrease: if the pick lowered the count from 3 to
    // 2, it stays 2.
    g.picked_point_count = std::min(g.picked_point_count, taken_before);
    return;
  }
  if (found != 1) return;
  g.picked_point_count = std::min(g.picked_point_count, taken_before);
  t([&] { commands::take_chain_point(px, py, pz); });
}

void Picture1_Click() {
  rt::Trap t("Picture1_Click ");
  // The form is asked for only when it is already loaded, so a click does not reach for its
  // controls before then.
  if (forms::vorlan_loaded()) t([&] { forms::Vorlan().lastcommand->hide(); });
}

}  // namespace view
