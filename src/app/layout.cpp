// The main window's layout by application: controls by fixed fractions of
// the client area, the side forms, the toolbar forms, the two button panels,
// the drawing surface's aspect ratio and scale, and the repaint.
#include "app/layout.h"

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

std::array<ButtonRect, 19> panel_button_geometry(double W1, double H1) {
  std::array<ButtonRect, 19> r{};
  const double g = W1 - 6 * W1 / 6.2;
  const double tops[3] = {((H1 - 100) - 3 * (H1 - 100) / 3.2) * 1 / 4 + 100,
                          ((H1 - 130) - 3 * (H1 - 130) / 3.2) * 2 / 4 + 100 + (H1 - 130) / 3.2,
                          ((H1 - 130) - 3 * (H1 - 130) / 3.2) * 3 / 4 + 100 + 2 * (H1 - 130) / 3.2};
  const double w = W1 / 6.2 > 0 ? W1 / 6.2 : 1;
  const double h = (H1 - 130) / 3.2 > 0 ? (H1 - 130) / 3.2 : 1;
  for (int b = 1; b <= 18; ++b) {
    const int row = (b - 1) / 6, col = 1 + (b - 1) % 6;
    r[size_t(b)] = {col * g / 7 + (col - 1) * W1 / 6.2, tops[row], w, h};
  }
  return r;
}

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

double toolbar_button_height(double frame1_height_tw) {
  const double h = (frame1_height_tw * 4 - 130) / 24.2;
  return h > 0 ? h : 1;
}

namespace {
bool group_a(int m) { return m == 2 || template_mode(m) || m == 17 || m == 18 || (m >= 20 && m <= 22); }


void place_in_frame(QWidget* w, const ButtonRect& r) {
  w->setGeometry(twips_to_pixels(r.left), twips_to_pixels(r.top), std::max(1, twips_to_pixels(r.width)),
                 std::max(1, twips_to_pixels(r.height)));
}
}  // namespace

}  // namespace app

namespace forms {

using namespace frame;
using namespace app;

void VorlanForm::Form_Resize() {
  State& s = state();
  const int m = s.app_mode;
  if (m == 19) return;                                                     // 1
  if (s.layout_ready == 0) {
    const double w = box(Picture1).width, h = box(Picture1).height;
    set_form_tw(&cogepun(), w * 0.85, h * 0.1);
    set_form_tw(&aproximacion(), w * 0.05, h * 0.1);
    return;
  }
  if (isMinimized()) return;
  rt::Trap t("Form_Resize ");
  set_scale(-1000, -1000, 1000, 1000);                                     // 2
  double SW = ScaleWidth(), SH = ScaleHeight();
  const auto space_below_toolbar = [&] { return SH * 1000 / 2000 - box(Picture1).top; };
  if (!template_mode(m)) {                                                 // 3
    t([&] { place(Picture1, SW * -1000 / 2000, box(tbToolBar).top + box(tbToolBar).height, SW * 1830 / 2000); });
    t([&] { place(Picture1, std::nullopt, std::nullopt, std::nullopt, space_below_toolbar() * 0.8); });
  }
  if (compensation_mode(m)) {                                              // 4
    t([&] { place(Picture1, std::nullopt, SH * -1000 / 2000, std::nullopt, SH * 1610 / 2000); });
    t([&] { lastcommand->raise(); });
    t([&] { set_form_tw(&aproximacion(), std::nullopt, SH * 600 / 2000); });
  }
  t([&] {                                                                  // 5
    const Box p = box(Picture1);
    const double sbt = space_below_toolbar();
    place(Frame1, SW * -501 / 1000, p.top + p.height, SW * 917 / 1000, sbt * 0.15);
    place(Frame4, p.left + p.width, p.top, SW * 84 / 1000, p.height);
    place(masinfo, SW * -490 / 1000, SH * 320 / 1000, SW * 870 / 1000, SH * 100 / 1000);
    place(Text1, SW * -599 / 1000, SH * 320 / 1000, SW * 1970 / 1000, SH * 1150 / 1000);
    const Box f1 = box(Frame1);
    place(textoinf, SW * -500 / 1000, f1.top + f1.height, SW * 916 / 1000, sbt * 0.05);
    place(pictureinfb, SW * 416 / 1000, p.top + p.height, SW * 85 / 1000, sbt * 0.2);
  });
  if (!group_a(m)) {                                                        // 8
    t([&] { place(Picture1, SW * -1000 / 2000, box(tbToolBar).top + box(tbToolBar).height, SW * 1830 / 2000, SH * 1540 / 2000); });
    if (compensation_mode(m)) {
      t([&] { place(Picture1, std::nullopt, SH * -1000 / 2000, std::nullopt, SH * 1610 / 2000); });
      t([&] { set_form_tw(&aproximacion(), std::nullopt, SH * 600 / 2000); });
    }
    t([&] { picture_scale(*Picture1, -1000, -1000, 1000, 1000); });
    if (m == 15) {
      set_scale(-145, -145, 145, 145);
      picture_scale(*Picture1, -145, -145, 145, 145);
      t([&] { place(Picture1, -145, -145, 290, 290); });
      SW = ScaleWidth();
      SH = ScaleHeight();
    }
  }
  t([&] {                                                                  // 9
    place(flex1, SW * -490 / 1000, SH * -490 / 1000, SW * 450 / 1000, SH * 500 / 1000);
    place(Flex2, SW * 10 / 1000, SH * -490 / 1000, SW * 450 / 1000, SH * 500 / 1000);
    place(relacplant, std::nullopt, SH * 120 / 1000, SW * 125 / 1000, SH * 200 / 1000);
  });
  if (template_mode(m)) {                                                  // 10
    t([&] {
      place(textoinf, SW * -490 / 1000, SH * 400 / 1000, SW * 916 / 1000, SH * 25 / 1000);
      textoinf->show();
      textoinf->raise();
    });
  }
  t([&] {                                                                  // 11
    place(hojas1, SW * -250 / 1000, SH * 60 / 1000, SW * 150 / 1000);
    place(Hojas2, SW * 10 / 1000, SH * 60 / 1000, SW * 150 / 1000);
    place(plantList, SW * -250 / 1000, SH * 150 / 1000, SW * 450 / 1000, SH * 150 / 1000);
    for (QWidget* tv : std::initializer_list<QWidget*>{TreeView1, TreeView2, TreeView3})
      place(tv, SW * 250 / 1000, SH * 100 / 1000, SW * 210 / 1000, SH * 250 / 1000);
    place(lastmensaje, SW * 450 / 2000, SH * -940 / 2000, SW * 300 / 2000, SH * 100 / 2000);
    place(lastmensajeb, SW * -900 / 2000, SH * -940 / 2000, SW * 300 / 2000, SH * 100 / 2000);
    place(lastmensajec, 0, SH * -940 / 2000, SW * 300 / 2000, SH * 100 / 2000);
  });
  if (compensation_mode(m)) {                                              // 12
    t([&] {
      place(lastmensajeb, SW * 150 / 2000, SH * -940 / 2000, SW * 550 / 2000, SH * 100 / 2000);
      place(lastmensaje, SW * -500 / 2000, SH * -940 / 2000, SW * 300 / 2000, SH * 100 / 2000);
      place(lastmensajec, SW * -175 / 2000, SH * -940 / 2000, SW * 300 / 2000, SH * 100 / 2000);
    });
  }
  if (m == 2) {                                                             // 13
    t([&] {
      place(relacplant, 0, SH * 120 / 1000, SW * 600 / 1000, SH * 200 / 1000);
      place(plantList, SW * 610 / 1000, SH * 150 / 1000, SW * 100 / 1000, SH * 150 / 1000);
    });
  }
  if (template_mode(m)) {                                                  // 14
    t([&] {
      place(Command1, SW * 250 / 1000, SH * 360 / 1000, SW * 100 / 1000);
      place(Command2, SW * 360 / 1000, SH * 360 / 1000, SW * 100 / 1000);
      place(Text8, SW * 230 / 1000, SH * 40 / 1000, SW * 230 / 1000, SH * 17 / 1000);
      place(Text9, SW * 230 / 1000, SH * 59 / 1000, SW * 230 / 1000, SH * 17 / 1000);
      place(Text10, SW * 230 / 1000, SH * 78 / 1000, SW * 230 / 1000, SH * 17 / 1000);
      place(Text4, SW * -245 / 1000, SH * -220 / 1000, SW * 425 / 1000, SH * 30 / 1000);
      place(Text6, SW * -245 / 1000, SH * -420 / 1000, SW * 225 / 1000, SH * 30 / 1000);
      place(Text7, 0, SH * -420 / 1000, SW * 225 / 1000, SH * 30 / 1000);
      place(relacplant, SW * -490 / 1000, std::nullopt);
    });
  }
  if (m == 15) {                                                            // 15
    t([&] {
      place(List1, SW * -320 / 1000, SH * -495 / 1000, SW * 75 / 1000, SH * 100 / 1000);
      place(opciones_frame[0], SW * -495 / 1000, SH * -495 / 1000, SW * 165 / 1000, SH * 500 / 1000);
      List1->show();
      List1->raise();
      opciones_frame[0]->show();
      opciones_frame[0]->raise();
      place(Frame2, SW * -495 / 1000, SH * 340 / 1000, SW * 500 / 1000, SH * 115 / 1000);
      Frame2->show();
      Frame2->raise();
    });
  }
  if (m == 17 || m == 18) {                                                 // 16
    t([&] { place(opciones_frame[1], SW * -495 / 1000, SH * -495 / 1000, SW * 165 / 1000, SH * 600 / 1000); });
  }
  if (m == 15) {                                                            // 17
    opciones_frame[0]->raise();
    Frame2->raise();
  }
  // 18: measuring in twips.
  const double frame1_height_tw = height_tw(Frame1), frame1_width_tw = width_tw(Frame1);
  const double frame4_height_tw = height_tw(Frame4), frame4_width_tw = width_tw(Frame4);
  const double surface_width_tw = width_tw(Picture1);
  const double toolbar_top_tw = tbToolBar->y() * kTwipsPerPixel, toolbar_height_tw = height_tw(tbToolBar);
  const double window_top_tw = y() * kTwipsPerPixel;
  const double lower_rest_tw = height() * kTwipsPerPixel - toolbar_height_tw - height_tw(Picture1) - frame1_height_tw -
                               height_tw(textoinf);
  set_scale(-1000, -1000, 1000, 1000);
  SW = ScaleWidth();
  SH = ScaleHeight();
  t([&] {                                                                  // 19
    layout_toolbar_forms(frame1_height_tw, surface_width_tw,
                         window_top_tw + toolbar_top_tw + toolbar_height_tw + lower_rest_tw);
  });

  // The command buttons and the second-level buttons, in twips of their frames.
  t([&] {
    const auto panel = panel_button_geometry(frame1_width_tw, frame1_height_tw);
    for (int b = 1; b <= 18; ++b) place_in_frame(uno[b], panel[size_t(b)]);
  });
  t([&] {
    const auto bar = bar_button_geometry(frame4_width_tw, frame4_height_tw);
    for (int b = 1; b <= 48; ++b) place_in_frame(dos[b], bar[size_t(b)]);
  });
  t([&] {                                                                  // parked controls
    lospuntos->hide();
    place(lospuntos, -980, -800, 280, 900);
    Labels[8]->hide();
  });
  t([&] {                                                                  // the status button
    place(lastcommand, -125.0 / 1000 * SW, -500.0 / 1000 * SH, 250.0 / 1000 * SW, 30.0 / 1000 * SH);
    QPalette p = lastcommand->palette();
    p.setColor(QPalette::Button, platform::palette_colour(4));
    lastcommand->setPalette(p);
  });
  view::State& v = view::state();
  t([&] {                                                                  // aspect ratio
    v.view_aspect_ratio = width_tw(Picture1) / height_tw(Picture1);
    if (m == 15) v.view_aspect_ratio = 1.0;
    v.view_scale_y = v.view_scale_x * v.view_aspect_ratio;
  });
  t([&] { picture_scale(*Picture1, -1000, -1000, 1000, 1000); });
  if (m == 15) {
    set_scale(-145, -145, 145, 145);
    t([&] { picture_scale(*Picture1, -145, -145, 145, 145); });
    t([&] { place(Picture1, -145, -145, 290, 290); });
  }
  t([&] {
    Picture1->clear();
    view::painting();
  });
}

void VorlanForm::layout_toolbar_forms(double frame1_height_tw, double surface_width_tw, double toolbar_form_top) {
  const double SW = ScaleWidth();
  const double h = toolbar_button_height(frame1_height_tw);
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
    const double button_width = SW * 600 / 1000;
    for (int i = 1; i <= n; ++i) {
      if (gap_caption && rt::from_qstring(f.dos[i]->text()) == *gap_caption) y += step;
      f.dos[i]->setGeometry(twips_to_pixels(0), twips_to_pixels(y), std::max(1, twips_to_pixels(button_width)),
                            std::max(1, twips_to_pixels(h)));
      y += f.dos[1]->height() * kTwipsPerPixel;
    }
    set_form_tw(&f, form_left_tw(this) + surface_width_tw - button_width, std::nullopt, button_width, y);
    return was_visible;
  };
  // texts: 3286
  const Bytes gap = text(3286);
  const bool selem_visible = stack(Selem(), Selem().button_count() - 1, &gap);
  const bool stipo_visible = stack(Stipo(), 4, nullptr);
  Selem().show();
  Selem().raise();
  if (!selem_visible) Selem().hide();
  Stipo().show();
  Stipo().raise();
  if (!stipo_visible) Stipo().hide();
}

void VorlanForm::Timer2_Timer() {
  rt::Trap t("Timer2_Timer ");
  view::State& v = view::state();
  if (v.repaint_request != 2) return;
  v.repaint_request = 0;
  t([&] { Picture1->clear(); });
  t([&] { view::painting(); });
}

}  // namespace forms
