#pragma once
// A write the system refuses, without a full disk: while one of these
// lives, every file written whole whose target is `target` (any file when
// empty) fails as the system would with `err` (ENOSPC a full disk, EROFS
// a read-only folder), after the first `passes` such writes went through.

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "runtime/files.h"

namespace testing_support {

class WriteFault {
 public:
  explicit WriteFault(int err, std::filesystem::path target = {}, int passes = 0) {
    rt::set_write_fault([err, target, passes](const std::filesystem::path& p) mutable {
      std::error_code ec;
      if (!target.empty() && p != target && !std::filesystem::equivalent(p, target, ec)) return 0;
      return passes-- > 0 ? 0 : err;
    });
  }
  ~WriteFault() { rt::set_write_fault(nullptr); }
  WriteFault(const WriteFault&) = delete;
  WriteFault& operator=(const WriteFault&) = delete;
};

// Limits the size of every file the process writes while it lives, as a
// full disk or a quota would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit l = old_;
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*previous_)(int) = nullptr;
};

// A small memory filesystem mounted on `folder` for a test, unmounted when
// it goes; mounting needs root. `why_not` says why it could not be made
// (empty when mounted).
class SmallFilesystem {
 public:
  SmallFilesystem(std::string folder, const char* size) : at_(std::move(folder)) {
    if (::geteuid() != 0) why_not_ = "mounting needs root";
    else if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, size) != 0) why_not_ = std::strerror(errno);
    else mounted_ = true;
  }
  ~SmallFilesystem() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;
  const std::string& why_not() const { return why_not_; }
  // Fills what room is left with a file of its own, `filler`.
  void fill() const {
    std::ofstream filler(at_ + "/filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
  }
  // Room again, and nothing may be written any more.
  bool make_read_only() const {
    std::error_code ec;
    std::filesystem::remove(at_ + "/filler", ec);
    return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string at_;
  std::string why_not_;
  bool mounted_ = false;
};

// The files beside `host` a writer may have left: none should be.
inline bool anything_beside(const std::filesystem::path& host) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(host.parent_path(), ec)) {
    const std::string name = e.path().filename().string(), own = host.filename().string();
    if (name != own && name.rfind(own, 0) == 0) return true;
  }
  return false;
}

// The texts of the message boxes shown from record `from` on.
inline std::vector<std::string> messages_from(const platform::ScriptedDialogs& boxes, size_t from) {
  std::vector<std::string> out;
  for (size_t i = from; i < boxes.count(); ++i)
    if (boxes.asked(i).kind == platform::ScriptedDialogs::Record::kMessage) out.push_back(boxes.asked(i).text());
  return out;
}

// The messages shown by `step`, run after `answers` were queued, while
// every write whose target is `host` fails with `err`.
template <class Step>
std::vector<std::string> messages_of_refused_write(platform::ScriptedDialogs& boxes,
                                                   const std::vector<platform::ScriptedDialogs::Reply>& answers,
                                                   const std::filesystem::path& host, int err, Step&& step) {
  for (const auto& a : answers) boxes.queue(a);
  const size_t from = boxes.count();
  {
    WriteFault fault(err, host);
    step();
  }
  return messages_from(boxes, from);
}

}  // namespace testing_support
