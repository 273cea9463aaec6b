// The progress display of a machining computation.

#include "machining/progress_display.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>

#include "forms/forms.h"
#include "frame/formatting.h"
#include "frame/texts.h"
#include "runtime/text.h"

namespace machining {

namespace {
// The bar, its percentage and the step name stand in front of the drawing
// surface they are placed over.
void raise_progress(forms::VorlanForm& win) {
  win.ProgressBar1->raise();
  win.Text5->raise();
  win.Text4->raise();
}

// The room the percentage's longest text takes in its box.
int percentage_width(const QLineEdit* e) {
  const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
  return QFontMetrics(e->font()).horizontalAdvance(QStringLiteral("100 %")) + 2 * frame + 6;
}
}  // namespace

void place_progress() {
  if (!forms::vorlan_loaded()) return;
  auto& win = forms::Vorlan();
  win.place(win.ProgressBar1, -990, 500, 450, 50);
  win.ProgressBar1->setRange(0, 100);
  win.ProgressBar1->setValue(0);
  win.ProgressBar1->setTextVisible(false);
  win.place(win.Text5, -770, 510, 50, 40);
  // It widens over the bar where the font needs more than its place for
  // "100 %", which would otherwise show scrolled as ".00 %".
  if (win.Text5->width() < percentage_width(win.Text5))
    win.Text5->resize(percentage_width(win.Text5), win.Text5->height());
  win.Text5->setText(QStringLiteral("  0 %"));
  // The step name beside the bar, wide enough for the longest one.
  win.place(win.Text4, -530, 500, 600, 50);
  win.Text4->show();
  win.Text5->show();
  win.ProgressBar1->show();
  raise_progress(win);
  win.Text4->repaint();
  win.Text5->repaint();
}

void show_progress(double percent) {
  if (!forms::vorlan_loaded()) return;
  auto& win = forms::Vorlan();
  win.ProgressBar1->setRange(0, 100);
  win.ProgressBar1->setValue(int(float(percent)));
  win.Text5->setText(rt::to_qstring(frame::formato(percent, "##0") + " %"));
  win.ProgressBar1->show();
  win.Text5->show();
  raise_progress(win);
  win.ProgressBar1->repaint();
  win.Text5->repaint();
}

void show_step(int text) {
  if (!forms::vorlan_loaded()) return;
  auto& win = forms::Vorlan();
  win.Text4->setText(rt::to_qstring(frame::text(text)));
  win.Text4->show();
  win.Text4->raise();
  win.Text4->repaint();
}

void hide_progress() {
  if (!forms::vorlan_loaded()) return;
  auto& win = forms::Vorlan();
  win.Text4->hide();
  win.ProgressBar1->hide();
  win.Text5->hide();
}

}  // namespace machining
