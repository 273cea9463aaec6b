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
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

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
template <class M>
struct FieldCodec<M, std::enable_if_t<std::is_arithmetic_v<M> && !std::is_same_v<M, bool>>> {
  static constexpr size_t size = sizeof(M);
  static void put(char* p, const M& v) { std::memcpy(p, &v, sizeof(M)); }
  static void get(const char* p, M& v) { std::memcpy(&v, p, sizeof(M)); }
};

template <size_t N>
struct FieldCodec<FixedText<N>> {
  static constexpr size_t size = N;
  static void put(char* p, const FixedText<N>& v) { std::memcpy(p, v.bytes.data(), N); }
  static void get(const char* p, FixedText<N>& v) { std::memcpy(v.bytes.data(), p, N); }
};

template <size_t Max>
struct FieldCodec<PrefixedText<Max>> {
  static constexpr size_t size = 2 + Max;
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
  static void put(char* p, const std::array<E, N>& v) {
    if constexpr (kPlain) {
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
  }

  Bytes encode(const T& rec) const {
    Bytes out(Size, '\0');
    std::apply([&](const auto&... f) { (FieldCodec<std::remove_cvref_t<decltype(rec.*(f.member))>>::put(
                                            out.data() + f.offset, rec.*(f.member)), ...); },
               fields_);
    return out;
  }

  // Appends the slot to `out`: a file of many records is built without a
  // string per record.
  // The slot is filled on the stack, where clearing it is a few wide stores,
  // and then copied on in one piece.
  [[gnu::flatten]] void encode_append(const T& rec, Bytes& out) const {
    char slot[Size];
    encode_into(rec, slot);
    out.append(slot, Size);
  }

  // The same into Size bytes at `slot`: records written in place of a
  // larger buffer cost no string each.
  [[gnu::flatten]] void encode_into(const T& rec, char* slot) const {
    std::memset(slot, 0, Size);
    std::apply([&](const auto&... f) { (FieldCodec<std::remove_cvref_t<decltype(rec.*(f.member))>>::put(
                                            slot + f.offset, rec.*(f.member)), ...); },
               fields_);
  }

  // Decodes a slot; a shorter slot is read as if zero-filled.
  T decode(std::string_view data) const {
    T rec{};
    decode_into(data, rec);
    return rec;
  }

  [[gnu::flatten]] void decode_into(std::string_view data, T& rec) const {
    // A whole slot is read in place: long files are decoded record by record.
    Bytes padded;
    const char* slot = data.data();
    if (data.size() < Size) {
      padded = Bytes(data);
      padded.resize(Size, '\0');
      slot = padded.data();
    }
    std::apply([&](const auto&... f) { (FieldCodec<std::remove_cvref_t<decltype(rec.*(f.member))>>::get(
                                            slot + f.offset, rec.*(f.member)), ...); },
               fields_);
  }

 private:
  std::tuple<F...> fields_;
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
