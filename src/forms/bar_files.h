#pragma once
// The button files of the main window: menudos.dat, one record per button
// of the second-level bar (its command code and caption), and menuacti.tad,
// the activation profile of the command panel (one entry per panel button
// of each page, -1 hidden) with the presets it is made from.

#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace forms
