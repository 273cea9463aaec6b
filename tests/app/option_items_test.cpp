// The options menu of each application shows only the items that
// application's menu set leaves.

#include <set>

#include "app_fixture.h"

// Starts one mode after another and compares the visibility of items 0 to 34 with the expected
// set, so a missing item fails as surely as an extra one.
TEST_F(AppTest, EachApplicationShowsItsOwnOptionItems) {
  auto range = [](std::set<int> s, int first, int last) {
    for (int i = first; i <= last; ++i) s.insert(i);
    return s;
  };
  // Both ends of a range count; the nested call for 145 joins 1 to 5 with 7 to 11, so item 6 must
  // stay hidden.
  const std::pair<int, std::set<int>> cases[] = {
      {3, range({0, 6, 16}, 22, 34)},
      {17, range({12, 13, 15, 16, 18}, 27, 34)},
      {18, range({6, 12, 13, 15, 16}, 22, 34)},
      {145, range(range({14, 16, 17, 19, 20, 21, 33, 34}, 1, 5), 7, 11)},
      {15, range({0, 12, 13, 16}, 27, 34)},
  };
  // Forms and frame state are shared by the whole process, so both are reset before each start to
  // keep one mode's menu out of the next.
  for (const auto& [mode, shown] : cases) {
    forms::unload_all_forms();
    frame::state() = {};
    ASSERT_FALSE(start(mode)) << mode;
    for (int i = 0; i <= 34; ++i)
      EXPECT_EQ(forms::Vorlan().verdos.at(i)->isVisible(), shown.count(i) == 1) << "mode " << mode << " item " << i;
  }
}
