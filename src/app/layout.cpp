// The main window's layout by application: controls by fixed fractions of
// the client area, the side forms, the toolbar forms, the two button panels,
// the drawing surface's aspect ratio and scale, and the repaint.
#include "app/layout.h"
#include "app/main_window.h"

#include <cmath>

#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "app/view_calls.h"
#include "platform/palette.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/state.h"
#include "view/surface.h"

namespace app {

using namespace frame;
using namespace forms;

// Places 18 buttons in three rows of six; entry 0 stays unused so that the index is the button
// number. Each button is 1/6.2 of the width, and the rest is shared among seven gaps. With W1 =
// 6200 a button is 1000 wide, g is 200, and button 2 starts at 2 * 200 / 7 + 1000, about 1057.
// With H1 = 3330 the height is 1000 and the lower two rows start at 1200 and 2250.
std::array<ButtonRect, 19> panel_button_geometry(double W1, double H1) {
  std::array<ButtonRect, 19> r{};
  const double g = W1 - 6 * W1 / 6.2;
  const double tops[3] = {((H1 - 100) - 3 * (H1 - 100) / 3.2) * 1 / 4 + 100,
                          ((H1 - 130) - 3 * (H1 - 130) / 3.2) * 2 / 4 + 100 + (H1 - 130) / 3.2,
                          ((H1 - 130) - 3 * (H1 - 130) / 3.2) * 3 / 4 + 100 + 2 * (H1 - 130) / 3.2};
  // In a very small frame the formula can reach zero or less, and 1 keeps the size positive.
  const double w = W1 / 6.2 > 0 ? W1 / 6.2 : 1;
  const double h = (H1 - 130) / 3.2 > 0 ? (H1 - 130) / 3.2 : 1;
  for (int b = 1; b <= 18; ++b) {
    // Button 8 gives row 1, counted from 0, and column 2, counted from 1.
    const int row = (b - 1) / 6, col = 1 + (b - 1) % 6;
    r[size_t(b)] = {col * g / 7 + (col - 1) * W1 / 6.2, tops[row], w, h};
  }
  return r;
}

// Places 48 buttons in 24 rows of two, odd numbers on the left and even ones on the right; entry 0
// stays unused. With W4 = 2200 a button is 1000 wide and the columns start at 66 and 1133 after
// rounding down. With H4 = 2520 the first two rows start at 100 and 201.
std::array<ButtonRect, 49> bar_button_geometry(double W4, double H4) {
  std::array<ButtonRect, 49> r{};
  const double w = W4 / 2.2 > 0 ? W4 / 2.2 : 1;
  const double h = (H4 - 130) / 24.2 > 0 ? (H4 - 130) / 24.2 : 1;
  const double odd_left = std::floor((W4 - 2 * W4 / 2.2) / 3);
  const double even_left = std::floor(2 * (W4 - 2 * W4 / 2.2) / 3 + W4 / 2.2);
  for (int k = 1; k <= 24; ++k) {
    const double top =
        std::floor(((H4 - 100) - 24 * (H4 - 100) / 24.2) * k / 25 + 100 + (H4 - 100) * (k - 1) / 24.2);
    r[size_t(2 * k - 1)] = {odd_left, top, w, h};
    r[size_t(2 * k)] = {even_left, top, w, h};
  }
  return r;
}

// This is the height formula of bar_button_geometry with four times the height of Frame1 in place
// of H4. A height of 637.5 gives (2550 - 130) / 24.2 = 100.
double toolbar_button_height(double frame1_height_tw) {
  const double h = (frame1_height_tw * 4 - 130) / 24.2;
  return h > 0 ? h : 1;
}

namespace {
void layout_toolbar_forms(VorlanForm& win, double frame1_height_tw, double surface_width_tw, double toolbar_form_top);

// The modes that keep the surface as steps 3 and 4 of Form_Resize leave it; the others have it
// placed again in step 8.
bool group_a(int m) { return m == 2 || template_mode(m) || m == 17 || m == 18 || (m >= 20 && m <= 22); }


void place_in_frame(QWidget* w, const ButtonRect& r) {
  // Sizes are raised to at least one pixel, since a small value in twips can round down to zero.
  w->setGeometry(twips_to_pixels(r.left), twips_to_pixels(r.top), std::max(1, twips_to_pixels(r.width)),
                 std::max(1, twips_to_pixels(r.height)));
}
}  // namespace

}  // namespace app

namespace app {

using namespace frame;
using namespace forms;

// Places the controls in the window's own scale first, then measures the results in twips for the
// button frames and toolbar forms, and finally sets the drawing scale and repaints. Later steps
// deliberately overwrite earlier ones for particular modes, so their order matters. An empty
// argument to place or set_form_tw leaves that side as it is.
void Form_Resize(VorlanForm& win) {
  State& s = state();
  const int m = s.app_mode;
  if (m == 19) return;                                                     // 1
  // Until the layout is marked ready, only the two side forms are positioned, from the current
  // size of the surface.
  if (s.layout_ready == 0) {
    const double w = win.box(win.Picture1).width, h = win.box(win.Picture1).height;
    set_form_tw(&cogepun(), w * 0.85, h * 0.1);
    set_form_tw(&aproximacion(), w * 0.05, h * 0.1);
    return;
  }
  // A minimised window keeps its last layout.
  if (win.isMinimized()) return;
  rt::Trap t("Form_Resize ");
  // The scale runs from -1000 to 1000, so SW and SH are 2000, and SW * -1000 / 2000 is the left
  // edge. Positions are written as fractions of SW and SH so that they still hold when mode 15
  // changes the scale.
  win.set_scale(-1000, -1000, 1000, 1000);                                     // 2
  double SW = win.ScaleWidth(), SH = win.ScaleHeight();
  // Distance from the top of the surface to the bottom edge of the window. It reads the current
  // top, so the surface must have been moved before this is called.
  const auto space_below_toolbar = [&] { return SH * 1000 / 2000 - win.box(win.Picture1).top; };
  if (!template_mode(m)) {                                                 // 3
    t([&] { win.place(win.Picture1, SW * -1000 / 2000, win.box(win.tbToolBar).top + win.box(win.tbToolBar).height, SW * 1830 / 2000); });
    // The surface takes 0.8 of the space, and step 5 gives 0.15 to Frame1 and 0.05 to textoinf,
    // which together fill it. With the top at -900 the space is 1900, split into 1520, 285 and 95.
    t([&] { win.place(win.Picture1, std::nullopt, std::nullopt, std::nullopt, space_below_toolbar() * 0.8); });
  }
  if (compensation_mode(m)) {                                              // 4
    // Here the surface starts at the window's top edge and covers 1610 of the 2000 units,
    // replacing the placement of step 3.
    t([&] { win.place(win.Picture1, std::nullopt, SH * -1000 / 2000, std::nullopt, SH * 1610 / 2000); });
    t([&] { win.lastcommand->raise(); });
    t([&] { set_form_tw(&aproximacion(), std::nullopt, SH * 600 / 2000); });
  }
  t([&] {                                                                  // 5
    const VorlanForm::Box p = win.box(win.Picture1);
    const double sbt = space_below_toolbar();
    win.place(win.Frame1, SW * -501 / 1000, p.top + p.height, SW * 917 / 1000, sbt * 0.15);
    win.place(win.Frame4, p.left + p.width, p.top, SW * 84 / 1000, p.height);
    win.place(win.masinfo, SW * -490 / 1000, SH * 320 / 1000, SW * 870 / 1000, SH * 100 / 1000);
    win.place(win.Text1, SW * -599 / 1000, SH * 320 / 1000, SW * 1970 / 1000, SH * 1150 / 1000);
    // Frame1 is read back after it has been placed, because textoinf goes directly below it.
    const VorlanForm::Box f1 = win.box(win.Frame1);
    win.place(win.textoinf, SW * -500 / 1000, f1.top + f1.height, SW * 916 / 1000, sbt * 0.05);
    // Frame1 ends at -501 + 917 = 416 thousandths of the width, which is where this picture
    // begins.
    win.place(win.pictureinfb, SW * 416 / 1000, p.top + p.height, SW * 85 / 1000, sbt * 0.2);
  });
  if (!group_a(m)) {                                                        // 8
    t([&] { win.place(win.Picture1, SW * -1000 / 2000, win.box(win.tbToolBar).top + win.box(win.tbToolBar).height, SW * 1830 / 2000, SH * 1540 / 2000); });
    // The compensation placement is repeated because the line above has just overwritten it.
    if (compensation_mode(m)) {
      t([&] { win.place(win.Picture1, std::nullopt, SH * -1000 / 2000, std::nullopt, SH * 1610 / 2000); });
      t([&] { set_form_tw(&aproximacion(), std::nullopt, SH * 600 / 2000); });
    }
    t([&] { picture_scale(*win.Picture1, -1000, -1000, 1000, 1000); });
    if (m == 15) {
      win.set_scale(-145, -145, 145, 145);
      picture_scale(*win.Picture1, -145, -145, 145, 145);
      t([&] { win.place(win.Picture1, -145, -145, 290, 290); });
      // The sizes are read again after the change of scale. With SW = 290, a left position of -320
      // / 1000 becomes -92.8 in the new units.
      SW = win.ScaleWidth();
      SH = win.ScaleHeight();
    }
  }
  t([&] {                                                                  // 9
    // The two grids stand side by side, from -490 to -40 and from 10 to 460 thousandths of the
    // width.
    win.place(win.flex1, SW * -490 / 1000, SH * -490 / 1000, SW * 450 / 1000, SH * 500 / 1000);
    win.place(win.Flex2, SW * 10 / 1000, SH * -490 / 1000, SW * 450 / 1000, SH * 500 / 1000);
    win.place(win.relacplant, std::nullopt, SH * 120 / 1000, SW * 125 / 1000, SH * 200 / 1000);
  });
  if (template_mode(m)) {                                                  // 10
    t([&] {
      // In the template modes this replaces the place below Frame1 that step 5 gave to textoinf.
      win.place(win.textoinf, SW * -490 / 1000, SH * 400 / 1000, SW * 916 / 1000, SH * 25 / 1000);
      win.textoinf->show();
      win.textoinf->raise();
    });
  }
  t([&] {                                                                  // 11
    win.place(win.hojas1, SW * -250 / 1000, SH * 60 / 1000, SW * 150 / 1000);
    win.place(win.Hojas2, SW * 10 / 1000, SH * 60 / 1000, SW * 150 / 1000);
    win.place(win.plantList, SW * -250 / 1000, SH * 150 / 1000, SW * 450 / 1000, SH * 150 / 1000);
    // The three trees share one rectangle, so they cover one another when more than one is shown.
    for (QWidget* tv : std::initializer_list<QWidget*>{win.TreeView1, win.TreeView2, win.TreeView3})
      win.place(tv, SW * 250 / 1000, SH * 100 / 1000, SW * 210 / 1000, SH * 250 / 1000);
    win.place(win.lastmensaje, SW * 450 / 2000, SH * -940 / 2000, SW * 300 / 2000, SH * 100 / 2000);
    win.place(win.lastmensajeb, SW * -900 / 2000, SH * -940 / 2000, SW * 300 / 2000, SH * 100 / 2000);
    win.place(win.lastmensajec, 0, SH * -940 / 2000, SW * 300 / 2000, SH * 100 / 2000);
  });
  if (compensation_mode(m)) {                                              // 12
    t([&] {
      // The wider middle message needs a new arrangement. In 2000ths of the width the three now
      // run from -500 to -200, from -175 to 125 and from 150 to 700, without overlapping.
      win.place(win.lastmensajeb, SW * 150 / 2000, SH * -940 / 2000, SW * 550 / 2000, SH * 100 / 2000);
      win.place(win.lastmensaje, SW * -500 / 2000, SH * -940 / 2000, SW * 300 / 2000, SH * 100 / 2000);
      win.place(win.lastmensajec, SW * -175 / 2000, SH * -940 / 2000, SW * 300 / 2000, SH * 100 / 2000);
    });
  }
  if (m == 2) {                                                             // 13
    t([&] {
      win.place(win.relacplant, 0, SH * 120 / 1000, SW * 600 / 1000, SH * 200 / 1000);
      win.place(win.plantList, SW * 610 / 1000, SH * 150 / 1000, SW * 100 / 1000, SH * 150 / 1000);
    });
  }
  if (template_mode(m)) {                                                  // 14
    t([&] {
      win.place(win.Command1, SW * 250 / 1000, SH * 360 / 1000, SW * 100 / 1000);
      win.place(win.Command2, SW * 360 / 1000, SH * 360 / 1000, SW * 100 / 1000);
      // The three boxes start 19 thousandths apart and are 17 high, which leaves a gap of 2
      // between them.
      win.place(win.Text8, SW * 230 / 1000, SH * 40 / 1000, SW * 230 / 1000, SH * 17 / 1000);
      win.place(win.Text9, SW * 230 / 1000, SH * 59 / 1000, SW * 230 / 1000, SH * 17 / 1000);
      win.place(win.Text10, SW * 230 / 1000, SH * 78 / 1000, SW * 230 / 1000, SH * 17 / 1000);
      win.place(win.Text4, SW * -245 / 1000, SH * -220 / 1000, SW * 425 / 1000, SH * 30 / 1000);
      win.place(win.Text6, SW * -245 / 1000, SH * -420 / 1000, SW * 225 / 1000, SH * 30 / 1000);
      win.place(win.Text7, 0, SH * -420 / 1000, SW * 225 / 1000, SH * 30 / 1000);
      // Only the left side changes; the top and size from step 9 remain.
      win.place(win.relacplant, SW * -490 / 1000, std::nullopt);
    });
  }
  if (m == 15) {                                                            // 15
    t([&] {
      win.place(win.List1, SW * -320 / 1000, SH * -495 / 1000, SW * 75 / 1000, SH * 100 / 1000);
      win.place(win.opciones_frame[0], SW * -495 / 1000, SH * -495 / 1000, SW * 165 / 1000, SH * 500 / 1000);
      win.List1->show();
      win.List1->raise();
      win.opciones_frame[0]->show();
      win.opciones_frame[0]->raise();
      win.place(win.Frame2, SW * -495 / 1000, SH * 340 / 1000, SW * 500 / 1000, SH * 115 / 1000);
      win.Frame2->show();
      win.Frame2->raise();
    });
  }
  if (m == 17 || m == 18) {                                                 // 16
    t([&] { win.place(win.opciones_frame[1], SW * -495 / 1000, SH * -495 / 1000, SW * 165 / 1000, SH * 600 / 1000); });
  }
  if (m == 15) {                                                            // 17
    win.opciones_frame[0]->raise();
    win.Frame2->raise();
  }
  // 18: measuring in twips.
  const double frame1_height_tw = win.height_tw(win.Frame1), frame1_width_tw = win.width_tw(win.Frame1);
  const double frame4_height_tw = win.height_tw(win.Frame4), frame4_width_tw = win.width_tw(win.Frame4);
  const double surface_width_tw = win.width_tw(win.Picture1);
  const double toolbar_top_tw = win.tbToolBar->y() * kTwipsPerPixel, toolbar_height_tw = win.height_tw(win.tbToolBar);
  const double window_top_tw = win.y() * kTwipsPerPixel;
  // Height of the window not taken by the toolbar, surface, Frame1 and textoinf. A window of 12000
  // twips with 600, 9000, 1500 and 500 leaves 400, and the toolbar forms are lowered by that much.
  const double lower_rest_tw = win.height() * kTwipsPerPixel - toolbar_height_tw - win.height_tw(win.Picture1) - frame1_height_tw -
                               win.height_tw(win.textoinf);
  // Mode 15 may have left the scale at 145. The toolbar forms take their width from ScaleWidth,
  // and the parked list below uses fixed coordinates, so both need the scale of 1000 back.
  win.set_scale(-1000, -1000, 1000, 1000);
  SW = win.ScaleWidth();
  SH = win.ScaleHeight();
  t([&] {                                                                  // 19
    layout_toolbar_forms(win, frame1_height_tw, surface_width_tw,
                         window_top_tw + toolbar_top_tw + toolbar_height_tw + lower_rest_tw);
  });

  // The command buttons and the second-level buttons, in twips of their frames.
  t([&] {
    // The frames were measured after their final placement; taking the sizes earlier would fit the
    // buttons to the previous window size.
    const auto panel = panel_button_geometry(frame1_width_tw, frame1_height_tw);
    for (int b = 1; b <= 18; ++b) place_in_frame(win.uno[b], panel[size_t(b)]);
  });
  t([&] {
    const auto bar = bar_button_geometry(frame4_width_tw, frame4_height_tw);
    for (int b = 1; b <= 48; ++b) place_in_frame(win.dos[b], bar[size_t(b)]);
  });
  t([&] {                                                                  // parked controls
    win.lospuntos->hide();
    win.place(win.lospuntos, -980, -800, 280, 900);
    win.Labels[8]->hide();
  });
  t([&] {                                                                  // the status button
    // A quarter of the width, centred at the top edge: with SW = 2000 it runs from -250 to 250.
    win.place(win.lastcommand, -125.0 / 1000 * SW, -500.0 / 1000 * SH, 250.0 / 1000 * SW, 30.0 / 1000 * SH);
    QPalette p = win.lastcommand->palette();
    p.setColor(QPalette::Button, platform::palette_colour(4));
    win.lastcommand->setPalette(p);
  });
  view::State& v = view::state();
  t([&] {                                                                  // aspect ratio
    // The surface has 2000 units along both axes, whatever its shape. At 12000 by 8000 twips a
    // unit is 6 twips across and 4 down, and the ratio is 1.5. A horizontal scale of 2 then needs
    // a vertical scale of 3, so that both give 12 twips and shapes keep their proportions.
    v.view_aspect_ratio = win.width_tw(win.Picture1) / win.height_tw(win.Picture1);
    if (m == 15) v.view_aspect_ratio = 1.0;
    v.view_scale_y = v.view_scale_x * v.view_aspect_ratio;
  });
  t([&] { picture_scale(*win.Picture1, -1000, -1000, 1000, 1000); });
  if (m == 15) {
    // Returns to the scale of mode 15 after the stretch above that needed 1000.
    win.set_scale(-145, -145, 145, 145);
    t([&] { picture_scale(*win.Picture1, -145, -145, 145, 145); });
    t([&] { win.place(win.Picture1, -145, -145, 290, 290); });
  }
  // The repaint comes last because it depends on the new size, scale and aspect ratio.
  t([&] {
    win.Picture1->clear();
    view::painting();
  });
}

namespace {
void layout_toolbar_forms(VorlanForm& win, double frame1_height_tw, double surface_width_tw, double toolbar_form_top) {
  const double SW = win.ScaleWidth();
  const double h = toolbar_button_height(frame1_height_tw);
  // Stacks the buttons of one toolbar form in a column and reports whether the form was visible
  // before. It counts the visible buttons and then places numbers 1 to n, so it relies on the
  // visible ones having the lowest numbers. Button 0 is not touched.
  auto stack = [&](ToolbarForm& f, int last, const Bytes* gap_caption) {
    const bool was_visible = f.isVisible();
    f.show();
    set_form_tw(&f, std::nullopt, toolbar_form_top);
    int n = 0;
    for (int i = 1; i <= last; ++i) {
      if (f.dos.count(i) && f.dos[i]->isVisibleTo(&f)) ++n;
    }
    double y = 0;
    const double step = f.dos[1]->height() * kTwipsPerPixel;
    // With SW = 2000 this is 1200, used as twips for both the buttons and the form.
    const double button_width = SW * 600 / 1000;
    for (int i = 1; i <= n; ++i) {
      // An empty space, as high as button 1 was before this pass, is left above the button with
      // this caption.
      if (gap_caption && rt::from_qstring(f.dos[i]->text()) == *gap_caption) y += step;
      f.dos[i]->setGeometry(twips_to_pixels(0), twips_to_pixels(y), std::max(1, twips_to_pixels(button_width)),
                            std::max(1, twips_to_pixels(h)));
      // Button 1 already has its new height here, since it is the first to be resized.
      y += f.dos[1]->height() * kTwipsPerPixel;
    }
    // The form's right edge meets that of the surface: with the window's left at 0 and a surface
    // of 9000 twips, a form 1200 wide starts at 7800.
    set_form_tw(&f, form_left_tw(&win) + surface_width_tw - button_width, std::nullopt, button_width, y);
    return was_visible;
  };
  // texts: 3286
  const Bytes gap = text(3286);
  const bool selem_visible = stack(Selem(), Selem().button_count() - 1, &gap);
  const bool stipo_visible = stack(Stipo(), 4, nullptr);
  Selem().show();
  Selem().raise();
  // stack shows each form while working on it, so a form that was hidden before is hidden again
  // here.
  if (!selem_visible) Selem().hide();
  Stipo().show();
  Stipo().raise();
  if (!stipo_visible) Stipo().hide();
}

}  // namespace

void Timer2_Timer(VorlanForm& win) {
  rt::Trap t("Timer2_Timer ");
  view::State& v = view::state();
  if (v.repaint_request != 2) return;
  // The request is cleared before painting, so one made during the repaint is kept for the next
  // tick. Values other than 2 are left untouched.
  v.repaint_request = 0;
  t([&] { win.Picture1->clear(); });
  t([&] { view::painting(); });
}

}  // namespace app
