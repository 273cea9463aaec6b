// Comparing two result files: elements complete at their fourth counted
// line, pair by number, and the differences are written with ".".

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "templates/pcdmis_rtf.h"
#include "templates/result_comparison.h"

namespace {

using templates::ComparedElement;

std::vector<ComparedElement> elements(const std::string& text) {
  std::vector<ComparedElement> out;
  int bad = 0;
  EXPECT_TRUE(templates::compared_elements(text, ";", out, bad)) << bad;
  return out;
}

TEST(Compare, ElementsCompleteAtTheirFourthLine) {
  // Opening line first: every element completes at its Z line.
  const auto a = elements("P;N1;DN;0;0;0;\nP;N1;X;1;0;0;\nP;N1;Y;2.5;0;0;\nP;N1;Z;3;0;0;\n"
                          "P;N2;ND;0;0;0;\nP;N2;X;1;0;0;\nP;N2;Y;-1;0;0;\nP;N2;Z;3;0;0;\nP;N2;T;9;0;0;\n");
  // The neutral line after a completed element completes it again.
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].name, "N1");
  EXPECT_EQ(a[0].y, 2.5);
  EXPECT_EQ(a[2].name, "N2");
  EXPECT_EQ(a[2].y, -1);
  // Opening line last: the first element never completes.
  const auto b = elements("P;M1;X;1;0;0;\nP;M1;Y;2;0;0;\nP;M1;Z;3;0;0;\nP;M1;DN;0;0;0;\n"
                          "P;M2;X;1;0;0;\nP;M2;Y;2,7;0;0;\nP;M2;Z;3;0;0;\n");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].y, 2);  // a decimal comma reads its integer part only

  EXPECT_EQ(templates::comparison_lines(a, b), "N1  0.5\r\nN2  -1.0\r\nN2  -1.0\r\n");

  // No bound on the number of elements; a short marked line names its line.
  std::string many;
  for (int i = 0; i < 1500; ++i) many += "P;E;DN;0;0;0;\nP;E;X;0;0;0;\nP;E;Y;1;0;0;\nP;E;Z;0;0;0;\n";
  EXPECT_EQ(elements(many).size(), 1500u);
  std::vector<ComparedElement> out;
  int bad = 0;
  EXPECT_FALSE(templates::compared_elements("P;N1;DN;0;0;0;\nP;N1;X;1\n", ";", out, bad));
  EXPECT_EQ(bad, 2);
  // So does a value beyond a double's range, instead of ending the program.
  out.clear();
  EXPECT_FALSE(templates::compared_elements("P;N1;DN;0;0;0;\r\nP;N1;Y;-4e999;0;0;\r\n", ";", out, bad));
  EXPECT_EQ(bad, 2);
}

// The kept fuzz inputs, cut in two as the fuzzer cuts them: a refused file
// names one of its lines, and the difference file has a line per element.
TEST(Compare, KeptFuzzInputsAreReadOrRefusedByLine) {
  const auto dir = std::filesystem::path(TEMPLATES_FIXTURES) / "fuzz" / "comparison";
  int inputs = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().filename() == "README") continue;
    ++inputs;
    std::ifstream f(e.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::string_view all(text);
    const std::string_view halves[2] = {all.substr(0, all.size() / 2), all.substr(all.size() / 2)};
    std::vector<ComparedElement> found[2];
    for (int k = 0; k < 2; ++k) {
      int bad = 0;
      if (!templates::compared_elements(halves[k], k == 0 ? ";" : "P", found[k], bad)) {
        EXPECT_GE(bad, 1) << e.path();
        EXPECT_LE(size_t(bad), templates::split_report_lines(halves[k]).size()) << e.path();
        found[k].clear();
      }
    }
    const std::string lines = templates::comparison_lines(found[0], found[1]);
    EXPECT_EQ(size_t(std::count(lines.begin(), lines.end(), '\n')), found[0].size()) << e.path();
  }
  EXPECT_GE(inputs, 3);
}

}  // namespace
