#include "runtime/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace rt {

namespace {

size_t page_size() {
  static const size_t size = size_t(sysconf(_SC_PAGESIZE));
  return size;
}
size_t whole_pages(size_t bytes) { return (bytes + page_size() - 1) / page_size() * page_size(); }

// Runs of whole pages given up with what they hold.
struct Kept {
  char* pages;
  size_t bytes;
};
std::vector<Kept>& kept() {
  static std::vector<Kept> runs;
  return runs;
}

}  // namespace

void give_back_free_memory() { malloc_trim(0); }

void* take_pages(size_t bytes) {
  void* p = mmap(nullptr, whole_pages(std::max<size_t>(bytes, 1)), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

void give_back_pages(void* pages, size_t bytes) {
  if (pages) munmap(pages, whole_pages(std::max<size_t>(bytes, 1)));
}

void keep_pages(void* pages, size_t bytes, size_t written) {
  if (!pages) return;
  const size_t all = whole_pages(std::max<size_t>(bytes, 1)), held = std::min(whole_pages(written), all);
  if (held < all) munmap(static_cast<char*>(pages) + held, all - held);
  if (held == 0) return;
  try {
    kept().push_back({static_cast<char*>(pages), held});
  } catch (const std::bad_alloc&) {
    munmap(pages, held);
  }
}

size_t reuse_kept_pages(void* at, size_t bytes) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(at), p = page_size();
  char* to = reinterpret_cast<char*>((start + p - 1) / p * p);
  char* const end = reinterpret_cast<char*>((start + bytes) / p * p);
  size_t covered = 0;
  while (to < end && !kept().empty()) {
    Kept& run = kept().back();
    const size_t n = std::min(run.bytes, size_t(end - to));
    // The pages move with what they hold, in place of those mapped there.
    if (mremap(run.pages, n, n, MREMAP_MAYMOVE | MREMAP_FIXED, to) == MAP_FAILED) {
      // Whatever the failure left there, fresh zero pages stand for the
      // zeros the range held.
      if (mmap(to, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) std::abort();
      break;
    }
    std::memset(to, 0, n);
    run.pages += n;
    run.bytes -= n;
    if (run.bytes == 0) kept().pop_back();
    to += n;
    covered += n;
  }
  return covered;
}

void release_kept_pages() {
  for (const Kept& run : kept()) munmap(run.pages, run.bytes);
  std::vector<Kept>().swap(kept());
}

bool populate_pages(void* at, size_t bytes) {
  if (!at || bytes == 0) return true;
  const uintptr_t p = page_size(), start = reinterpret_cast<uintptr_t>(at) / p * p;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(at) + bytes + p - 1) / p * p;
  // Refused by a system without it, or short of memory: the writes fault
  // the pages in as before.
  return madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE) == 0;
}

void PagesAhead::take(void* base, size_t end, size_t room) {
  if (base != base_) base_ = base, taken_ = 0;
  // A small buffer takes at most as much again as it has written.
  const size_t to = std::min(room, std::max(end, taken_ + std::min(kStretch, end)));
  if (to > taken_) populate_pages(static_cast<char*>(base) + taken_, to - taken_);
  taken_ = std::max(to, end);
}

namespace {

// The one helper thread of PagesTakenAhead: it takes the pages asked for in
// stretches of PagesAhead's size, oldest request first, so that a request
// dropped by forget() is left at the next stretch at the latest. It waits
// for work for as long as the program runs: buffers of static objects may
// forget it while the program ends.
class PageTaker {
 public:
  static PageTaker& the() {
    static PageTaker& taker = *new PageTaker;
    return taker;
  }
  void ask(const void* owner, char* from, char* to) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
      asks_.push_back({owner, from, to});
    }
    work_.notify_one();
  }
  void forget(const void* owner) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::erase_if(asks_, [&](const Ask& a) { return a.owner == owner; });
    idle_.wait(lock, [&] { return busy_ != owner; });
  }
 private:
  static constexpr size_t kStretch = size_t(1) << 20;
  struct Ask {
    const void* owner;
    char* from;
    char* to;
  };
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return !asks_.empty(); });
      Ask& a = asks_.front();
      char* const from = a.from;
      const size_t n = std::min(kStretch, size_t(a.to - a.from));
      busy_ = a.owner;
      a.from += n;
      if (a.from == a.to) asks_.pop_front();
      lock.unlock();
      populate_pages(from, n);
      lock.lock();
      busy_ = nullptr;
      idle_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable work_, idle_;
  std::deque<Ask> asks_;
  const void* busy_ = nullptr;  // whose stretch is being taken
  std::thread thread_;
};

}  // namespace

void PagesTakenAhead::ask(void* base, size_t end, size_t room) {
  if (base != base_) {
    forget();
    base_ = base;
  }
  const size_t to = std::min(room, end + std::min(kAhead, end));
  if (to > asked_) {
    PageTaker::the().ask(this, static_cast<char*>(base) + asked_, static_cast<char*>(base) + to);
    asked_ = to;
  }
  ask_again_ = to >= room ? room : std::max(end, end + (to - end) / 2);
}

void PagesTakenAhead::forget() {
  if (!base_) return;
  PageTaker::the().forget(this);
  base_ = nullptr;
  asked_ = ask_again_ = 0;
}

size_t kept_page_bytes() {
  size_t n = 0;
  for (const Kept& run : kept()) n += run.bytes;
  return n;
}

}  // namespace rt
