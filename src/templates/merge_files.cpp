/*
 * Runs the merge of result files from choice to written output. The user picks the inputs and then
 * the output name; the inputs are put in order of time, read, and passed as views to
 * merge_result_texts, whose result is written in one go. Text4 shows the file being read and is
 * hidden again at the end.
 */
#include <QLineEdit>
#include <algorithm>
#include <filesystem>

#include "commands/options.h"
#include "forms/forms.h"
#include "frame/file_chooser.h"
#include "frame/kept_files.h"
#include "frame/save_as.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "platform/drive.h"
#include "runtime/errors.h"
#include "runtime/trap.h"
#include "templates/merge.h"
#include "templates/report_open.h"

namespace templates {

namespace {


std::filesystem::path host_of(const rt::Bytes& p) { return platform::map_path(p); }

}  // namespace

void combina_txt(int kind) {
  rt::Trap t("combina_txt ");
  auto& fs = frame::state();
  static rt::Bytes merge_output_path;

  std::vector<rt::Bytes> files;
  t([&] { files = frame::choose_files(frame::text(4336), fs.last_dialog_folder); });
  if (files.empty()) return;
  fs.last_dialog_folder = frame::folder_of(files.front());

  // texts: 4337-4342 7285
  frame::SaveAs save;
  save.folder = fs.last_dialog_folder;
  save.title = frame::text(4337);
  save.name = merge_output_path;
  save.filter = frame::text(4338);
  save.read_only_message = frame::text(4339, 4340);
  save.overwrite_prompt = frame::text(4341);
  save.overwrite_title = frame::text(4342);
  // Writing the output first would empty an input before it is read.
  save.kept = files;
  save.kept_message = frame::text(7285);
  rt::Bytes out;
  t([&] { out = frame::save_as(save); });
  // Kept even on cancel, as the name to propose next time. It is also the name written below;
  // `out` only tells whether to go on.
  merge_output_path = save.name;
  if (out.empty()) return;

  auto& v = forms::Vorlan();
  v.Text4->setVisible(true);
  v.Text4->raise();
  // `text` owns the bytes that the views in `texts` point into, so `inputs` must not grow or be
  // reordered once reading has begun.
  struct Listed {
    rt::Bytes path;
    std::filesystem::file_time_type time;
    rt::Bytes text;
  };
  std::vector<Listed> inputs;
  for (const rt::Bytes& f : files) {
    std::error_code e;
    // With an error code this call reports a failure instead of throwing. One such file among
    // several is named and passed over; a lone one ends the command before anything is written.
    const auto time = std::filesystem::last_write_time(host_of(f), e);
    if (e) {
      frame::show_message(frame::text(4344) + f);
      if (files.size() == 1) {
        v.Text4->hide();
        return;
      }
      continue;
    }
    inputs.push_back({f, time, {}});
  }
  // Oldest first; equal times keep the order of the choice.
  std::stable_sort(inputs.begin(), inputs.end(), [](const Listed& a, const Listed& b) { return a.time < b.time; });
  std::vector<std::string_view> texts;
  for (Listed& in : inputs) {
    v.Text4->setText(rt::to_qstring(frame::text(4347) + in.path));
    // Drawn at once, because the loop does not return to the event loop between files.
    v.Text4->repaint();
    try {
      in.text = read_whole_file(in.path);
    } catch (const rt::Error&) {
      continue;  // gone since it was chosen
    }
    texts.push_back(in.text);
  }
  // The numeric-names option acts on kind 2 only; kind 1 takes every data line whatever its
  // setting.
  const rt::Bytes merged =
      merge_result_texts(texts, kind, commands::options().combine_numeric_lines_only == 1);
  frame::write_kept_file(merge_output_path, merged);
  v.Text4->hide();
}

}  // namespace templates
