#pragma once
// The general application started on a fresh drive with the panel's helpers:
// clicks by page and button, the visible buttons, and the selection files.

#include <QPushButton>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../geometry/geo_fixture.h"
#include "forms/forms.h"
#include "commands/panel.h"
#include "commands/panel_selection.h"
#include "commands/state.h"
#include "platform/palette.h"

class PanelTest : public GeoTest {
 protected:
  PanelTest() { frame::state().int_settings[frame::kRegisteredCurveCount] = 1; }

  // Clicks button b of the panel (through its Click event).
  void click(int b) { commands::uno_Click(b); }
  // Opens command page `page` from the general page.
  void open_page(int page) {
    commands::state().menu_page = 0;
    if (page == 4) {  // general-page button 4 is unavailable: page 4 comes by paging
      click(3);
      click(12);
      return;
    }
    click(page);
  }
  // Arms the command of button b of `page`.
  void arm(int page, int b) {
    open_page(page);
    click(b);
  }
  std::set<int> shown() const {
    std::set<int> out;
    for (int b = 1; b <= 18; ++b)
      if (!forms::Vorlan().uno.at(b)->isHidden()) out.insert(b);
    return out;
  }
  static QString caption(int b) { return forms::Vorlan().uno.at(b)->text(); }
  static QString text_of(int n) { return rt::to_qstring(frame::text(n)); }
  static QColor face(int b) { return forms::Vorlan().uno.at(b)->palette().color(QPalette::Button); }

  // Writes a selection file record by record.
  void select(commands::SelectionFile f, const std::vector<int32_t>& records) {
    std::string bytes(records.size() * 4, '\0');
    std::memcpy(bytes.data(), records.data(), bytes.size());
    rt::files().close(91);
    rt::files().open_output(91, commands::selection_path(f));
    rt::files().close(91);
    rt::files().open_binary(91, commands::selection_path(f));
    if (!bytes.empty()) rt::files().put_bytes(91, 1, bytes);
    rt::files().close(91);
  }
  std::vector<int32_t> selection(commands::SelectionFile f) {
    const std::string bytes = drive.read(commands::selection_path(f));
    std::vector<int32_t> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
  }
  size_t boxes_with(int text_number) {
    size_t n = 0;
    for (const auto& r : drive.boxes().records())
      if (r.text() == frame::text(text_number)) ++n;
    return n;
  }
};
