#include "platform/spreadsheet/office_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace platform::detail {
namespace {

// Offices of this process still running, for the exit handler. Plain atomics
// so that the handler needs no lock.
std::array<std::atomic<pid_t>, 64> g_offices{};

std::filesystem::path temp_folder() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : p;
}

constexpr const char* kProfilePrefix = "ktr-office-";

// Removes the profile folders of the given process, or (pid 0) of every
// process that no longer exists: a program that was killed leaves them.
void remove_profiles(pid_t owner) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(temp_folder(), ec)) {
    std::string name = e.path().filename().string();
    if (name.rfind(kProfilePrefix, 0) != 0) continue;
    pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + std::strlen(kProfilePrefix)));
    if (pid <= 0) continue;
    bool gone = ::kill(pid, 0) != 0 && errno == ESRCH;
    if (owner ? pid == owner : gone) {
      std::error_code ec2;
      std::filesystem::remove_all(e.path(), ec2);
    }
  }
}

void kill_all_offices() {
  for (auto& slot : g_offices) {
    pid_t pid = slot.exchange(0);
    if (pid > 0) {
      kill_office(pid);
      ::waitpid(pid, nullptr, 0);
    }
  }
  remove_profiles(::getpid());
}

void remember(pid_t pid) {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(kill_all_offices); });
  for (auto& slot : g_offices) {
    pid_t expected = 0;
    if (slot.compare_exchange_strong(expected, pid)) return;
  }
}

void forget(pid_t pid) {
  for (auto& slot : g_offices) {
    pid_t expected = pid;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

std::atomic<int> g_counter{0};

}  // namespace

void kill_office(pid_t pid) {
  if (pid > 0) {
    ::kill(-pid, SIGKILL);  // its process group, helpers included
    ::kill(pid, SIGKILL);   // before the child has made its group
  }
}

OfficeProcess::~OfficeProcess() { kill(); }

bool OfficeProcess::start(const std::string& program) {
  kill();
  int n = ++g_counter;
  if (n == 1) remove_profiles(0);
  std::string tag = std::to_string(::getpid()) + "_" + std::to_string(n);
  program_ = program;
  pipe_ = "ktr_calc_" + tag;
  profile_ = (temp_folder() / (kProfilePrefix + tag)).string();
  std::error_code ec;
  std::filesystem::remove_all(profile_, ec);
  return spawn();
}

bool OfficeProcess::restart() {
  if (pid_ > 0) return false;
  return spawn();
}

bool OfficeProcess::spawn() {
  // Everything the child needs is built before fork: after it only
  // async-signal-safe calls are allowed.
  std::vector<std::string> args = {
      program_,
      "--headless",
      "--invisible",
      "--norestore",
      "--nologo",
      "--nodefault",
      "--nolockcheck",
      "--nofirststartwizard",
      "-env:UserInstallation=file://" + profile_,
      "--accept=pipe,name=" + pipe_ + ";urp;StarOffice.ComponentContext"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The office's own temporary files go inside its profile, which goes when
  // it ends: a killed office otherwise leaves a folder in the system's
  // temporary folder at every start.
  const std::string temp = profile_ + "/tmp";
  std::error_code ec;
  std::filesystem::create_directories(temp, ec);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) != 0) env_text.emplace_back(*e);
  if (!ec) env_text.push_back("TMPDIR=" + temp);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t parent = ::getpid();

  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Its own process group, and killed when we die, however we die.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    // No descriptor of ours (test runner pipes, files) stays open in it.
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  pid_ = pid;
  status_ = -1;
  remember(pid);
  return true;
}

void OfficeProcess::reap(int status) {
  forget(pid_);
  pid_ = -1;
  status_ = status;
}

bool OfficeProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_ || (r < 0 && errno == ECHILD)) {
    reap(r == pid_ ? status : 0);
    return false;
  }
  return true;
}

bool OfficeProcess::wait_exit(std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (running()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void OfficeProcess::kill() {
  if (pid_ > 0) {
    kill_office(pid_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reap(status);
  }
  remove_files();
}

void OfficeProcess::remove_files() {
  std::error_code ec;
  if (!profile_.empty()) std::filesystem::remove_all(profile_, ec);
  // A killed office leaves its pipe's socket file behind.
  if (!pipe_.empty()) {
    std::filesystem::remove("/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipe_, ec);
  }
}

}  // namespace platform::detail
