// Comparing two result files: elements complete at their fourth counted
// line, pair by number, and the differences are written with ".".

#include <gtest/gtest.h>

#include "templates/list_dialogs.h"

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
}

}  // namespace
