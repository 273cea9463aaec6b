#pragma once
// Hints to the operating system about the program's memory.
//
// Large pages are not asked for: a read's record block in 2 MB pages was
// slower to fill and several times slower to write to its file.
// Nor for the curve tables: their fields a read never writes became resident
// too (about 100 MB more for a million curves) and the read was slower, for
// an eighth fewer faults.

#include <cstddef>

namespace rt {

// Hands the whole free pages of the heap back to the system: a million
// small texts given up at once (a read's statements) otherwise stay counted
// against the program until something reuses them.
void give_back_free_memory();

// Pages straight from the system for a large buffer: zero until written, and
// only the pages written are ever taken. Raises std::bad_alloc.
void* take_pages(size_t bytes);
void give_back_pages(void* pages, size_t bytes);

// A buffer of take_pages given up whose first `written` bytes were written:
// their pages stay with the program for reuse_kept_pages (a page the system
// hands out afresh costs it far more than clearing one already held), the
// others go back at once.
void keep_pages(void* pages, size_t bytes, size_t written);
// The whole pages inside [at, at + bytes), which must hold nothing but zeros
// (memory never written, or written with zeros), become kept pages, cleared:
// the writes that follow find them held instead of taking fresh ones. As
// many as are kept; returns how many bytes they cover.
size_t reuse_kept_pages(void* at, size_t bytes);
// The pages kept and not reused go back to the system.
void release_kept_pages();
// The bytes kept.
size_t kept_page_bytes();

// Makes the pages of [at, at + bytes) resident and writable in one request,
// as writing there would one page fault at a time, which costs the system
// far more work for a large buffer filled from its start. What they
// hold stays as it is; where the system cannot (false), the writes take them
// later.
bool populate_pages(void* at, size_t bytes);

// The pages of a buffer written from its start, made resident a stretch
// ahead of the writing (a small buffer's no more than it has written
// again): before_writing(base, end, room) before bytes
// [0, end) of the buffer at base (room bytes large) are written. A buffer
// that moved starts over.
class PagesAhead {
 public:
  void before_writing(void* base, size_t end, size_t room) {
    if (base == base_ && end <= taken_) [[likely]]
      return;
    take(base, end, room);
  }

 private:
  // A few hundred pages a request: far fewer requests than pages, and
  // little taken beyond what is written.
  static constexpr size_t kStretch = size_t(1) << 20;
  void take(void* base, size_t end, size_t room);
  void* base_ = nullptr;
  size_t taken_ = 0;
};

// PagesAhead's work done by a helper thread, further ahead: the writer does
// not wait for the pages but finds them held, or takes itself the few the
// helper has not reached yet (what the buffer holds stays as it is either
// way). forget() waits until the helper has left the buffer, and must come
// before the buffer is given back or moved; the destructor does it too.
class PagesTakenAhead {
 public:
  PagesTakenAhead() = default;
  ~PagesTakenAhead() { forget(); }
  // A moved buffer starts over.
  PagesTakenAhead(PagesTakenAhead&& o) noexcept { o.forget(); }
  PagesTakenAhead& operator=(PagesTakenAhead&& o) noexcept {
    forget();
    o.forget();
    return *this;
  }
  void before_writing(void* base, size_t end, size_t room) {
    if (base == base_ && end <= ask_again_) [[likely]]
      return;
    ask(base, end, room);
  }
  void forget();

 private:
  // The helper stays up to this far ahead of the writing (a small buffer
  // no further than it has written), asked again halfway.
  static constexpr size_t kAhead = size_t(16) << 20;
  void ask(void* base, size_t end, size_t room);
  void* base_ = nullptr;
  size_t asked_ = 0, ask_again_ = 0;
};

// Releases the kept pages when it goes, if told to.
class KeptPagesRelease {
 public:
  explicit KeptPagesRelease(bool release = true) : release_(release) {}
  ~KeptPagesRelease() {
    if (release_) release_kept_pages();
  }
  KeptPagesRelease(const KeptPagesRelease&) = delete;
  KeptPagesRelease& operator=(const KeptPagesRelease&) = delete;

 private:
  bool release_;
};

}  // namespace rt
