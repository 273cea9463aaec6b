// The seven-segment display beside Qt's QLCDNumber: one changed digit of a
// 20-cell display, and the read-out layout's load of seven displays with
// nine assignments each. MorphDisplay draws into its picture at once;
// QLCDNumber only stores the value and paints at the next paint event, so
// it is also timed with that painting (render into an image).

#include <benchmark/benchmark.h>

#include "../offscreen_main.h"

#include <QImage>
#include <QLCDNumber>
#include <QPainter>
#include <memory>
#include <vector>

#include "widgets/morph_display.h"

namespace {

using widgets::MorphDisplay;
using widgets::MorphProperty;

void BM_MorphOneChangedDigit(benchmark::State& st) {
  MorphDisplay d;
  d.resize(400, 40);
  d.display(QStringLiteral("1234567890"));
  bool odd = false;
  for (auto _ : st) {
    d.display(odd ? QStringLiteral("1234567890") : QStringLiteral("1234567891"));
    odd = !odd;
  }
}
BENCHMARK(BM_MorphOneChangedDigit)->Unit(benchmark::kMicrosecond);

void BM_QLCDNumberOneChangedDigit(benchmark::State& st) {
  QLCDNumber d(20);
  d.resize(400, 40);
  d.display(QStringLiteral("1234567890"));
  bool odd = false;
  for (auto _ : st) {
    d.display(odd ? QStringLiteral("1234567890") : QStringLiteral("1234567891"));
    odd = !odd;
  }
}
BENCHMARK(BM_QLCDNumberOneChangedDigit)->Unit(benchmark::kMicrosecond);

void BM_QLCDNumberOneChangedDigitPainted(benchmark::State& st) {
  QLCDNumber d(20);
  d.resize(400, 40);
  QImage canvas(400, 40, QImage::Format_RGB32);
  bool odd = false;
  for (auto _ : st) {
    d.display(odd ? QStringLiteral("1234567890") : QStringLiteral("1234567891"));
    d.render(&canvas);
    odd = !odd;
  }
}
BENCHMARK(BM_QLCDNumberOneChangedDigitPainted)->Unit(benchmark::kMicrosecond);

// The read-out's displays: 338 x 92 pixels (4 x 1270 by 1386 twips).
void BM_MorphSevenDisplaysNineAssignments(benchmark::State& st) {
  std::vector<std::unique_ptr<MorphDisplay>> displays;
  for (int i = 0; i < 7; ++i) {
    displays.push_back(std::make_unique<MorphDisplay>());
    displays.back()->resize(338, 92);
  }
  int round = 0;
  for (auto _ : st) {
    const bool odd = (round++ % 2) != 0;
    for (auto& d : displays) {
      d->setNumDigits(odd ? 20 : 8);
      d->setSegmentHeight(odd ? 16 : 14);
      d->setSegmentWidth(odd ? 4 : 3);
      d->setSegmentStyle(odd ? 2 : 1);
      d->setShowBurnIn(odd);
      d->setShowExponent(!odd);
      d->setSegmentLitColor(odd ? 0x00FF00 : 0x00C000);
      d->setSegmentLitColorNeg(odd ? 0x0000FF : 0x0000C0);
      d->setValue(odd ? QStringLiteral("-0.0123") : QStringLiteral("12.45"));
    }
  }
}
BENCHMARK(BM_MorphSevenDisplaysNineAssignments)->Unit(benchmark::kMillisecond);

void BM_QLCDNumberSevenDisplaysNineAssignments(benchmark::State& st) {
  std::vector<std::unique_ptr<QLCDNumber>> displays;
  QImage canvas(338, 92, QImage::Format_RGB32);
  for (int i = 0; i < 7; ++i) {
    displays.push_back(std::make_unique<QLCDNumber>());
    displays.back()->resize(338, 92);
  }
  int round = 0;
  for (auto _ : st) {
    const bool odd = (round++ % 2) != 0;
    for (auto& d : displays) {
      d->setDigitCount(odd ? 20 : 8);
      d->setSegmentStyle(odd ? QLCDNumber::Flat : QLCDNumber::Filled);
      d->setSmallDecimalPoint(odd);
      d->setMode(QLCDNumber::Dec);
      d->setLineWidth(odd ? 2 : 1);
      d->setFrameShape(odd ? QFrame::Box : QFrame::Panel);
      d->setMidLineWidth(odd ? 1 : 0);
      d->setAutoFillBackground(odd);
      d->display(odd ? QStringLiteral("-0.0123") : QStringLiteral("12.45"));
      d->render(&canvas);
    }
  }
}
BENCHMARK(BM_QLCDNumberSevenDisplaysNineAssignments)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_main::run_offscreen(argc, argv); }
