#include "video/frame_save.h"

#include <filesystem>

#include "forms/forms.h"
#include "frame/file_chooser.h"
#include "frame/kept_files.h"
#include "frame/save_as.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "platform/drive.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/grid_state.h"
#include "video/state.h"

namespace video {

namespace {

bool exists(const rt::Bytes& path) {
  std::error_code ec;
  return std::filesystem::exists(platform::map_path(path), ec);
}


}  // namespace

rt::Bytes numbered_frame_name(const rt::Bytes& chosen, int j, bool& numbered) {
  rt::Bytes stem = rt::trim(chosen);
  const size_t dot = stem.find_last_of('.');
  const size_t slash = stem.find_last_of("\\/");
  if (dot != rt::Bytes::npos && (slash == rt::Bytes::npos || dot > slash)) stem.resize(dot);
  const rt::Bytes base = stem + std::to_string(j);
  if (!exists(base + ".bmp")) return base + ".bmp";
  for (int k = 1;; ++k) {
    const rt::Bytes name = base + "(" + std::to_string(k) + ").bmp";
    if (!exists(name)) {
      numbered = true;
      return name;
    }
  }
}

// texts: 443-444 468 2725 2728-2729 2730 2731 8574
void save_frames(int picture, bool all) {
  rt::Trap t("contextual_Click ");
  // Exactly the frames grabbed in this run.
  const int count = all ? state().photo_count : 1;
  if (count < 1) return;
  frame::State& fs = frame::state();
  // One frame goes under the chosen name, through the save-as road; the
  // frames of a run under numbered names that replace nothing.
  frame::SaveAs ask;
  ask.folder = fs.last_dialog_folder;
  // The lists' title (2726) would say a list is saved.
  ask.title = frame::text(8574);
  ask.name = templates::grid_state().template_path;
  ask.filter = frame::text(2725);
  ask.read_only_message = frame::text(2728, 2729);
  ask.overwrite_prompt = frame::text(2730);
  ask.overwrite_title = frame::text(2731);
  rt::Bytes chosen;
  if (all) {
    t([&] { chosen = frame::choose_file(ask.filter, ask.folder, ask.name, true, ask.title); });
  } else {
    t([&] { chosen = frame::save_as(ask); });
  }
  if (chosen.empty()) return;
  bool numbered = false;
  for (int j = 1; j <= count; ++j) {
    const rt::Bytes target = all ? numbered_frame_name(chosen, j, numbered) : chosen;
    const rt::Bytes source = clip_path(all ? j : picture + 1);
    rt::Bytes picture_bytes;
    if (!t([&] {
          if (!exists(source)) throw rt::Error(53);
          picture_bytes = rt::file_bytes(source);
        }))
      continue;
    // The copy takes the old picture's place only once whole; a failure is
    // told once and ends the saving.
    if (!frame::write_kept_file(target, picture_bytes)) return;
  }
  if (numbered) t([&] { frame::show_message(frame::text(443, 444)); });
}

void frame_picture_popup_Click(int picture, int index) {
  const forms::VorlanForm& v = forms::Vorlan();
  const auto item = v.contextual1_items.find(index);
  const rt::Bytes cap = item == v.contextual1_items.end() ? rt::Bytes() : rt::from_qstring(item->second->text());
  // texts: 28 29
  if (cap == frame::text(28)) save_frames(picture, false);
  else if (cap == frame::text(29)) save_frames(picture, true);
}

}  // namespace video
