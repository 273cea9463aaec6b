/*
 * Hands callers one shared, mutable result, built on the first call.
 */
#include "measurement/edge_result.h"

namespace measurement {

EdgeResult& edge_result() {
  static EdgeResult r;
  return r;
}

}  // namespace measurement
