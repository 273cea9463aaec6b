/*
 * Asks for file names through the shared dialogs and, in diferencias_txt, turns two chosen result
 * files into one list of differences. The choosers pass the name back through the caller's `path`,
 * while diferencias_txt keeps its two names to itself. It chooses both files, reads both, parses
 * both and writes last, so every early return leaves the comparison file as it was.
 */
#include "templates/list_dialogs.h"

#include <filesystem>

#include "forms/forms.h"
#include "frame/file_chooser.h"
#include "frame/save_as.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/grid_state.h"
#include "templates/report_open.h"
#include "templates/result_comparison.h"

namespace templates {

namespace {


// The last name the save chooser proposed: it starts where it was left.
rt::Bytes& save_dialog_name() {
  static rt::Bytes name;
  return name;
}

}  // namespace

void cogefile(rt::Bytes& path, const rt::Bytes& filter, int keep_flags) {
  rt::Trap t("cogefile ");
  // 1 keeps what the shared open dialog was last shown with (several files
  // included); otherwise one file that exists.
  rt::Bytes chosen;
  t([&] {
    chosen = frame::choose_file(filter, frame::state().last_dialog_folder, grid_state().template_path, false, {},
                                true, keep_flags == 1);
  });
  if (!chosen.empty()) path = chosen;
}

// texts: 2726 2728-2729 2730 2731
void guardafile(rt::Bytes& path, const rt::Bytes& filter) {
  rt::Trap t("guardafile ");
  frame::SaveAs ask;
  ask.title = frame::text(2726);
  ask.filter = filter;
  ask.name = save_dialog_name();
  ask.read_only_message = frame::text(2728, 2729);
  ask.overwrite_prompt = frame::text(2730);
  ask.overwrite_title = frame::text(2731);
  rt::Bytes chosen;
  t([&] { chosen = frame::save_as(ask); });
  // Taken back even when nothing was chosen, so the next call proposes the name as this dialog
  // left it.
  save_dialog_name() = ask.name;
  if (!chosen.empty()) path = chosen;
}

void diferencias_txt() {
  rt::Trap t("diferencias_txt ");
  rt::Bytes first, second;
  t([&] { first = frame::choose_file(frame::text(7286)); });
  if (first.empty()) return;
  // The text after the last dot decides: "a.b.txt" gives "TXT", and a name without a dot is
  // compared whole. Another ending only brings the message; the second dialog still follows.
  const size_t dot = first.rfind('.');
  if (rt::upper(dot == rt::Bytes::npos ? first : first.substr(dot + 1)) != "TXT")
    frame::tell(4321);
  // The second dialog starts from the first file's name.
  t([&] { second = frame::choose_file(frame::text(4322, 4323), {}, first); });
  if (second.empty()) return;
  std::vector<ComparedElement> a, b;
  int bad = 0;
  rt::Bytes text_a, text_b;
  t([&] {
    text_b = read_whole_file(second);
    text_a = read_whole_file(first);
  });
  // The second file is parsed first, so when neither can be parsed the message names the second.
  // `bad` is the number shown after the file name.
  if (!compared_elements(text_b, frame::text(4325), b, bad)) {
    frame::show_message(frame::text(6909) + second + frame::text(6910) + std::to_string(bad));
    return;
  }
  if (!compared_elements(text_a, frame::text(4326), a, bad)) {
    frame::show_message(frame::text(6909) + first + frame::text(6910) + std::to_string(bad));
    return;
  }
  // The order of choice counts here, not the order of parsing: `a` holds the first file, `b` the
  // second.
  const rt::Bytes lines = comparison_lines(a, b);
  t([&] { rt::replace_file(kComparisonFile.path(), lines); });
}

}  // namespace templates
