#pragma once
// The button files of the main window: menudos.dat, one record per button
// of the second-level bar (its command code and caption), and menuacti.tad,
// the activation profile of the command panel (one entry per panel button
// of each page, -1 hidden) with the presets it is made from.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/working_files.h"
#include "runtime/record.h"

namespace forms {

inline constexpr frame::DataFile kBarButtonsPath{"menudos.dat"};
inline constexpr int kBarButtonSlot = 100;
inline constexpr int kBarButtonCount = 48;
struct BarButtonRecord {
  rt::FixedText<4> code;  // the command code as text; 2998 an empty button
  rt::FixedText<6> tag{" jtna "};
  rt::FixedText<90> caption;
};
inline constexpr auto bar_button_layout = rt::record_layout<BarButtonRecord, kBarButtonSlot>(
    rt::field(&BarButtonRecord::code, 0), rt::field(&BarButtonRecord::tag, 4),
    rt::field(&BarButtonRecord::caption, 10));

inline constexpr frame::DataFile kPanelProfilePath{"menuacti.tad"};
struct PanelProfileRecord {
  int16_t entry = 1;  // -1 hides the button
};
inline constexpr auto panel_profile_layout =
    rt::record_layout<PanelProfileRecord, 2>(rt::field(&PanelProfileRecord::entry, 0));
// Record 18 of the profile: -1 keeps the bar's captions from being reassigned.
inline constexpr int kBarAssignmentEntry = 18;
// The presets: menuacti.<extension>, a text file of 18 groups.
inline rt::Bytes panel_preset_path(std::string_view extension) {
  return frame::data_path("menuacti." + std::string(extension));
}

// What the readers make of the two files. A file of the wrong length or with
// a code that is no whole number is `damaged`: what can be read is used (a
// missing record reads as blanks, a garbled code as an empty button), and
// the start-up tells the user once.
struct BarButton {
  int code = 0;
  rt::Bytes caption;
};
struct BarFile {
  std::array<BarButton, kBarButtonCount + 1> buttons;  // 1 to 48
  bool damaged = false;
};
BarFile read_bar_file(std::string_view bytes);

// 18 buttons on each of the pages 0 to 17.
inline constexpr int kPanelProfileRecords = 18 * 18;
struct PanelProfile {
  std::vector<int16_t> entries;  // entries[r - 1] is record r
  bool damaged = false;
  // Record r, 0 past the end of a short file.
  int16_t entry(int record) const {
    return record >= 1 && size_t(record) <= entries.size() ? entries[size_t(record) - 1] : 0;
  }
};
PanelProfile read_panel_profile(std::string_view bytes);

// The whole of the random-access file open on channel `number`, as long as
// the file is (a last record cut short stays short).
rt::Bytes whole_random_file(int number);

}  // namespace forms
