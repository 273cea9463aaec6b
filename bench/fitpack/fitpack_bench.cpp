// 1000 noisy points of a 3-D curve, fitted by a quintic with end points and
// end tangents fixed, as the corrected-curve fit does, for three smoothing
// factors: around the noise level, a tenth of it and ten times it. Then the
// unconstrained cubic fits (interpolation, s = 0, and smoothing with many
// knots) of up to 20,000 points, each with the time SciPy's splprep takes on
// the same data and the ratio of ours to it; and the one-off interpolation of
// 20,000 points through fit_constrained_curve, which sizes its own arrays.

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fitpack/fitpack.h"

namespace {

constexpr int kPoints = 1000;
constexpr double kSigma = 0.01;

struct Data {
  std::vector<double> u, x, db, de;
};

// m noisy points of a 3-D curve with chord-length parameters.
Data noisy_points(int m, unsigned seed) {
  Data out;
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0.0, kSigma);
  for (int i = 0; i < m; ++i) {
    const double a = 3.0 * i / (m - 1);
    out.x.push_back(40.0 * std::cos(a) + noise(gen));
    out.x.push_back(25.0 * std::sin(1.3 * a) + noise(gen));
    out.x.push_back(4.0 * a + noise(gen));
  }
  out.u.push_back(0.0);
  for (int i = 1; i < m; ++i) {
    double d2 = 0.0;
    for (int j = 0; j < 3; ++j) d2 += std::pow(out.x[i * 3 + j] - out.x[(i - 1) * 3 + j], 2);
    out.u.push_back(out.u.back() + std::sqrt(d2));
  }
  return out;
}

const Data& data() {
  static const Data d = [] {
    Data out = noisy_points(kPoints, 42);
    auto ends = [&](int a, int b) {
      std::vector<double> c(out.x.begin() + a * 3, out.x.begin() + a * 3 + 3);
      for (int j = 0; j < 3; ++j) c.push_back((out.x[b * 3 + j] - out.x[a * 3 + j]) / (out.u[b] - out.u[a]));
      return c;
    };
    out.db = ends(0, 1);
    out.de = ends(kPoints - 1, kPoints - 2);
    return out;
  }();
  return d;
}

void BM_ConcurQuinticTangents(benchmark::State& state) {
  const Data& d = data();
  const double s = kPoints * 3 * kSigma * kSigma * state.range(0) / 10.0;
  const int k = 5;
  const int idim = 3;
  const int m = kPoints;
  const int nest = fitpack::concur_nest_max(m, k, 2, 2);
  const int lwrk = fitpack::concur_lwrk(idim, m, k, nest);
  std::vector<double> w(m, 1.0), xx(idim * m), t(nest), c(nest * idim), cp(2 * (k + 1) * idim), wrk(lwrk);
  std::vector<int> iwrk(nest);
  int n = 0;
  int ier = 0;
  double fp = 0.0;
  for (auto _ : state) {
    fitpack::concur(0, idim, m, d.u, idim * m, d.x, xx, w, 2, d.db, 6, 2, d.de, 6, k, s, nest, n, t, nest * idim, c,
                    2 * (k + 1) * idim, cp, fp, wrk, lwrk, iwrk, ier);
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["s"] = s;
  state.counters["knots"] = n;
  state.counters["ier"] = ier;
  state.counters["fp"] = fp;
}

// s = noise level x 0.1, x 1 and x 10 (the argument is in tenths).
BENCHMARK(BM_ConcurQuinticTangents)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The points of the unconstrained cases, made once for each m.
const Data& cloud(int m) {
  static std::map<int, Data> made;
  auto it = made.find(m);
  if (it == made.end()) it = made.emplace(m, noisy_points(m, 7)).first;
  return it->second;
}

// SciPy's best time in ms for the same fit, NaN when it cannot run.
double scipy_ms(const Data& d, int k, double s) {
  const int m = static_cast<int>(d.u.size());
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("ktr-fitpack-bench-" + std::to_string(::getpid()) + ".bin");
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(d.u.data()), static_cast<std::streamsize>(d.u.size() * sizeof(double)));
    out.write(reinterpret_cast<const char*>(d.x.data()), static_cast<std::streamsize>(d.x.size() * sizeof(double)));
  }
  char s_text[64];
  std::snprintf(s_text, sizeof s_text, "%.17g", s);
  const std::string command = std::string(FITPACK_BENCH_PYTHON) + " " + FITPACK_SCIPY_TIMER + " " + file.string() +
                              " " + std::to_string(m) + " 3 " + std::to_string(k) + " " + s_text;
  double ms = std::numeric_limits<double>::quiet_NaN();
  if (FILE* pipe = popen(command.c_str(), "r")) {
    if (std::fscanf(pipe, "%lf", &ms) != 1) ms = std::numeric_limits<double>::quiet_NaN();
    pclose(pipe);
  }
  std::filesystem::remove(file);
  return ms;
}

void unconstrained_cubic(benchmark::State& state, int m, double s) {
  const Data& d = cloud(m);
  const int k = 3;
  const int idim = 3;
  const int nest = fitpack::concur_nest_max(m, k, 0, 0);
  const int lwrk = fitpack::concur_lwrk(idim, m, k, nest);
  std::vector<double> w(m, 1.0), xx(idim * m), t(nest), c(nest * idim), cp(2 * (k + 1) * idim), wrk(lwrk),
      none(1, 0.0);
  std::vector<int> iwrk(nest);
  int n = 0;
  int ier = 0;
  double fp = 0.0;
  double total = 0.0;
  // Processor time on both sides, so that a busy machine does not tilt the
  // ratio.
  auto cpu_ms = [] {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
  };
  for (auto _ : state) {
    const double start = cpu_ms();
    fitpack::concur(0, idim, m, d.u, idim * m, d.x, xx, w, 0, none, 1, 0, none, 1, k, s, nest, n, t, nest * idim, c,
                    2 * (k + 1) * idim, cp, fp, wrk, lwrk, iwrk, ier);
    benchmark::DoNotOptimize(c.data());
    total += cpu_ms() - start;
  }
  const double ours = total / static_cast<double>(state.iterations());
  const double theirs = scipy_ms(d, k, s);
  state.counters["m"] = m;
  state.counters["s"] = s;
  state.counters["knots"] = n;
  state.counters["ier"] = ier;
  state.counters["ours_ms"] = ours;
  state.counters["scipy_ms"] = theirs;
  state.counters["ratio"] = ours / theirs;
}

// Interpolation (s = 0) of m points: the argument is m.
void BM_CubicInterpolationVsScipy(benchmark::State& state) {
  unconstrained_cubic(state, static_cast<int>(state.range(0)), 0.0);
}
BENCHMARK(BM_CubicInterpolationVsScipy)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Smoothing of 20,000 points with s = noise level x 0.5 and x 1 (the
// argument is in tenths): many knots.
void BM_CubicSmoothingVsScipy(benchmark::State& state) {
  constexpr int m = 20000;
  unconstrained_cubic(state, m, m * 3 * kSigma * kSigma * state.range(0) / 10.0);
}
BENCHMARK(BM_CubicSmoothingVsScipy)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

// A one-off interpolation of m points through fit_constrained_curve, as the
// program's fits call it: the library sizes the arrays itself on every call.
void BM_OneOffInterpolationVsScipy(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  const Data& d = cloud(m);
  fitpack::CurveFitRequest request;
  request.u = d.u;
  request.x = d.x;
  request.k = 3;
  request.s = 0.0;
  double total = 0.0;
  auto cpu_ms = [] {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
  };
  int ier = 0;
  for (auto _ : state) {
    const double start = cpu_ms();
    const fitpack::CurveFitResult fit = fitpack::fit_constrained_curve(request);
    benchmark::DoNotOptimize(fit.curve.c.data());
    ier = fit.ier;
    total += cpu_ms() - start;
  }
  const double ours = total / static_cast<double>(state.iterations());
  const double theirs = scipy_ms(d, 3, 0.0);
  state.counters["m"] = m;
  state.counters["ier"] = ier;
  state.counters["ours_ms"] = ours;
  state.counters["scipy_ms"] = theirs;
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_OneOffInterpolationVsScipy)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
