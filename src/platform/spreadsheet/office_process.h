#pragma once
// One headless office process of our own: started with a private profile
// folder and pipe name, so that two runs (or parallel tests) never share an
// office, and never outliving the program that started it.

#include <sys/types.h>

#include <chrono>
#include <string>

namespace platform::detail {

class OfficeProcess {
 public:
  OfficeProcess() = default;
  OfficeProcess(const OfficeProcess&) = delete;
  OfficeProcess& operator=(const OfficeProcess&) = delete;
  ~OfficeProcess();  // kills a process still running

  // Starts `program` headless, listening on a new pipe name in a new profile
  // folder. Returns false when the process cannot be started. The kernel
  // ends the office when the starting thread ends, so start it from the
  // thread that owns the application object (the user-interface thread).
  bool start(const std::string& program);
  const std::string& pipe_name() const { return pipe_; }
  pid_t pid() const { return pid_; }

  // Reaps the process when it has ended; true while it runs.
  bool running();
  // The exit status of the ended process (as from waitpid), -1 while none.
  int exit_status() const { return status_; }
  // Waits up to `limit` for the process to end; true when it has ended.
  bool wait_exit(std::chrono::milliseconds limit);
  // Ends the process at once and removes its profile folder and pipe.
  void kill();
  // Starts the same office again in the same profile: a fresh profile makes
  // the first process end with the status "restart me" once it is set up.
  bool restart();

 private:
  bool spawn();
  void reap(int status);
  void remove_files();

  std::string program_;
  std::string profile_;
  std::string pipe_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// Sends SIGKILL to a process of ours from any thread (the watchdog).
void kill_office(pid_t pid);

}  // namespace platform::detail
