/*
 * Sizes the four label and read-out pairs of the results window, and what is drawn in them, from
 * the window's current size. The boxes are placed first, because the digit segments and the label
 * fonts are derived from the pixel sizes the boxes end up with, and the text already in the
 * read-outs decides how many digit cells they get.
 */
#include "measurement/results_readout.h"

#include <QColor>
#include <QFont>

#include <algorithm>
#include <cmath>

#include "forms/side_forms.h"
#include "runtime/text.h"
#include "runtime/trap.h"
#include "view/state.h"

namespace measurement {

void resultados_Form_Resize() {
  rt::Trap t("Form_Resize ");
  forms::ResultadosForm& f = forms::resultados();
  const int cw = f.width(), ch = f.height();
  if (cw == 0 || ch == 0) return;
  constexpr int n = 4;
  constexpr double kWide = 6480, kHigh = 5760;
  const double sx = cw / kWide, sy = ch / kHigh;
  view::state().morph_decimals = 2;
  for (int i = 1; i <= 7; ++i) {
    t([&] { f.Text1.at(i)->hide(); });
    t([&] { f.MorphDisplay1.at(i)->hide(); });
  }
  // In design units three margins and five label widths fill the width: 3 * 43.2 + 5 * 1270.08 =
  // 6480. Rows step by 1425.6 and are 1386.72 high, which leaves a gap of about 39.
  const double h = 0.963 * kHigh, pitch = 0.99 * kHigh / n, w = 0.98 * kWide / 5, m = 0.02 * kWide / 3;
  auto place = [&](QWidget* c, double left, double top, double width, double height) {
    c->setGeometry(int(std::lround(left * sx)), int(std::lround(top * sy)), std::max(1, int(std::lround(width * sx))),
                   std::max(1, int(std::lround(height * sy))));
  };
  for (int i = 1; i <= n; ++i)
    t([&] { place(f.Text1.at(i), m, (i - 1) * pitch + 45, w, std::floor(h) / n); });
  for (int i = 1; i <= n; ++i)
    t([&] {
      QWidget* d = f.MorphDisplay1.at(i);
      d->setProperty("NumDigits", 20);
      place(d, 2 * m + w, (i - 1) * pitch + 45, 4 * w, h / n);
    });
  // Digit cells: the widest integer part over the rows, each row's decimals.
  int widest = 0;
  int decimals[n + 1] = {};
  for (int i = 1; i <= n; ++i) {
    const rt::Bytes v = rt::trim(rt::from_qstring(forms::readout_value(f.MorphDisplay1.at(i))));
    // A leading minus counts as an integer digit: "-12.50" gives 3 whole and 2 decimals. Beside
    // "3.125" the two rows get 3 + 2 = 5 and 3 + 3 = 6 cells.
    const size_t point = v.find('.');
    const int whole = point == rt::Bytes::npos ? int(v.size()) : int(point);
    decimals[i] = point == rt::Bytes::npos ? 0 : int(v.size() - point - 1);
    widest = std::max(widest, whole);
  }
  for (int i = 1; i <= n; ++i)
    t([&] {
      QWidget* d = f.MorphDisplay1.at(i);
      const int segment = rt::round_half_even(d->height() / 3.0);
      d->setProperty("SegmentHeight", segment);
      d->setProperty("SegmentWidth", rt::round_half_even(segment / 3.0));
      d->setProperty("NumDigits", widest + decimals[i]);
      d->setProperty("SegmentStyle", 0);
      d->setProperty("ShowExponent", false);
      d->setProperty("ShowBurnIn", false);
      d->setProperty("SegmentLitColor", QColor(0, 255, 0));
      d->setProperty("SegmentLitColorNeg", QColor(0, 255, 0));
      d->show();
    });
  // Points are three quarters of a pixel at the program's 96 dots an inch.
  for (int i = 1; i <= n; ++i)
    t([&] {
      QWidget* l = f.Text1.at(i);
      QFont font = l->font();
      // The tighter of height and width limits the font: a label 100 wide and 40 high gives
      // min(24, 45) = 24 points. The floor of 1 keeps the size positive, as QFont requires.
      font.setPointSizeF(std::max(1.0, std::min(0.8 * l->height() * 0.75, 0.6 * l->width() * 0.75)));
      l->setFont(font);
      l->show();
    });
}

}  // namespace measurement
