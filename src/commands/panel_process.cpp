// The process-list commands of page 4 (55, 57, 59, 67): closing the process
// panel, renaming a process of the catalogue process.dat, and writing the
// operations of a process to operac.dat to run the machining job. The
// numbers of an operation line drive real machining, so each field must
// hold exactly one number and a job without operations is refused.
#include <QListWidget>
#include <QPushButton>
#include <charconv>
#include <cctype>
#include <optional>

#include "forms/forms.h"
#include "frame/command_codes.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/typed_fields.h"
#include "commands/panel.h"
#include "commands/panel_parts.h"
#include "commands/panel_process.h"
#include "commands/state.h"
#include "frame/working_files.h"
#include "machining/job_files.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/pick_state.h"
#include "view/surface.h"
#include "frame/formatting.h"
#include "frame/slots.h"

namespace cmd = frame::cmd;

namespace commands {

namespace {

// Both channels live in the shared file table. The functions here close a channel before opening
// it and close it again when done, so a use does not depend on how the last one left the channel.
constexpr int kCatalogueFile = kProcessCataloguePath.channel, kOperationFile = 94;

void hide_process_panel() {
  forms::VorlanForm& v = forms::Vorlan();
  v.procesos->hide();
  v.proceso->hide();
  v.procesoptions->hide();
  for (int i = 1; i <= 3; ++i) v.Labels.at(i)->hide();
}

// Hiding everything first leaves 14 and 16 as the two answers on show, whatever the earlier step
// had laid out.
void question_buttons(int text14, int text16) {
  hide_all_buttons();
  show_button(14, text14);
  show_button(16, text16);
}

}  // namespace

// Text 3410 goes on the button that process_stage treats as closing: 15 for the lists, 16 under
// rename, 14 under run. The layout here and the button numbers tested there must change together,
// or a caption would trigger the other action.
void show_process_buttons(int code) {
  // texts: 3410 3411 3438
  if (code == cmd::kProcesses || code == cmd::kEditProcess) {
    show_button(15, 3410);
    set_available(15, true);
  } else if (code == cmd::kRenameProcess) {
    question_buttons(3438, 3410);
  } else if (code == cmd::kRunProcess) {
    question_buttons(3410, 3411);
  }
}

namespace {

// Clears the armed, pending and saved state, hides the lists and hands page 4 back through index.
// The kept edit in machining::state() is not touched here.
Flow close_process_panel(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  c.command_panel_active = c.pending_command = c.saved_command = 0;
  t([&] { hide_process_panel(); });
  return return_to_page(index, 4);
}

// The headers of the catalogue: record number and record of each process,
// from record 1 to the end mark or the end of the file.
std::vector<std::pair<int64_t, ProcessHeaderRecord>> catalogue_headers() {
  std::vector<std::pair<int64_t, ProcessHeaderRecord>> out;
  rt::FileTable& f = rt::files();
  f.close(kCatalogueFile);
  f.open_random(kCatalogueFile, kProcessCataloguePath, kProcessSlot);
  const int64_t records = f.record_count(kCatalogueFile);
  for (int64_t r = 1; r <= records;) {
    const ProcessHeaderRecord rec = process_header_layout.decode(f.get(kCatalogueFile, r));
    // A negative count must stop the walk as well as the end mark: a count of -1 would add 0 to r
    // and loop on the same record for ever.
    if (rec.count == kCatalogueEnd || rec.count < 0) break;
    out.emplace_back(r, rec);
    // A header is followed by as many operation records as its count says, so the next header lies
    // count + 1 further on. A header at record 1 with count 3 has its operations in records 2 to
    // 4, and the next header is record 5.
    r += int64_t(rec.count) + 1;
  }
  f.close(kCatalogueFile);
  return out;
}

// Step D: the chosen process gets the name the user types.
void rename_process(rt::Trap& t) {
  forms::VorlanForm& v = forms::Vorlan();
  auto& m = machining::state();
  // currentRow is -1 when no row is current. The range check below then skips the renaming, and
  // the list and buttons are still refreshed.
  t([&] { m.chosen_process_index = v.procesos->currentRow(); });
  std::vector<std::pair<int64_t, ProcessHeaderRecord>> headers;
  t([&] { headers = catalogue_headers(); });
  if (m.chosen_process_index >= 0 && size_t(m.chosen_process_index) < headers.size()) {
    // The row of the list serves as the index into the headers, because refill_process_list fills
    // the list from the same walk in the same order. The record number is needed because headers
    // are not adjacent in the file.
    const int64_t record = headers[size_t(m.chosen_process_index)].first;
    // The whole header is copied and only its name is replaced. The count has to go back
    // unchanged, since catalogue_headers uses it to find every later process.
    ProcessHeaderRecord rec = headers[size_t(m.chosen_process_index)].second;
    platform::InputBox box;
    // texts: 3546
    box.prompt = frame::text(3546);
    box.title = frame::main_caption();
    box.default_text = rt::trim(rec.name.str());
    rt::Bytes name;
    t([&] { name = rt::trim(platform::dialogs().input(box)); });
    // An empty answer leaves the catalogue unwritten, so a process cannot lose its name this way.
    if (!name.empty()) {
      rec.name.set(name);
      t([&] {
        rt::FileTable& f = rt::files();
        f.close(kCatalogueFile);
        f.open_random(kCatalogueFile, kProcessCataloguePath, kProcessSlot);
        f.put(kCatalogueFile, record, process_header_layout.encode(rec));
        f.close(kCatalogueFile);
      });
    }
  }
  t([&] { refill_process_list(); });
  // texts: 3414 3415
  t([&] { question_buttons(3414, 3415); });
}

// Step C: the operations to operac.dat and the job.
Flow run_process_job(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  forms::VorlanForm& v = forms::Vorlan();
  auto& m = machining::state();
  // Rows 0 to n - 1 hold operations; row n is the blank line kept for adding one, and it is not
  // run. Every line is checked before the panel is hidden or the file opened, so a refused job
  // leaves operac.dat as it was.
  const int n = m.process_item_max;
  std::vector<std::pair<double, double>> ops;
  bool bad = false;
  for (int i = 0; i < n && !bad; ++i) {
    rt::Bytes line;
    t([&] { line = v.proceso->item(i) ? rt::from_qstring(v.proceso->item(i)->text()) : rt::Bytes(); });
    const auto op = operation_values(line);
    // The first bad line ends the loop. Past the checks below, ops therefore holds exactly n
    // entries, which the count written to the file and job_operation_count rely on.
    if (!op) bad = true;
    else ops.push_back(*op);
    // A blank or missing row also lands here, because both its fields read as 0. Other bad lines,
    // with text where a number belongs, get the general message 3422 after the loop.
    if (bad && no_tool(line)) {
      // A number, but no tool: the user is told which process and line.
      // texts: 8303
      rt::Bytes process;
      t([&] {
        const QListWidgetItem* item = v.procesos->item(m.chosen_process_index);
        process = item ? rt::trim(rt::from_qstring(item->text())) : rt::Bytes();
      });
      t([&] { frame::show_message(frame::text(8303) + " " + (process.empty() ? rt::Bytes() : process + ", ") + frame::text(1512) +
                        " " + std::to_string(i + 1)); });
      t([&] { question_buttons(3410, 3411); });
      return Flow::End;
    }
  }
  if (bad || ops.empty()) {
    // texts: 3422 3543
    t([&] { frame::tell(bad ? 3422 : 3543); });
    // texts: 3410 3411
    t([&] { question_buttons(3410, 3411); });
    return Flow::End;
  }
  t([&] { hide_process_panel(); });
  t([&] {
    rt::FileTable& f = rt::files();
    f.close(kOperationFile);
    f.open_output(kOperationFile, machining::kOperationsPath);
    // The file starts with n - 1, then gives two lines per operation: the signed diameter and the
    // allowance. Three operations give a first line of 2 and six lines after it.
    f.print(kOperationFile, std::to_string(n - 1));
    for (auto [diameter, allowance] : ops) {
      f.print(kOperationFile, rt::trim(rt::print_number(diameter)));
      f.print(kOperationFile, rt::trim(rt::print_number(allowance)));
    }
    f.close(kOperationFile);
  });
  // tratamiento takes no arguments, so the count, the source, the starting index and the command
  // are set in the shared state before the call. The pending and saved commands are cleared only
  // after it returns.
  c.job_operation_count = n;
  c.job_from_process_list = 1;
  c.job_operation_index = 0;
  c.current_command = cmd::kRunProcessListJob;
  t([&] { tratamiento(); });
  c.pending_command = c.saved_command = 0;
  return return_to_page(index, 4);
}

}  // namespace

void refill_process_list() {
  // Row i must stay entry i of catalogue_headers, with no sorting or filtering, since
  // rename_process turns the row back into a record through that index.
  QListWidget* list = forms::Vorlan().procesos;
  list->clear();
  for (const auto& [r, rec] : catalogue_headers()) list->addItem(rt::to_qstring(rec.name.str()));
}

std::optional<double> field_number(const rt::Bytes& field) {
  const rt::Bytes s = rt::trim(field);
  if (s.empty()) return 0.0;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  // from_chars accepts a leading minus but not a plus, so the plus is stepped over: "+12.5" gives
  // 12.5.
  if (*first == '+') ++first;
  double v = 0;
  auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::fixed);
  // The number must reach the end of the trimmed field. "12 5" stops at the blank, and "1e3" stops
  // at the e because the fixed format takes no exponent; both give nothing.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return v;
}

bool no_tool(const rt::Bytes& line) {
  rt::Bytes l = line;
  // Padding to 53 characters makes both fields exist in full. Without it, substr would throw on a
  // line shorter than the start of a field, such as the 33 blanks left by clearing a line.
  l.resize(std::max<size_t>(l.size(), 53), ' ');
  const auto diameter = field_number(l.substr(23, 10));
  // The test is written as "not greater than 0" so that a NaN, which from_chars can return, counts
  // as no tool too.
  return diameter && field_number(l.substr(43, 10)) && !(*diameter > 0.0);
}

std::optional<std::pair<double, double>> operation_values(const rt::Bytes& line) {
  rt::Bytes l = line;
  l.resize(std::max<size_t>(l.size(), 53), ' ');
  const auto diameter = field_number(l.substr(23, 10));
  const auto allowance = field_number(l.substr(43, 10));
  if (!diameter || !allowance) return std::nullopt;
  // A blank field reads as 0, which is no tool either.
  if (!(*diameter > 0.0)) return std::nullopt;
  // The inner-contour mark is looked for outside the two number fields.
  rt::Bytes marks = l;
  // Ten characters are replaced by ten blanks, so the line keeps its length and the second field
  // is still at offset 43.
  marks.replace(23, 10, 10, ' ');
  marks.replace(43, 10, 10, ' ');
  // texts: 3412
  const rt::Bytes inner = frame::text(3412);
  // An empty text would be found at position 0 of any line and turn every diameter negative, hence
  // the check. With the mark present, a diameter of 12 is returned as -12, the allowance
  // unchanged.
  const bool negate = !inner.empty() && marks.find(inner) != rt::Bytes::npos;
  return std::pair{negate ? -*diameter : *diameter, *allowance};
}

Flow process_stage(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  // This stage goes by the pending command, while process_second_step goes by the current one.
  const int p = c.pending_command;
  // While the lists of these two commands are open, a click on another button ends here and is not
  // offered to the later stages.
  if (p == cmd::kProcesses || p == cmd::kEditProcess) return index == 15 ? close_process_panel(index) : Flow::End;
  if (p == cmd::kRenameProcess) {
    if (index == 16) return close_process_panel(index);
    if (index != 14) return Flow::NotTaken;
    // texts: 3437 3438
    t([&] { question_buttons(3437, 3438); });
    // The first answer only brings up the second question. The renaming itself happens in
    // process_second_step.
    c.second_confirm_armed = 1;
    return Flow::End;
  }
  if (p == cmd::kRunProcess) {
    if (index == 14) return close_process_panel(index);
    if (index != 16) return Flow::NotTaken;
    c.command_panel_active = 0;
    // texts: 3439 3440
    t([&] { question_buttons(3439, 3440); });
    // As with renaming, nothing is run yet: the job starts from process_second_step, where button
    // 14 leads back to the close or run question.
    c.second_confirm_armed = 1;
    return Flow::End;
  }
  return Flow::NotTaken;
}

Flow process_second_step(int16_t& index) {
  rt::Trap t("uno_Click ");
  const int code = state().current_command;
  if (index == 14 && code == cmd::kRunProcess) {
    t([&] { question_buttons(3410, 3411); });
    return Flow::End;
  }
  // Past this line the answer is a yes. Any command other than kRunProcess then renames, so the
  // caller must send only the two commands that have a second question.
  if (index == 14) return Flow::NotTaken;
  if (code == cmd::kRunProcess) return run_process_job(index);
  rename_process(t);
  return Flow::End;
}

namespace {

rt::Bytes item_text(QListWidget* list, int row) {
  QListWidgetItem* it = list->item(row);
  return it ? rt::from_qstring(it->text()) : rt::Bytes();
}

// Qt appends when insertItem gets a row past the end, so a row beyond the list becomes its new
// last line.
void set_item(QListWidget* list, int row, const rt::Bytes& text) {
  if (QListWidgetItem* it = list->item(row)) it->setText(rt::to_qstring(text));
  else list->insertItem(row, rt::to_qstring(text));
}

// texts: 3325-3327
bool operation_line(const rt::Bytes& line) {
  for (int n : {3325, 3326, 3327}) {
    const rt::Bytes mark = frame::text(n);
    // An empty mark is skipped, since it would be found in any line and make a blank one pass for
    // an operation.
    if (!mark.empty() && line.find(mark) != rt::Bytes::npos) return true;
  }
  return false;
}

// A value asked of the user; nothing when the answer is empty (or the
// box cancelled), so that the line keeps what it held. An answer that does
// not begin with a number is refused with the message, never taken as 0.
std::optional<double> ask_value(int prompt) {
  platform::InputBox box;
  box.prompt = frame::text(prompt);
  box.title = frame::main_caption();
  // The box opens where the pointer last was over the drawing, beside the lists.
  if (const view::DrawingSurface* surface = forms::Vorlan().Picture1) {
    const view::SurfaceXY at = view::pick().mouse_position;
    const QPoint twips = surface->screen_twips(at.x, at.y);
    // Negative positions are raised to 0.
    box.x_twips = std::max(0, twips.x());
    box.y_twips = std::max(0, twips.y());
  }
  const rt::Bytes answer = rt::trim(platform::dialogs().input(box));
  if (answer.empty()) return std::nullopt;
  const rt::Bytes typed = rt::decimal_points(answer);
  // One sign and one decimal point may come before the first digit: "-.5" passes, while "-" and
  // "abc" are refused. Only the beginning is judged here; the conversion is left to field_value.
  size_t at = typed[0] == '+' || typed[0] == '-' ? 1 : 0;
  if (at < typed.size() && typed[at] == '.') ++at;
  if (at >= typed.size() || !std::isdigit(static_cast<unsigned char>(typed[at]))) {
    frame::tell_refused_number(frame::field_name(box.prompt), rt::Holds::kReal8);
    return std::nullopt;
  }
  return frame::field_value(typed, frame::field_name(box.prompt));
}

// The cut to ten characters matches the width of the number fields, so a value cannot run into the
// text that follows it.
rt::Bytes value_text(double v) { return frame::formato(v, "####0.####").substr(0, 10); }

// The list as the edit left it, for 67 to run: the lists lose it when a
// process command is armed again.
void keep_edited_lines() {
  QListWidget* list = forms::Vorlan().proceso;
  machining::State& m = machining::state();
  // Under kProcesses, procesos_Click ignores picks, so the lines belong to no catalogue process
  // and -1 is stored. show_edited_lines then leaves the choice in procesos alone.
  m.edited_process = state().pending_command == cmd::kProcesses ? -1 : m.chosen_process_index;
  m.edited_lines.clear();
  // All rows are copied, the blank last one included. The number of operations is therefore kept
  // separately in edited_item_max, not taken from the size of this vector.
  for (int i = 0; i < list->count(); ++i) m.edited_lines.push_back(item_text(list, i));
  m.edited_item_max = m.process_item_max;
}

}  // namespace

bool show_edited_lines() {
  machining::State& m = machining::state();
  if (m.edited_lines.empty()) return false;
  forms::VorlanForm& v = forms::Vorlan();
  v.proceso->clear();
  for (const rt::Bytes& l : m.edited_lines) v.proceso->addItem(rt::to_qstring(l));
  m.process_item_max = m.edited_item_max;
  m.current_process_item = m.edited_item_max;
  // The catalogue list may hold fewer rows than when the edit was made, so the row is checked
  // before it is chosen.
  if (m.edited_process >= 0 && m.edited_process < v.procesos->count()) {
    m.chosen_process_index = m.edited_process;
    v.procesos->setCurrentRow(m.edited_process);
  }
  return true;
}

void procesos_Click() {
  rt::Trap t("procesos_Click ");
  State& c = state();
  if (c.pending_command == cmd::kProcesses) return;
  forms::VorlanForm& v = forms::Vorlan();
  machining::State& m = machining::state();
  t([&] { m.chosen_process_index = v.procesos->currentRow(); });
  // Picking the edited process under kRunProcess brings back the edited lines. Picking another one
  // loads it from the catalogue but keeps the edit, so returning to the first process shows it
  // again.
  if (c.pending_command == cmd::kRunProcess && !m.edited_lines.empty() && m.edited_process == m.chosen_process_index) {
    t([&] { show_edited_lines(); });
    return;
  }
  // Loading the process to edit it anew starts from the catalogue.
  if (c.pending_command == cmd::kEditProcess) m.edited_lines.clear();
  t([&] { v.proceso->clear(); });
  // Reset before loading, or the max below would keep the count of a longer process shown earlier
  // and the job would run past the new lines.
  m.process_item_max = 0;
  std::vector<rt::Bytes> lines;
  int64_t stopped = 0;
  t([&] { lines = process_lines(rt::file_bytes(kProcessCataloguePath), m.chosen_process_index, stopped); });
  if (stopped > 0) {
    // texts: 7460 7464
    t([&] {
      frame::show_message(frame::text(7460) + kProcessCataloguePath.path() + frame::text(7464) +
                          std::to_string(stopped));
    });
  }
  // Lines read before a reported stop are still listed after the message.
  for (const rt::Bytes& l : lines) t([&] { v.proceso->addItem(rt::to_qstring(l)); });
  m.current_process_item = int(lines.size());
  m.process_item_max = std::max(m.process_item_max, m.current_process_item);
  // This blank line sits at row process_item_max, just past the operations. Setting it up through
  // procesoptions_Click adds an operation.
  t([&] { v.proceso->addItem(QString(73, QLatin1Char(' '))); });
}

void proceso_Click() {
  rt::Trap t("proceso_Click ");
  const int code = state().current_command;
  if (code != cmd::kProcesses && code != cmd::kEditProcess) return;
  forms::VorlanForm& v = forms::Vorlan();
  machining::State& m = machining::state();
  t([&] { m.current_process_item = v.proceso->currentRow(); });
  // Picking the blank last line does not raise the count, because its row equals process_item_max
  // already.
  m.process_item_max = std::max(m.process_item_max, m.current_process_item);
  t([&] { v.procesoptions->show(); });
}

void procesoptions_Click() {
  rt::Trap t("procesoptions_Click ");
  forms::VorlanForm& v = forms::Vorlan();
  machining::State& m = machining::state();
  if (m.chosen_process_index == -1) {
    // texts: 3324
    t([&] { frame::tell(3324); });
    return;
  }
  int action = 0;
  rt::Bytes line;
  t([&] { action = v.procesoptions->currentRow(); });
  t([&] { line = item_text(v.proceso, m.current_process_item); });
  const rt::Bytes diameter_label = frame::text(3328), allowance_label = frame::text(3331);
  bool store = false;
  if (action == 0 || action == 1) {
    // Judged on the line as it was, before the kind text is written into it; afterwards every line
    // would look like an operation.
    const bool new_line = !operation_line(line);
    // The work is done on a copy, so a cancelled question leaves the listed line untouched even if
    // the diameter had already been answered.
    rt::Bytes out = line;
    bool complete = true;
    if (!(line_value(out, diameter_label) > 0)) {
      // texts: 3329 3330
      const auto d = t.value([&] { return ask_value(3329); });
      if (!d) complete = false;
      else {
        // Asking for the diameter starts the line afresh, which also drops any allowance, so the
        // next step asks for that too. A line that already has both values gets no question and
        // only changes its kind.
        out = rt::Bytes(53, ' ');
        // Columns count from 1 here: column 24 is offset 23 in operation_values, and column 44 is
        // offset 43. The two layouts must stay in step.
        put_field(out, 14, 10, frame::text(3330));
        put_field(out, 24, 10, value_text(*d));
      }
    }
    if (complete && !(line_value(out, allowance_label) > 0)) {
      // texts: 3332 3333
      const auto a = t.value([&] { return ask_value(3332); });
      if (!a) complete = false;
      else {
        put_field(out, 34, 10, frame::text(3333));
        put_field(out, 44, 10, value_text(*a));
      }
    }
    if (complete) {
      // texts: 3334 3335
      put_field(out, 1, 12, frame::text(action == 0 ? 3334 : 3335));
      t([&] { set_item(v.proceso, m.current_process_item, out); });
      // Only filling the blank last line makes the list grow. With three operations, filling row 3
      // raises the count to 4 and puts a new blank line at row 4, which becomes the current one.
      // Setting up a cleared line further up adds nothing.
      if (new_line && m.current_process_item == m.process_item_max) {
        ++m.current_process_item;
        m.process_item_max = std::max(m.process_item_max, m.current_process_item);
        t([&] { v.proceso->insertItem(m.current_process_item, QString(73, QLatin1Char(' '))); });
      }
    }
  } else if (action == 2 || action == 3) {
    // texts: 3336-3343
    const int kind_a = action == 2 ? 3336 : 3340, kind_b = action == 2 ? 3337 : 3341;
    // A value can be changed only on a line that already carries one of the two kind texts;
    // otherwise the user gets a message and nothing is stored.
    const bool kind = line.find(frame::text(kind_a)) != rt::Bytes::npos ||
                      line.find(frame::text(kind_b)) != rt::Bytes::npos;
    if (!kind) {
      t([&] { frame::tell(action == 2 ? 3338 : 3342); });
      return;
    }
    const auto value = t.value([&] { return ask_value(action == 2 ? 3339 : 3343); });
    if (value) {
      const int first = action == 2 ? 24 : 44;
      // The field is blanked first so that a shorter value leaves no old digits behind, as when 8
      // replaces 12.75.
      put_field(line, first, 10, rt::Bytes(10, ' '));
      put_field(line, first, 10, value_text(*value));
      store = true;
    }
  } else if (action == 4) {
    // The row is blanked, not removed, and the count stays. A blank row among the operations makes
    // run_process_job refuse the job until it is set up again.
    line = rt::Bytes(33, ' ');
    store = true;
  }
  if (store) t([&] { set_item(v.proceso, m.current_process_item, line); });
  // Reached after a cancelled question too, so the kept copy always matches what the list shows at
  // this point.
  t([&] { keep_edited_lines(); });
  // The chosen line alone stays selected.
  t([&] {
    // The row is saved before the loop and written back after it, so the selection ends on that
    // row whatever deselecting the others does to current_process_item.
    const int keep = m.current_process_item;
    for (int i = 0; i <= m.process_item_max && i < v.proceso->count(); ++i)
      if (QListWidgetItem* it = v.proceso->item(i)) it->setSelected(false);
    m.current_process_item = keep;
    v.proceso->setCurrentRow(keep);
    if (QListWidgetItem* it = v.proceso->item(keep)) it->setSelected(true);
  });
}

}  // namespace commands
