// Customer menu item 1: the PDF report text into a feature table, as the
// user runs it (see pdf_text.h for the two passes).

#include "measurement/pdf_text.h"

#include "frame/file_chooser.h"
#include "frame/save_as.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "measurement/exchange_state.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/report_state.h"

// texts: 659-670 672-689 693 698-714 6909 6910 8356 8357

namespace measurement {

using rt::Bytes;

namespace {

// A text that is no report, or gives no row.
constexpr int kNoReportText = 8356;
// "; values that are no number, left out: "
constexpr int kValuesLeftOut = 8357;

}  // namespace

void organiza_txt_de_pdf() {
  ExchangeState& x = exchange();
  const Bytes in = frame::choose_file(frame::text(659, 660), x.workbook_folder, x.pdf_text_last_file);
  if (in.empty()) return;
  // The chosen file and its folder are remembered at once, so they stay set when the save dialog
  // is cancelled or the text is refused.
  x.output_workbook_path = in;
  x.pdf_text_last_file = in;
  const Bytes title = frame::file_name_of(in);
  x.workbook_folder = frame::folder_of(in);

  frame::SaveAs q;
  q.filter = frame::text(662);
  q.folder = frame::state().last_dialog_folder;
  q.name = templates::report_state().current_report_path;
  q.title = frame::text(661);
  q.read_only_message = frame::text(663, 664);
  q.overwrite_prompt = frame::text(665);
  q.overwrite_title = frame::text(666);
  const Bytes out = frame::save_as(q);
  if (out.empty()) return;
  templates::report_state().current_report_path = out;

  rt::Trap t("organiza_txt_de_pdf ");
  Bytes text;
  bool read = false;
  t([&] {
    if (!rt::file_exists(in)) rt::raise(rt::kFileNotFound, in);
    text = rt::file_bytes(in);
    // Set last, so it is true only when the whole file was read. An empty file also gets this far
    // and is then turned away by could_be_report_text.
    read = true;
  });
  if (!read) return;
  if (!could_be_report_text(text)) {
    frame::show_message(frame::text(kNoReportText) + " " + title);
    return;
  }
  PdfTextHooks hooks;
  hooks.text = [](int n) { return frame::text(n); };
  // The box only shows the line; whatever the user enters is dropped and the text stays unchanged.
  hooks.show = [](const Bytes& line) {
    platform::InputBox b;
    b.prompt = line;
    b.title = frame::text(689);
    platform::dialogs().input(b);
  };
  // Here the answer counts: it becomes the element name of the rows that follow, with the proposed
  // name already filled in.
  hooks.ask = [](const Bytes& prompt, const Bytes& proposed) {
    platform::InputBox b;
    b.prompt = prompt;
    b.default_text = proposed;
    b.x_twips = 0;
    b.y_twips = 0;
    return platform::dialogs().input(b);
  };
  hooks.unknown_layout = [] { frame::tell(709); };
  const std::vector<Bytes> lines = pdf_text_lines(text);
  // The check comes first, so the user has seen the odd lines before the conversion starts asking
  // for names. Both passes get the same lines.
  check_pdf_text(lines, hooks);
  std::vector<int> refused;
  const std::vector<Bytes> table = convert_pdf_text(lines, hooks, &refused);
  // The head alone is no table: nothing is written.
  if (table.size() <= 1) {
    frame::show_message(frame::text(kNoReportText) + " " + title);
    return;
  }
  Bytes body;
  // Each row ends in CR LF, the last one included.
  for (const Bytes& l : table) body += l + "\r\n";
  t([&] { rt::replace_file(out, body); });
  Bytes said = frame::text(714);
  if (!refused.empty())
    said += "\r\n" + frame::text(6909) + title + frame::text(6910) + std::to_string(refused.front()) +
            frame::text(kValuesLeftOut) + std::to_string(refused.size());
  frame::show_message(said);
}

}  // namespace measurement
