/*
 * Recreates the selection files with zero records and reads one back as a list indexed by element
 * number. The public clearing functions choose the files and take the record counts from the
 * program's state, and clear_selection_file does the writing. Each file is cleared in its own trap
 * call, and selection_mode is set to 1 after them.
 */
#include "commands/panel_selection.h"


#include "frame/command_codes.h"
#include "frame/state.h"
#include "commands/state.h"
#include "correction/state.h"
#include "geometry/model.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/pick_dispatch.h"

namespace cmd = frame::cmd;

namespace commands {

namespace {
constexpr int kSelectedCurveFile = 77, kSelectedPathFile = 88, kCorrectionFile = 99;
}

// The paths stand in the order of the enumerators of SelectionFile, so a new enumerator needs its
// path at the same place.
rt::Bytes selection_path(SelectionFile f) {
  static const char* const paths[] = {view::kSelectedCurvesPath,     view::kSelectedCurvesBPath,
                                      view::kSelectedPointsPath,     view::kSelectedPathsPath,
                                      view::kSelectedCorrectionPath, view::kSelectedGuidesPath};
  return paths[int(f)];
}

// Curves, CurvesB and Points share one file number, so one of them has to be closed before the
// next is opened.
void clear_selection_file(SelectionFile f, int64_t count) {
  const int number = f == SelectionFile::Paths ? kSelectedPathFile
                     : (f == SelectionFile::Corrections || f == SelectionFile::Guides) ? kCorrectionFile
                                                                                         : kSelectedCurveFile;
  rt::FileTable& files = rt::files();
  files.close(number);
  files.open_output(number, selection_path(f));  // emptied
  files.close(number);
  if (count <= 0) return;
  files.open_binary(number, selection_path(f));
  // Four zero bytes a record, written from byte 1: a count of 3 writes 12 bytes.
  files.put_bytes(number, 1, rt::Bytes(size_t(count) * 4, '\0'));
  files.close(number);
}

void clear_curve_and_point_selection() {
  rt::Trap t("sacar");
  const auto& s = frame::state();
  t([&] { clear_selection_file(SelectionFile::Curves, s.int_settings[frame::kRegisteredCurveCount]); });
  t([&] { clear_selection_file(SelectionFile::CurvesB, geometry::model().curve_count); });
  t([&] { clear_selection_file(SelectionFile::Points, s.int_settings[frame::kStoredPointCount]); });
  state().selection_mode = 1;
}

void clear_path_selection() {
  rt::Trap t("sacar");
  t([&] { clear_selection_file(SelectionFile::Paths, frame::state().int_settings[frame::kToolPathElementCount]); });
  state().selection_mode = 1;
}

void clear_correction_selection() {
  rt::Trap t("sacar");
  if (state().current_command == cmd::kDeleteCorrectionPoints) {
    t([&] { clear_selection_file(SelectionFile::Corrections, correction::state().correction_point_count); });
  } else {
    t([&] { clear_selection_file(SelectionFile::Guides, 0); });
  }
  state().selection_mode = 1;
}

// The result has count + 1 entries, so that element n stands at index n and index 0 stays 0. A
// missing file or a count of 0 or less gives zeros.
std::vector<int32_t> read_selection(SelectionFile f, int64_t count) {
  std::vector<int32_t> out(size_t(count > 0 ? count : 0) + 1, 0);
  if (count <= 0 || !rt::file_exists(selection_path(f))) return out;
  constexpr int kReadFile = 78;
  rt::FileTable& files = rt::files();
  files.close(kReadFile);
  files.open_binary(kReadFile, selection_path(f));
  const size_t slot = view::kSelectionSlot;
  const rt::Bytes all = files.get_bytes(kReadFile, 1, size_t(count) * slot);
  files.close(kReadFile);
  // The loop also ends where the bytes end, so records that a short file lacks keep the 0 they
  // were given above.
  for (int64_t n = 1; n <= count && size_t(n - 1) * slot < all.size(); ++n)
    out[size_t(n)] = view::selection_layout.decode(std::string_view(all).substr(size_t(n - 1) * slot, slot)).order;
  return out;
}

}  // namespace commands
