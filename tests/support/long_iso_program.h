#pragma once
// A long ISO program, 10^6 lines for the reader benchmarks and fewer for the
// tests: straight moves with comments, a half circle every tenth line and a
// lift every hundredth, as a long real finishing program has them.

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace testing_support {

inline void write_long_iso_program(const std::filesystem::path& p, long lines = 1'000'000) {
  std::ofstream o(p, std::ios::binary);
  o << "G90.1 G21 G17\nG0 X0 Y0 Z5\nG1 Z-1 F500\n";
  double x = 0, y = 0;
  for (long n = 3; n < lines - 1; ++n) {
    char b[96];
    if (n % 10 == 0) {
      // A half circle of radius 1 ahead.
      std::snprintf(b, sizeof b, "G3 X%.4f Y%.4f I%.4f J%.4f\n", x + 2, y, x + 1, y);
      x += 2;
    } else if (n % 100 == 1) {
      std::snprintf(b, sizeof b, "G0 Z5\nG1 Z-1\n");
      ++n;
    } else {
      x += 0.01 * double(n % 7);
      y += 0.005 * double(n % 5) - 0.01;
      std::snprintf(b, sizeof b, "G1 X%.4f Y%.4f (step %ld)\n", x, y, n);
    }
    o << b;
  }
  o << "M2\n";
}

}  // namespace testing_support
