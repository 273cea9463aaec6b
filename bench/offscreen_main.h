#pragma once
// The main of a benchmark that needs a Qt application: offscreen, then every
// registered benchmark, then `before_exit` while the application still
// stands (what lives on it, such as the program's forms, ends there).
//   int main(int argc, char** argv) { return bench_main::run_offscreen(argc, argv); }

#include <benchmark/benchmark.h>

#include <QApplication>

#include <functional>

namespace bench_main {

inline int run_offscreen(int argc, char** argv, const std::function<void()>& before_exit = {}) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (before_exit) before_exit();
  return 0;
}

}  // namespace bench_main
