#pragma once
// One fuzzing input through the reader of saved re-pass sets: the input is
// set file rpsguard.1, restored over working files that hold a known line.
// A refused set must leave the zone count as it was. Aborts
// on a broken invariant. Shared by the fuzzer and the replay of its
// findings, which both run on a drive with a temp folder.

#include <cstdlib>
#include <string>
#include <string_view>

#include "frame/working_files.h"
#include "machining/path_records.h"
#include "machining/repass_sets.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace repass_set_fuzz {

inline void run(std::string_view all) {
  machining::state() = {};
  machining::state().repass_count = 7;
  const rt::Bytes kept = "kept\r\n";
  for (int k = 1; k <= 2; ++k) rt::replace_file(machining::repass_path(k), kept);
  rt::replace_file(machining::kZonesFile, kept);
  rt::replace_file(machining::repass_set_path(1), rt::Bytes(all));
  platform::ScopedScriptedDialogs boxes;
  // Without a message table its texts read empty: each lookup is answered Ignore.
  rt::set_reporter([](int&, std::string&) { return 5; });
  int set = 1;
  machining::restore_repass_set(set);
  rt::set_reporter(nullptr);
  // A refused set keeps the zone count in force; a restored one is the set.
  if (set == -1 ? machining::state().repass_count != 7 : set != 1 || machining::state().repass_count < 0) std::abort();
}

}  // namespace repass_set_fuzz
