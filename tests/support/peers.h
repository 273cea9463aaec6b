#pragma once
// What a test does when an outside checker it compares with (an office,
// DRAW, rs274, unrtf, a Python module) is missing: on a developer's machine
// it is skipped, saying what is missing; where every checker must be there
// (KTR_REQUIRE_PEERS=1, which scripts/test sets) it fails, so that a checker
// lost from scripts/setup cannot turn a check into a silent skip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace testing_support {

inline bool peers_required() {
  const char* v = std::getenv("KTR_REQUIRE_PEERS");
  return v && *v && std::string_view(v) != "0";
}

}  // namespace testing_support

// Ends the test when `available` is false: a failure where checkers are
// required, a skip elsewhere. `what` names the checker and its package.
#define KTR_NEED_PEER(available, what)                                                  \
  do {                                                                                  \
    if (!(available)) {                                                                 \
      if (::testing_support::peers_required())                                         \
        FAIL() << what << " is missing (KTR_REQUIRE_PEERS is set: scripts/setup installs it)"; \
      else                                                                              \
        GTEST_SKIP() << what << " is missing";                                          \
    }                                                                                   \
  } while (0)
