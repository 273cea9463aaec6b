/*
 * Clicks change integer flags in frame::State first and the button is then painted from the flag,
 * so the state never depends on a colour. One table maps a button number to its filter flag, and
 * both the single toggle and the all-on or all-off pass go through it. The snap modes are cleared
 * as a group before one is set.
 */
#include "commands/toolbars.h"

#include <QPalette>
#include <QPushButton>
#include <array>

#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "platform/palette.h"
#include "runtime/trap.h"

namespace commands {

namespace {

void paint(QPushButton* b, bool on) {
  QPalette p = b->palette();
  p.setColor(QPalette::Button, on ? platform::palette_colour(4) : platform::system_colour(15));
  b->setPalette(p);
}

// The filter of entity button i (1..9).
int& filter(int i) {
  frame::State& s = frame::state();
  std::array<int*, 10> flags{nullptr,          &s.select_points,          &s.select_lines,
                             &s.select_circles, &s.select_curves,          &s.select_surfaces,
                             &s.select_measured_points, &s.select_saved_points, &s.select_tool_paths,
                             &s.select_groups};
  // The range check of at() stops an i above 9, but 0 would reach the null entry, so callers must
  // keep i within 1 to 9.
  return *flags.at(size_t(i));
}

// "Todos" and "Ninguno": every visible button but those captioned with the
// two texts given.
void all_filters(rt::Trap& t, bool on, int skip_a, int skip_b) {
  forms::SelemForm& f = forms::Selem();
  const int last = f.button_count() - 1;
  for (int i = 1; i <= last; ++i) {
    t([&] {
      // The excluded buttons are recognised by caption, not number, and they and the hidden ones
      // keep both colour and flag.
      const rt::Bytes caption = rt::from_qstring(f.dos.at(i)->text());
      if (caption == frame::text(skip_a) || caption == frame::text(skip_b)) return;
      if (f.dos.at(i)->isHidden()) return;
      paint(f.dos.at(i), on);
      // Buttons above 9 have no filter behind them and are only painted.
      if (i <= 9) filter(i) = on ? 1 : 0;
    });
  }
}

}  // namespace

void Selem_dos_Click(int index) {
  rt::Trap t("dos_Click ");
  forms::SelemForm& f = forms::Selem();
  if (index >= 1 && index <= 9) {
    int& flag = filter(index);
    // Any value other than 1 counts as off, so the first click on it gives 1.
    flag = flag == 1 ? 0 : 1;
    t([&] { paint(f.dos.at(index), flag == 1); });
  } else if (index == 10) {
    // texts: 4694 4695
    all_filters(t, true, 4694, 4695);
  } else if (index == 11) {
    // texts: 4696 4697
    all_filters(t, false, 4696, 4697);
  }
  t([&] {
    f.dos.at(0)->setDefault(true);
    f.dos.at(0)->setFocus();
  });
}

void Stipo_dos_Click(int index) {
  rt::Trap t("dos_Click ");
  frame::State& s = frame::state();
  forms::StipoForm& f = forms::Stipo();
  t([&] {
    for (int i = 1; i <= 4; ++i) paint(f.dos.at(i), false);
  });
  // Clearing all four first keeps the modes exclusive: with snap_end at 1, button 2 leaves only
  // snap_point at 1. Clicking the mode already on keeps it on.
  s.snap_end = s.snap_point = s.snap_nearest = s.snap_screen = 0;
  std::array<int*, 5> flags{nullptr, &s.snap_end, &s.snap_point, &s.snap_nearest, &s.snap_screen};
  if (index >= 1 && index <= 4) {
    *flags.at(size_t(index)) = 1;
    t([&] { paint(f.dos.at(index), true); });
  }
}

}  // namespace commands
