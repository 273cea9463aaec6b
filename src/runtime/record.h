#pragma once
// Packed records of the random-access files: fields in declaration order at
// declared byte offsets, no padding, little-endian 2- and 4-byte integers,
// 4- and 8-byte IEEE reals, fixed-length texts one byte a character, and the
// length-prefixed texts some records hold. A layout is declared once per record
// type and checked at compile time against the record size.
//
//   struct ToolPathRecord { int16_t code; float x, y, z; FixedText<47> text; };
//   constexpr auto tool_path_layout = rt::record_layout<ToolPathRecord, 83>(
//       rt::field(&ToolPathRecord::code, 0), rt::field(&ToolPathRecord::x, 2), ...);
//   Bytes slot = tool_path_layout.encode(rec);

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "runtime/errors.h"
#include "runtime/text.h"

namespace rt {

static_assert(std::endian::native == std::endian::little, "records are little-endian like the host");

// A fixed-length text: exactly N bytes; set() pads with blanks.
template <size_t N>
struct FixedText {
  std::array<char, N> bytes{};
  FixedText() { bytes.fill(' '); }
  FixedText(std::string_view s) { set(s); }  // NOLINT: as natural as assigning a text
  FixedText(const char* s) { set(s); }       // NOLINT
  void set(std::string_view s) {
    bytes.fill(' ');
    std::memcpy(bytes.data(), s.data(), std::min(N, s.size()));
  }
  std::string str() const { return std::string(bytes.data(), N); }
  bool operator==(const FixedText&) const = default;
};

// A text stored as a 2-byte length and its bytes, in a slot of 2 + Max bytes.
template <size_t Max>
struct PrefixedText {
  std::string value;
  bool operator==(const PrefixedText&) const = default;
};

template <class M, class = void>
struct FieldCodec;

// bool has no codec: a Boolean of the files is 2 bytes (0 or -1), so such a
// field is declared int16_t.
// A real that is no finite number is never written into a record: the
// overflow error goes to the writer's trap and the record stays as it was.
template <class M>
inline void check_finite(const M* v, size_t n) {
  if constexpr (std::is_floating_point_v<M>) {
    for (size_t i = 0; i < n; ++i)
      if (!std::isfinite(v[i])) raise(kOverflow);
  }
}

template <class M>
struct FieldCodec<M, std::enable_if_t<std::is_arithmetic_v<M> && !std::is_same_v<M, bool>>> {
  static constexpr size_t size = sizeof(M);
  static constexpr bool kWhole = true;  // put() writes every byte of the field
  static void put(char* p, const M& v) {
    check_finite(&v, 1);
    std::memcpy(p, &v, sizeof(M));
  }
  static void get(const char* p, M& v) { std::memcpy(&v, p, sizeof(M)); }
};

template <size_t N>
struct FieldCodec<FixedText<N>> {
  static constexpr size_t size = N;
  static constexpr bool kWhole = true;
  static void put(char* p, const FixedText<N>& v) { std::memcpy(p, v.bytes.data(), N); }
  static void get(const char* p, FixedText<N>& v) { std::memcpy(v.bytes.data(), p, N); }
};

template <size_t Max>
struct FieldCodec<PrefixedText<Max>> {
  static constexpr size_t size = 2 + Max;
  static constexpr bool kWhole = false;  // the bytes past the text are left
  static void put(char* p, const PrefixedText<Max>& v) {
    if (v.value.size() > Max) raise(kBadRecordLength, "text longer than its field");
    uint16_t n = uint16_t(v.value.size());
    std::memcpy(p, &n, 2);
    std::memcpy(p + 2, v.value.data(), n);
  }
  static void get(const char* p, PrefixedText<Max>& v) {
    uint16_t n;
    std::memcpy(&n, p, 2);
    if (n > Max) raise(kBadRecordLength, "stored text longer than its field");
    v.value.assign(p + 2, n);
  }
};

template <class E, size_t N>
struct FieldCodec<std::array<E, N>> {
  static constexpr size_t size = N * FieldCodec<E>::size;
  // Numbers lie in the slot as in memory, one after the other: one copy.
  static constexpr bool kPlain = std::is_arithmetic_v<E> && FieldCodec<E>::size == sizeof(E);
  static constexpr bool kWhole = FieldCodec<E>::kWhole;
  static void put(char* p, const std::array<E, N>& v) {
    if constexpr (kPlain) {
      check_finite(v.data(), N);
      std::memcpy(p, v.data(), N * sizeof(E));
    } else {
      for (size_t i = 0; i < N; ++i) FieldCodec<E>::put(p + i * FieldCodec<E>::size, v[i]);
    }
  }
  static void get(const char* p, std::array<E, N>& v) {
    if constexpr (kPlain) {
      std::memcpy(v.data(), p, N * sizeof(E));
    } else {
      for (size_t i = 0; i < N; ++i) FieldCodec<E>::get(p + i * FieldCodec<E>::size, v[i]);
    }
  }
};

template <class T, class M>
struct Field {
  M T::*member;
  size_t offset;
  static constexpr size_t size = FieldCodec<M>::size;
  static constexpr bool whole = FieldCodec<M>::kWhole;
};

template <class T, class M>
constexpr Field<T, M> field(M T::*member, size_t offset) {
  return {member, offset};
}

template <class T, size_t Size, class... F>
class RecordLayout {
 public:
  static constexpr size_t size = Size;

  consteval explicit RecordLayout(F... f) : fields_(f...) {
    // Any overlap or overrun makes this constant evaluation fail to compile.
    size_t offs[sizeof...(F)] = {f.offset...};
    size_t lens[sizeof...(F)] = {F::size...};
    for (size_t i = 0; i < sizeof...(F); ++i) {
      if (offs[i] + lens[i] > Size) throw "record field runs past the record size";
      for (size_t j = i + 1; j < sizeof...(F); ++j) {
        if (offs[i] < offs[j] + lens[j] && offs[j] < offs[i] + lens[i]) throw "record fields overlap";
      }
    }
    // Fields that fill the slot without a gap leave nothing to clear first.
    bool wholes[sizeof...(F)] = {F::whole...};
    size_t filled = 0;
    for (size_t i = 0; i < sizeof...(F); ++i) filled += wholes[i] ? lens[i] : 0;
    filled_ = filled == Size;
  }

  Bytes encode(const T& rec) const {
    Bytes out(Size, '\0');
    encode_into(rec, out.data());
    return out;
  }

  // Appends the slot to `out`: a file of many records is built without a
  // string per record.
  // The slot is filled on the stack, where clearing it is a few wide stores,
  // and then copied on in one piece. These are made in line where they are
  // called: the layout is a constant there, and its offsets become part of
  // the instructions instead of being read from it field by field.
  [[gnu::always_inline]] inline void encode_append(const T& rec, Bytes& out) const {
    char slot[Size];
    encode_into(rec, slot);
    out.append(slot, Size);
  }

  // The same into Size bytes at `slot`: records written in place of a
  // larger buffer cost no string each.
  [[gnu::always_inline]] inline void encode_into(const T& rec, char* slot) const {
    if (!filled_) std::memset(slot, 0, Size);
    put_fields(rec, slot, std::index_sequence_for<F...>());
  }

  // Decodes a slot; a shorter slot is read as if zero-filled.
  [[gnu::always_inline]] inline T decode(std::string_view data) const {
    T rec{};
    decode_into(data, rec);
    return rec;
  }

  [[gnu::always_inline]] inline void decode_into(std::string_view data, T& rec) const {
    // A whole slot is read in place: long files are decoded record by record.
    if (data.size() < Size) return decode_short(data, rec);
    decode_slot(data.data(), rec);
  }

 private:
  [[gnu::noinline]] void decode_short(std::string_view data, T& rec) const {
    Bytes padded(data);
    padded.resize(Size, '\0');
    decode_slot(padded.data(), rec);
  }
  [[gnu::always_inline]] inline void decode_slot(const char* slot, T& rec) const {
    get_fields(slot, rec, std::index_sequence_for<F...>());
  }
  // Field by field, each in line: nothing is called per field, so the
  // compiler sees the constant offsets and merges neighbouring copies.
  template <size_t... I>
  [[gnu::always_inline]] inline void put_fields(const T& rec, char* slot, std::index_sequence<I...>) const {
    (put_field(std::get<I>(fields_), rec, slot), ...);
  }
  template <size_t... I>
  [[gnu::always_inline]] inline void get_fields(const char* slot, T& rec, std::index_sequence<I...>) const {
    (get_field(std::get<I>(fields_), slot, rec), ...);
  }
  template <class M>
  [[gnu::always_inline]] static inline void put_field(const Field<T, M>& f, const T& rec, char* slot) {
    FieldCodec<M>::put(slot + f.offset, rec.*(f.member));
  }
  template <class M>
  [[gnu::always_inline]] static inline void get_field(const Field<T, M>& f, const char* slot, T& rec) {
    FieldCodec<M>::get(slot + f.offset, rec.*(f.member));
  }

  std::tuple<F...> fields_;
  bool filled_ = false;
};

template <class T, size_t Size, class... F>
consteval RecordLayout<T, Size, F...> record_layout(F... f) {
  return RecordLayout<T, Size, F...>(f...);
}

// Single values in their on-disk form.
template <class V>
Bytes pack(const V& v) {
  Bytes out(FieldCodec<V>::size, '\0');
  FieldCodec<V>::put(out.data(), v);
  return out;
}

template <class V>
V unpack(std::string_view data) {
  Bytes slot(data.substr(0, FieldCodec<V>::size));
  slot.resize(FieldCodec<V>::size, '\0');
  V v{};
  FieldCodec<V>::get(slot.data(), v);
  return v;
}

}  // namespace rt
