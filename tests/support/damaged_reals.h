#pragma once
// Reals that no writer of the program puts into a file (NaN, infinities),
// for tests that make the damaged files a reader must refuse: the record is
// encoded with a finite stand-in where the bad real goes, and the stand-in's
// bytes are then overwritten.

#include <cmath>
#include <cstring>
#include <string>

namespace testing_support {

// A finite value no test record holds otherwise.
template <class V>
inline constexpr V kBadRealStandIn = V(-1.2345678e-29);

// The value to encode in place of `v`: itself when finite, else the stand-in.
template <class V>
V encodable(V v) {
  return std::isfinite(v) ? v : kBadRealStandIn<V>;
}

// The bytes of `v` as a file holds them.
template <class V>
std::string raw_bytes(V v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// `slot` with every stand-in real put back as `bad`.
template <class V>
std::string with_bad_real(std::string slot, V bad) {
  const std::string from = raw_bytes(kBadRealStandIn<V>), to = raw_bytes(bad);
  for (size_t at = slot.find(from); at != std::string::npos; at = slot.find(from, at + to.size()))
    slot.replace(at, to.size(), to);
  return slot;
}

}  // namespace testing_support
