#include "runtime/trap.h"

#include <algorithm>

namespace rt {

TrapGlobals& trap_globals() {
  static TrapGlobals g;
  return g;
}

namespace {
Reporter& reporter_slot() {
  static Reporter r;
  return r;
}
}  // namespace

void set_reporter(Reporter reporter) { reporter_slot() = std::move(reporter); }
bool has_reporter() { return static_cast<bool>(reporter_slot()); }

int report(int& number, std::string& name) {
  if (!reporter_slot()) throw Error(number, name);
  return reporter_slot()(number, name);
}

Trap::Trap(std::string name, bool honours_suppress) : name_(std::move(name)), honours_suppress_(honours_suppress) {}

void Trap::pass_over(int& flag, std::initializer_list<int> numbers, int armed, int fired) {
  for (auto& p : probes_) {
    if (p.flag == &flag && p.armed == armed) {
      p.numbers.assign(numbers);
      p.fired = fired;
      return;
    }
  }
  probes_.push_back({&flag, numbers, armed, fired});
}

void Trap::probe(int& flag, std::initializer_list<int> numbers, int armed, int fired) {
  pass_over(flag, numbers, armed, fired);
  flag = armed;
}

void Trap::pass_over_always(std::initializer_list<int> numbers, std::function<void()> on_pass) {
  always_.assign(numbers);
  on_always_ = std::move(on_pass);
}

bool Trap::handle(const std::exception& e) {
  int number = error_number_of(e);
  auto& g = trap_globals();
  g.error_number = number;
  last_error_ = number;
  ++failures_;
  for (auto& p : probes_) {
    if (*p.flag == p.armed && std::find(p.numbers.begin(), p.numbers.end(), number) != p.numbers.end()) {
      *p.flag = p.fired;
      return false;
    }
  }
  if (std::find(always_.begin(), always_.end(), number) != always_.end()) {
    if (on_always_) on_always_();
    return false;
  }
  if (honours_suppress_ && g.suppress_next_error == 1) {
    g.suppress_next_error = 0;
    return false;
  }
  if (!has_reporter()) {
    // Nobody to ask: the failure goes on to the caller with its own words
    // (the file name of a failed open, say). handle() runs inside the catch.
    if (dynamic_cast<const Error*>(&e)) throw;
    throw Error(number, e.what());
  }
  // The reporter may change the caller's copy of the name; ours stays.
  std::string name = this->name();
  int answer = report(g.error_number, name);
  return answer != 5;
}

}  // namespace rt
