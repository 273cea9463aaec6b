// The process-list commands of page 4 (55, 57, 59, 67): closing the process
// panel, renaming a process of the catalogue process.dat, and writing the
// operations of a process to operac.dat to run the machining job. The
// numbers of an operation line drive real machining, so each field must
// hold exactly one number and a job without operations is refused.
#include <QListWidget>
#include <QPushButton>
#include <charconv>
#include <optional>

#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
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

namespace commands {

namespace {

constexpr int kCatalogueFile = kProcessCataloguePath.channel, kOperationFile = 94;

void hide_process_panel() {
  forms::VorlanForm& v = forms::Vorlan();
  v.procesos->hide();
  v.proceso->hide();
  v.procesoptions->hide();
  for (int i = 1; i <= 3; ++i) v.Labels.at(i)->hide();
}

void question_buttons(int text14, int text16) {
  hide_all_buttons();
  show_button(14, text14);
  show_button(16, text16);
}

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
    if (rec.count == kCatalogueEnd || rec.count < 0) break;
    out.emplace_back(r, rec);
    r += int64_t(rec.count) + 1;
  }
  f.close(kCatalogueFile);
  return out;
}

void refill_process_list() {
  QListWidget* list = forms::Vorlan().procesos;
  list->clear();
  for (const auto& [r, rec] : catalogue_headers()) list->addItem(rt::to_qstring(rec.name.str()));
}

// Step D: the chosen process gets the name the user types.
void rename_process(rt::Trap& t) {
  forms::VorlanForm& v = forms::Vorlan();
  auto& m = machining::state();
  t([&] { m.chosen_process_index = v.procesos->currentRow(); });
  std::vector<std::pair<int64_t, ProcessHeaderRecord>> headers;
  t([&] { headers = catalogue_headers(); });
  if (m.chosen_process_index >= 0 && size_t(m.chosen_process_index) < headers.size()) {
    const int64_t record = headers[size_t(m.chosen_process_index)].first;
    ProcessHeaderRecord rec = headers[size_t(m.chosen_process_index)].second;
    platform::InputBox box;
    // texts: 3546
    box.prompt = frame::text(3546);
    box.title = forms::main_window_caption();
    box.default_text = rt::trim(rec.name.str());
    rt::Bytes name;
    t([&] { name = rt::trim(platform::dialogs().input(box)); });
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
Flow run_job(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  forms::VorlanForm& v = forms::Vorlan();
  auto& m = machining::state();
  const int n = m.process_item_max;
  std::vector<std::pair<double, double>> ops;
  bool bad = false;
  for (int i = 0; i < n && !bad; ++i) {
    rt::Bytes line;
    t([&] { line = v.proceso->item(i) ? rt::from_qstring(v.proceso->item(i)->text()) : rt::Bytes(); });
    const auto op = operation_values(line);
    if (!op) bad = true;
    else ops.push_back(*op);
  }
  if (bad || ops.empty()) {
    // texts: 3422 3543
    t([&] { tell(bad ? 3422 : 3543); });
    // texts: 3410 3411
    t([&] { question_buttons(3410, 3411); });
    return Flow::End;
  }
  t([&] { hide_process_panel(); });
  t([&] {
    rt::FileTable& f = rt::files();
    f.close(kOperationFile);
    f.open_output(kOperationFile, machining::kOperationsPath);
    f.print(kOperationFile, std::to_string(n - 1));
    for (auto [diameter, allowance] : ops) {
      f.print(kOperationFile, rt::trim(rt::print_number(diameter)));
      f.print(kOperationFile, rt::trim(rt::print_number(allowance)));
    }
    f.close(kOperationFile);
  });
  c.job_operation_count = n;
  c.job_from_process_list = 1;
  c.job_operation_index = 0;
  c.current_command = -67;
  t([&] { tratamiento(); });
  c.pending_command = c.saved_command = 0;
  return return_to_page(index, 4);
}

}  // namespace

std::optional<double> field_number(const rt::Bytes& field) {
  const rt::Bytes s = rt::trim(field);
  if (s.empty()) return 0.0;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (*first == '+') ++first;
  double v = 0;
  auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::fixed);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return v;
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
  marks.replace(23, 10, 10, ' ');
  marks.replace(43, 10, 10, ' ');
  // texts: 3412
  const rt::Bytes inner = frame::text(3412);
  const bool negate = !inner.empty() && marks.find(inner) != rt::Bytes::npos;
  return std::pair{negate ? -*diameter : *diameter, *allowance};
}

Flow process_stage(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  const int p = c.pending_command;
  if (p == 55 || p == 57) return index == 15 ? close_process_panel(index) : Flow::End;
  if (p == 59) {
    if (index == 16) return close_process_panel(index);
    if (index != 14) return Flow::NotTaken;
    // texts: 3437 3438
    t([&] { question_buttons(3437, 3438); });
    c.second_confirm_armed = 1;
    return Flow::End;
  }
  if (p == 67) {
    if (index == 14) return close_process_panel(index);
    if (index != 16) return Flow::NotTaken;
    c.command_panel_active = 0;
    // texts: 3439 3440
    t([&] { question_buttons(3439, 3440); });
    c.second_confirm_armed = 1;
    return Flow::End;
  }
  return Flow::NotTaken;
}

Flow process_second_step(int16_t& index) {
  rt::Trap t("uno_Click ");
  const int code = state().current_command;
  if (index == 14 && code == 67) {
    t([&] { question_buttons(3410, 3411); });
    return Flow::End;
  }
  if (index == 14) return Flow::NotTaken;
  if (code == 67) return run_job(index);
  rename_process(t);
  return Flow::End;
}

}  // namespace commands
