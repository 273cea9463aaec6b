#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "runtime/memory.h"

namespace {

// Pages given up with what was written in them come back cleared, and only
// in whole pages inside the range asked for: the bytes around it keep theirs.
TEST(KeptPages, ComeBackClearedInWholePagesInsideTheRangeOnly) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  struct Case {
    size_t kept_pages;  // written pages given up
    size_t from, bytes;  // the range, from the destination's start
    size_t covered;
  };
  for (const Case c : {Case{3, 100, 5 * page - 200, 3 * page}, Case{8, 0, 4 * page, 4 * page},
                       Case{8, page, 2 * page, 2 * page}, Case{2, 10, page, 0}, Case{1, 0, 4 * page, page}}) {
    char* kept = static_cast<char*>(rt::take_pages(10 * page));
    std::memset(kept, 0x5A, c.kept_pages * page - 1);
    rt::keep_pages(kept, 10 * page, c.kept_pages * page - 1);
    ASSERT_EQ(rt::kept_page_bytes(), c.kept_pages * page);

    char* to = static_cast<char*>(rt::take_pages(6 * page));
    std::memset(to, 0xAB, c.from);
    std::memset(to + c.from + c.bytes, 0xAB, 6 * page - c.from - c.bytes);
    EXPECT_EQ(rt::reuse_kept_pages(to + c.from, c.bytes), c.covered) << c.from << " " << c.bytes;
    for (size_t i = 0; i < 6 * page; ++i) {
      const bool inside = i >= c.from && i < c.from + c.bytes;
      ASSERT_EQ(to[i], inside ? 0 : char(0xAB)) << i;
    }
    EXPECT_EQ(rt::kept_page_bytes(), c.kept_pages * page - c.covered);
    rt::release_kept_pages();
    EXPECT_EQ(rt::kept_page_bytes(), 0u);
    // The pages moved in are the destination's own now.
    std::memset(to, 1, 6 * page);
    rt::give_back_pages(to, 6 * page);
  }
}

}  // namespace
