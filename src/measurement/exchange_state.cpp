/*
 * Hands out one state by reference, so changes persist between calls.
 */
#include "measurement/exchange_state.h"

namespace measurement {

ExchangeState& exchange() {
  static ExchangeState s;
  return s;
}

}  // namespace measurement
