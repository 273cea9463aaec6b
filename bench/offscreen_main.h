#pragma once
// The main of a benchmark that needs a Qt application: offscreen, then every
// registered benchmark.
//   int main(int argc, char** argv) { return bench_main::run_offscreen(argc, argv); }

#include <benchmark/benchmark.h>

#include <QApplication>

namespace bench_main {

inline int run_offscreen(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_main
