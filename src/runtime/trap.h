#pragma once
// The statement trap. A procedure runs its statements through one Trap named
// after the procedure (its name and, by convention, one blank). When a
// statement fails, the trap stores the number in `error_number`, applies the
// procedure's probes (expected failures passed over without a report), then
// asks the error reporter: Retry runs exactly the failed statement again,
// Ignore goes on with the next statement. Abort never returns: the reporter
// ends the program by throwing rt::ProgramEnd.
//
//   Trap t("tomadatos ");
//   int missing = 0;
//   t.probe(missing, {53, 76});            // the file may be absent
//   t([&] { files().open_input(11, path); });
//   if (missing == -1) return;             // the probe fired
//   while (t.value([&] { return !files().eof(11); })) { ... }

#include <cstddef>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/errors.h"

namespace rt {

// Globals of the error convention shared by every procedure.
struct TrapGlobals {
  int error_number = 0;
  // While 1, the next failure in a routine that honours it is passed over once.
  int suppress_next_error = 0;
};
TrapGlobals& trap_globals();

// The reporter: shows the failure and returns the answer, 4 (Retry) or 5
// (Ignore); any other value is taken as Retry. Installed by the application;
// without one, failures propagate as exceptions.
using Reporter = std::function<int(int& number, std::string& name)>;
void set_reporter(Reporter reporter);
bool has_reporter();
int report(int& number, std::string& name);

class Trap {
 public:
  explicit Trap(std::string name, bool honours_suppress = false);
  // A literal name is kept as it stands and copied only when a failure is
  // reported: a trap then costs nothing to set up in routines run once per
  // curve of a large import.
  template <size_t N>
  explicit Trap(const char (&name)[N], bool honours_suppress = false)
      : literal_(name), honours_suppress_(honours_suppress) {}

  // Sets `flag` to `armed` and passes over the given numbers without a report
  // while the flag still holds `armed`; a passed-over failure sets the flag to
  // `fired` and the procedure continues with the next statement.
  void probe(int& flag, std::initializer_list<int> numbers, int armed = 1, int fired = -1);
  // The same test without setting the flag (the procedure sets it itself).
  void pass_over(int& flag, std::initializer_list<int> numbers, int armed = 1, int fired = -1);

  // Passes over the given numbers at every statement, without a report, and
  // runs `on_pass` each time: the drawing routines' rule for overflow.
  void pass_over_always(std::initializer_list<int> numbers, std::function<void()> on_pass = {});

  // Runs one statement. True when it completed, false when it was skipped
  // (Ignore or a probe).
  template <class F>
  bool operator()(F&& statement) {
    for (;;) {
      try {
        statement();
        return true;
      } catch (const std::exception& e) {
        if (!handle(e)) return false;
      }
    }
  }

  // A statement that yields a value; a skipped one yields `fallback`. The
  // statement alone decides the type, so a fallback of 0 cannot turn a real
  // into a whole number.
  template <class F, class R = std::invoke_result_t<F>>
  R value(F&& statement, std::type_identity_t<R> fallback = R{}) {
    for (;;) {
      try {
        return statement();
      } catch (const std::exception& e) {
        if (!handle(e)) return fallback;
      }
    }
  }

  const std::string& name() const {
    if (literal_) name_ = literal_, literal_ = nullptr;
    return name_;
  }
  // The number of the last failure this trap handled, 0 when none.
  int last_error() const { return last_error_; }
  int failures() const { return failures_; }

 private:
  // True: run the statement again; false: go on with the next one. Called
  // only from inside the catch of the failure, which it may rethrow.
  bool handle(const std::exception& e);

  struct Probe {
    int* flag;
    std::vector<int> numbers;
    int armed;
    int fired;
  };
  mutable std::string name_;
  mutable const char* literal_ = nullptr;
  bool honours_suppress_;
  std::vector<Probe> probes_;
  std::vector<int> always_;
  std::function<void()> on_always_;
  int last_error_ = 0;
  int failures_ = 0;
};

// Thrown when the user stops an operation whose procedure keeps failing: it is
// no std::exception, so it passes every trap and unwinds to the event loop,
// which drops the event.
struct OperationStopped {};

// An event handler bound under its own trap: a failure is reported under
// `name` (the handler's name and one blank); Ignore ends the handler, Retry
// runs it again. The signal's arguments, if any, are named as A...:
//   connect(cmdplay, &QPushButton::clicked, this, rt::trapped("cmdplay_Click ", [this] { cmdplay_Click(); }));
//   connect(combo, &QComboBox::activated, this, rt::trapped<int>("Combo1_Click ", [](int i) { Combo1_Click(i); }));
template <class... A, class F>
auto trapped(std::string name, F handler) {
  return [name = std::move(name), handler = std::move(handler)](A... args) {
    Trap t{name};
    t([&] { handler(args...); });
  };
}

}  // namespace rt
