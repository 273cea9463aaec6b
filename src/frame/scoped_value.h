#pragma once
// A value set for the length of a scope, and put back as it was when the
// scope ends (an error that unwinds the scope puts it back too): the one
// form of "save a global, set it, call, restore it".
//
//   {
//     const frame::ScopedValue curve(frame::state().int_settings[frame::kCurrentCurve], n);
//     geometry::recoef_puntos(status);   // samples curve n
//   }                                    // the current curve is what it was

#include <utility>

namespace frame {

template <class T>
class ScopedValue {
 public:
  // Keeps the value of `place` and gives it `value`.
  template <class U>
  ScopedValue(T& place, U&& value) : place_(place), kept_(place) {
    place_ = std::forward<U>(value);
  }
  // Only keeps the value of `place`, for a call that may change it.
  explicit ScopedValue(T& place) : place_(place), kept_(place) {}
  ~ScopedValue() { place_ = std::move(kept_); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& place_;
  T kept_;
};
template <class T, class U>
ScopedValue(T&, U&&) -> ScopedValue<T>;

}  // namespace frame
