/*
 * Checks the saved settings, the colour palette and the hook for modal dialogs. The settings
 * folder and the hook are set for the whole process, so the tests that set them clear them at the
 * end.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDialog>
#include <QTemporaryDir>
#include <filesystem>

#include "platform/modal.h"
#include "platform/palette.h"
#include "platform/settings_store.h"

namespace fs = std::filesystem;

namespace {

TEST(SettingsStore, RoundTripInItsFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  platform::set_settings_folder(dir.path().toStdString());
  // Nothing is saved yet, so the fallback comes back; after the saves below, Top gives its stored
  // 0 and not the fallback 9.
  EXPECT_EQ(platform::get_setting("Vorlan", "Left", "-1"), "-1");
  platform::save_setting("Vorlan", "Left", "120");
  platform::save_setting("Vorlan", "Top", "0");
  platform::save_setting("M\xE1quina", "Nombre", "Fresadora \xF1 \x80");
  EXPECT_EQ(platform::get_setting("Vorlan", "Left"), "120");
  EXPECT_EQ(platform::get_setting("Vorlan", "Top", "9"), "0");
  EXPECT_EQ(platform::get_setting("M\xE1quina", "Nombre"), "Fresadora \xF1 \x80");
  // Values that the store's own syntax could take for something else.
  for (const char* value : {"120, 45", " 7 ", "@Invalid()", "a=b;c", "\"q\"", "1\\2"}) {
    platform::save_setting("Raro", "v", value);
    EXPECT_EQ(platform::get_setting("Raro", "v"), value);
  }
  platform::save_setting("Vorlan", "Left", "");  // an empty value is a value
  EXPECT_EQ(platform::get_setting("Vorlan", "Left", "x"), "");
  platform::delete_setting("Vorlan", "Left");
  EXPECT_EQ(platform::get_setting("Vorlan", "Left", "gone"), "gone");
  EXPECT_EQ(platform::get_setting("Vorlan", "Top"), "0");

  // Everything stays in the folder given.
  int files = 0;
  // Each regular file adds 1 to the sum: the three sections saved above share a single file.
  for (const auto& e : fs::directory_iterator(dir.path().toStdString())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  platform::set_settings_folder({});
}

// Seven of the numbers are sampled: 1 is a blue at half strength (128), 12 a red at full strength
// (255), and grey 7 is lighter than grey 8.
TEST(Palette, SixteenColoursByNumber) {
  struct Case {
    int number;
    QColor colour;
  } cases[] = {{0, QColor(0, 0, 0)},      {1, QColor(0, 0, 128)},   {7, QColor(192, 192, 192)},
               {8, QColor(128, 128, 128)}, {12, QColor(255, 0, 0)}, {14, QColor(255, 255, 0)},
               {15, QColor(255, 255, 255)}};
  for (const auto& c : cases) EXPECT_EQ(platform::palette_colour(c.number), c.colour) << c.number;
}

TEST(Modal, AHookPlaysTheUsersPart) {
  int shown = 0;
  // The hook is run by show_modal in place of a user; its accept() supplies the result checked
  // below.
  platform::set_modal_hook([&](QDialog& d) {
    ++shown;
    d.accept();
  });
  QDialog dialog;
  platform::show_modal(dialog);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  platform::set_modal_hook({});
}

}  // namespace
