#pragma once
// Read-only files and folders as a test needs them, also when the tests run
// as root: while a WritesAsPermitted lives, the calling thread gives up the
// capability that lets root write what its mode forbids, and takes it back
// afterwards. The program's file work all runs on that thread.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>

namespace testing_support {

class WritesAsPermitted {
 public:
  WritesAsPermitted() { set(false); }
  ~WritesAsPermitted() { set(true); }
  WritesAsPermitted(const WritesAsPermitted&) = delete;
  WritesAsPermitted& operator=(const WritesAsPermitted&) = delete;

 private:
  static void set(bool on) {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &head, data) != 0) return;
    const unsigned bit = 1u << (CAP_DAC_OVERRIDE % 32);
    auto& effective = data[CAP_DAC_OVERRIDE / 32].effective;
    if (on && (data[CAP_DAC_OVERRIDE / 32].permitted & bit)) effective |= bit;
    if (!on) effective &= ~bit;
    syscall(SYS_capset, &head, data);
  }
};

// A folder and everything in it made read-only; writable again when the
// object goes (so that the test's temporary folder can be removed).
class ReadOnlyTree {
 public:
  explicit ReadOnlyTree(std::filesystem::path root) : root_(std::move(root)) { set(false); }
  ~ReadOnlyTree() { set(true); }
  ReadOnlyTree(const ReadOnlyTree&) = delete;
  ReadOnlyTree& operator=(const ReadOnlyTree&) = delete;

 private:
  void set(bool writable) {
    namespace fs = std::filesystem;
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const auto opt = writable ? fs::perm_options::add : fs::perm_options::remove;
    std::error_code e;
    for (const auto& entry : fs::recursive_directory_iterator(root_, e)) fs::permissions(entry.path(), write, opt, e);
    fs::permissions(root_, write, opt, e);
  }
  std::filesystem::path root_;
};

}  // namespace testing_support
