#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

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

// The pages of `bytes` from `at` (page-aligned) that are resident.
size_t resident_pages(void* at, size_t bytes) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in((bytes + page - 1) / page);
  if (mincore(at, bytes, in.data()) != 0) return size_t(-1);
  size_t n = 0;
  for (const unsigned char c : in) n += c & 1;
  return n;
}

bool pages_can_be_taken_ahead() {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  char* probe = static_cast<char*>(rt::take_pages(page));
  const bool can = rt::populate_pages(probe, page);
  rt::give_back_pages(probe, page);
  return can;
}

// A buffer written from its start has its pages taken ahead of the writing,
// no further than its room and, while small, no more than as much again as
// was written; what was written stays, and a buffer that moved starts over.
TEST(PagesAhead, TakesThePagesAheadOfTheWritingWithinBounds) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  if (!pages_can_be_taken_ahead()) GTEST_SKIP() << "the system takes no pages ahead";
  const size_t stretch = (size_t(1) << 20) / page, room = 2 * stretch + 88;
  char* buffer = static_cast<char*>(rt::take_pages(room * page));
  std::memset(buffer, 0x3C, 5 * page);
  struct Step {
    size_t end;       // pages about to be written
    size_t resident;  // pages held after it
  };
  rt::PagesAhead ahead;
  for (const Step s : {Step{10, 10}, Step{10, 10}, Step{11, 21}, Step{stretch + 44, stretch + 44},
                       Step{stretch + 45, 2 * stretch + 44}, Step{2 * stretch + 50, room}, Step{room, room}}) {
    ahead.before_writing(buffer, s.end * page, room * page);
    EXPECT_EQ(resident_pages(buffer, room * page), s.resident) << s.end;
  }
  for (size_t i = 0; i < room * page; ++i) ASSERT_EQ(buffer[i], i < 5 * page ? 0x3C : 0) << i;
  char* moved = static_cast<char*>(rt::take_pages(room * page));
  ahead.before_writing(moved, 3 * page, room * page);
  EXPECT_EQ(resident_pages(moved, room * page), 3u);
  rt::give_back_pages(moved, room * page);
  rt::give_back_pages(buffer, room * page);
}

// The helper takes the pages ahead of the writing, up to 16 MB and never
// past the room, without touching what the buffer holds; after forget() it
// takes none of that buffer, and the writer writes on as before.
TEST(PagesTakenAhead, TakesThePagesAheadOnAHelperWithinBoundsAndForgets) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  if (!pages_can_be_taken_ahead()) GTEST_SKIP() << "the system takes no pages ahead";
  const size_t ahead = (size_t(16) << 20) / page, room = 3 * ahead;
  char* buffer = static_cast<char*>(rt::take_pages(room * page));
  std::memset(buffer, 0x3C, 5 * page);
  // Resident pages once the helper is done: it takes no more after that.
  const auto settled = [&](size_t expected) {
    for (int i = 0; i < 2000 && resident_pages(buffer, room * page) < expected; ++i) usleep(1000);
    usleep(20000);
    return resident_pages(buffer, room * page);
  };
  {
    rt::PagesTakenAhead taker;
    taker.before_writing(buffer, 5 * page, room * page);
    EXPECT_EQ(settled(10), 10u);
    taker.before_writing(buffer, 2 * ahead * page, room * page);
    EXPECT_EQ(settled(3 * ahead), 3 * ahead);
    for (size_t i = 0; i < room * page; ++i) ASSERT_EQ(buffer[i], i < 5 * page ? 0x3C : 0) << i;
    taker.forget();
  }
  rt::give_back_pages(buffer, room * page);
  // Forgotten at once, a large request leaves the rest of the buffer alone.
  buffer = static_cast<char*>(rt::take_pages(room * page));
  rt::PagesTakenAhead taker;
  taker.before_writing(buffer, ahead * page, room * page);
  taker.forget();
  const size_t left = resident_pages(buffer, room * page);
  usleep(20000);
  EXPECT_EQ(resident_pages(buffer, room * page), left);
  EXPECT_LT(left, 2 * ahead);
  rt::give_back_pages(buffer, room * page);
}

}  // namespace
