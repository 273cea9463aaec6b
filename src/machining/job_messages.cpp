/*
 * One static list, shared by the guard object and tell_once, holds the text numbers already shown
 * in the running job.
 */
#include "machining/job_messages.h"

#include <algorithm>
#include <vector>

namespace machining {

namespace {
struct Told {
  bool running = false;
  std::vector<int> texts;
};
Told& told() {
  static Told t;
  return t;
}
}  // namespace

JobMessages::JobMessages() {
  told().texts.clear();
  told().running = true;
}

// The list stays filled; tell_once ignores it until the next constructor empties it.
JobMessages::~JobMessages() { told().running = false; }

bool tell_once(int text) {
  Told& t = told();
  if (!t.running) return true;
  if (std::find(t.texts.begin(), t.texts.end(), text) != t.texts.end()) return false;
  t.texts.push_back(text);
  return true;
}

}  // namespace machining
