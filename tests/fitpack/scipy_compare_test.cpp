// Compares the unconstrained fits (ib = ie = 0) with SciPy's splprep, which
// runs the parametric smoothing spline of the same method. The script makes
// the data and SciPy's results at test time; nothing is stored.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "fit_support.h"

namespace {

struct Reference {
  std::string name;
  int k = 0, idim = 0, m = 0, ier = 0, n = 0;
  double s = 0.0, fp = 0.0;
  std::vector<double> u, x, t, su, sx;
};

std::vector<double> read_values(std::istream& in, size_t count) {
  std::vector<double> v(count);
  for (double& a : v) in >> a;
  return v;
}

std::string run_reference_script(const std::string& arguments) {
  const std::string command = std::string(FITPACK_PYTHON) + " " + FITPACK_REFERENCE_SCRIPT + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string text;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  return pclose(pipe) == 0 ? text : std::string();
}

std::vector<Reference> load_references() {
  const std::string text = run_reference_script("");
  std::istringstream in(text);
  std::vector<Reference> refs;
  std::string word;
  while (in >> word && word == "case") {
    Reference r;
    in >> r.name >> r.k >> r.idim >> r.m >> r.s;
    r.u = read_values(in, r.m);
    r.x = read_values(in, static_cast<size_t>(r.m) * r.idim);
    in >> r.ier >> r.fp >> r.n;
    r.t = read_values(in, r.n);
    size_t samples = 0;
    in >> word >> samples;
    r.su = read_values(in, samples);
    r.sx = read_values(in, samples * r.idim);
    if (!in) return {};
    refs.push_back(std::move(r));
  }
  return refs;
}

TEST(ScipyReference, UnconstrainedFitsAgreeWithSplprep) {
  const std::vector<Reference> refs = load_references();
  ASSERT_GE(refs.size(), 20u) << "the SciPy reference script did not run: " << FITPACK_PYTHON << " "
                              << FITPACK_REFERENCE_SCRIPT;
  std::cout << "case            k    m        s   ier(ours/scipy)  n(ours/scipy)  fp ours          fp scipy         "
               "max curve diff (relative)\n";
  for (const Reference& r : refs) {
    SCOPED_TRACE(r.name + " s=" + std::to_string(r.s));
    fitpack_test::ConcurCall call(r.idim, r.u, r.x, r.k, r.s);
    call.run();
    ASSERT_NE(call.ier, 10);
    const std::vector<double> ours = call.at(r.su);
    ASSERT_EQ(ours.size(), r.sx.size());
    const double scale = fitpack_test::scale_of(r.x);
    double diff = 0.0;
    for (size_t i = 0; i < ours.size(); ++i) diff = std::max(diff, std::abs(ours[i] - r.sx[i]) / scale);
    char line[256];
    std::snprintf(line, sizeof line, "%-14s %2d %5d %8.3g   %3d / %-3d        %4d / %-4d    %-16.10g %-16.10g %.3g\n",
                  r.name.c_str(), r.k, r.m, r.s, call.ier, r.ier, call.n, r.n, call.fp, r.fp, diff);
    std::cout << line;

    EXPECT_EQ(call.ier, r.ier);
    // The knots come from the least-squares fits alone, so they agree.
    ASSERT_EQ(call.n, r.n);
    for (int i = 0; i < r.n; ++i) EXPECT_NEAR(call.t[i], r.t[i], 1e-12 * (std::abs(r.t[i]) + 1.0)) << "knot " << i;
    if (r.ier == -1 || r.ier == -2) {
      // Interpolation and the least-squares polynomial have one answer.
      EXPECT_LE(diff, 1e-9);
      EXPECT_NEAR(call.fp, r.fp, 1e-9 * r.fp + 1e-16 * scale * scale);
    } else {
      // Same knots, same smoothing-parameter iteration: the same p, so the
      // same curve up to rounding.
      EXPECT_LE(std::abs(call.fp - r.s), 0.001 * r.s);
      EXPECT_NEAR(call.fp, r.fp, 1e-8 * r.fp);
      EXPECT_LE(diff, 1e-8);
    }
  }
}

// A call with iopt = 1 goes on from the previous call's knots and state,
// also when that call ended on the least-squares polynomial (ier -2), which
// leaves no knot count to go on with.
TEST(ScipyReference, ContinuedFitsAgreeWithTheRoutineUnderSplprep) {
  std::istringstream in(run_reference_script(" resumed"));
  std::string word;
  int cases = 0;
  while (in >> word && word == "resumed") {
    std::string name;
    int k = 0, idim = 0, m = 0, ier0 = 0, ier1 = 0, n1 = 0;
    double s0 = 0, s1 = 0, fp0 = 0, fp1 = 0;
    in >> name >> k >> idim >> m >> s0 >> s1;
    const std::vector<double> u = read_values(in, m), x = read_values(in, static_cast<size_t>(m) * idim);
    in >> ier0 >> fp0 >> ier1 >> fp1 >> n1;
    const std::vector<double> t = read_values(in, n1), sx = read_values(in, 101u * idim);
    ASSERT_TRUE(in) << name;
    SCOPED_TRACE(name);
    ++cases;

    fitpack_test::ConcurCall call(idim, u, x, k, s0);
    call.run();
    EXPECT_EQ(call.ier, ier0);
    EXPECT_NEAR(call.fp, fp0, 1e-8 * fp0);
    call.iopt = 1;
    call.s = s1;
    call.run();
    EXPECT_EQ(call.ier, ier1);
    ASSERT_EQ(call.n, n1);
    for (int i = 0; i < n1; ++i) EXPECT_NEAR(call.t[i], t[i], 1e-12 * (std::abs(t[i]) + 1.0)) << "knot " << i;
    EXPECT_NEAR(call.fp, fp1, 1e-8 * fp1);
    std::vector<double> su(101);
    for (int i = 0; i <= 100; ++i) su[i] = u.front() + (u.back() - u.front()) * i / 100.0;
    const std::vector<double> ours = call.at(su);
    ASSERT_EQ(ours.size(), sx.size());
    for (size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i], sx[i], 1e-8 * fitpack_test::scale_of(x)) << i;
  }
  EXPECT_EQ(cases, 3) << "the SciPy reference script did not run";
}

}  // namespace
