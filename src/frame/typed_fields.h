#pragma once
// Numbers typed into the program's boxes, read for the field that keeps them:
// a text the field cannot hold is told to the user in one message naming the
// field and what it accepts, and the caller changes nothing.

#include <optional>

#include "runtime/text.h"
#include "runtime/typed_number.h"

namespace frame {

using rt::Bytes;

// The most points a list of correction or measured points holds: its
// records are numbered by 2-byte whole numbers.
inline constexpr int kMaxPointCount = 32767;

// A field's name from its caption ("Nº de puntos: "): blanks and a closing
// colon dropped.
Bytes field_name(const Bytes& caption);

// The one message of a refused entry: text 8001, the field's name, then what
// it accepts (texts 8002, 8003) from `low` to `high`.
void tell_refused_number(const Bytes& field, double low, double high);
// The same with the range of the field's storage.
void tell_refused_number(const Bytes& field, rt::Holds storage);

// The leading number of `typed` (as the boxes have always read it), or
// nothing after the message when the field's storage cannot hold it.
std::optional<double> field_value(const Bytes& typed, const Bytes& field, rt::Holds storage = rt::Holds::kReal8);

// A count typed by the user: a whole number from `low` to `high`; anything
// else is refused with the message and gives nothing.
std::optional<int> field_count(const Bytes& typed, const Bytes& field, int low, int high);

}  // namespace frame
