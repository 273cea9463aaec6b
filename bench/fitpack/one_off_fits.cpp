// one_off_fits POINTS FILE COUNT: interpolates the POINTS noisy points of a
// 3-D curve COUNT times through fitpack::fit_constrained_curve, as the
// program's one-off fits do (each call sizes its own arrays). With COUNT 0 it
// only writes the points to FILE (m parameters, then m points, raw doubles)
// for scipy_one_off.py, which times splprep on the same data.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

#include "fitpack/fitpack.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: one_off_fits POINTS FILE COUNT\n");
    return 2;
  }
  const int m = std::atoi(argv[1]);
  const int count = std::atoi(argv[3]);
  std::vector<double> u, x;
  std::mt19937 gen(7);
  std::normal_distribution<double> noise(0.0, 0.01);
  for (int i = 0; i < m; ++i) {
    const double a = 3.0 * i / (m - 1);
    x.push_back(40.0 * std::cos(a) + noise(gen));
    x.push_back(25.0 * std::sin(1.3 * a) + noise(gen));
    x.push_back(4.0 * a + noise(gen));
  }
  u.push_back(0.0);
  for (int i = 1; i < m; ++i)
    u.push_back(u.back() + std::hypot(x[i * 3] - x[i * 3 - 3], x[i * 3 + 1] - x[i * 3 - 2], x[i * 3 + 2] - x[i * 3 - 1]));
  if (count == 0) {
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(u.data()), std::streamsize(u.size() * sizeof(double)));
    out.write(reinterpret_cast<const char*>(x.data()), std::streamsize(x.size() * sizeof(double)));
    return out ? 0 : 1;
  }
  fitpack::CurveFitRequest request;
  request.u = u;
  request.x = x;
  request.k = 3;
  request.s = 0.0;
  int bad = 0;
  for (int i = 0; i < count; ++i)
    if (fitpack::fit_constrained_curve(request).ier > 0) ++bad;
  return bad ? 1 : 0;
}
