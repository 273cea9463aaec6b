// 1000 noisy points of a 3-D curve, fitted by a quintic with end points and
// end tangents fixed, as the corrected-curve fit does, for three smoothing
// factors: around the noise level, a tenth of it and ten times it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "fitpack/fitpack.h"

namespace {

constexpr int kPoints = 1000;
constexpr double kSigma = 0.01;

struct Data {
  std::vector<double> u, x, db, de;
};

const Data& data() {
  static const Data d = [] {
    Data out;
    std::mt19937 gen(42);
    std::normal_distribution<double> noise(0.0, kSigma);
    for (int i = 0; i < kPoints; ++i) {
      const double a = 3.0 * i / (kPoints - 1);
      out.x.push_back(40.0 * std::cos(a) + noise(gen));
      out.x.push_back(25.0 * std::sin(1.3 * a) + noise(gen));
      out.x.push_back(4.0 * a + noise(gen));
    }
    out.u.push_back(0.0);
    for (int i = 1; i < kPoints; ++i) {
      double d2 = 0.0;
      for (int j = 0; j < 3; ++j) d2 += std::pow(out.x[i * 3 + j] - out.x[(i - 1) * 3 + j], 2);
      out.u.push_back(out.u.back() + std::sqrt(d2));
    }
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

}  // namespace

BENCHMARK_MAIN();
