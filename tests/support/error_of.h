#pragma once
// The run-time error number a call fails with, 0 when it does not fail.

#include "runtime/errors.h"

template <class F>
int error_of(F&& call) {
  try {
    call();
  } catch (const rt::Error& e) {
    return e.number();
  }
  return 0;
}
