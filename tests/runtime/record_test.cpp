/*
 * Checks that runtime/record.h turns plain structs into fixed-size byte slots and back. Layouts
 * built at compile time pair each member with a byte offset. The tests encode a struct, compare
 * the raw bytes with literals, then decode the slot and compare members. The same layouts also
 * serve to fill dirty buffers, append to a string, and refuse damaged lengths or reals that are
 * not finite. The tests share only the constexpr layouts, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "support/error_of.h"
#include "runtime/errors.h"
#include "runtime/record.h"

namespace {

// The members in memory do not sit where the slot wants them: a float normally needs 4-byte
// alignment, yet x belongs at byte 2. Going through the layout, and not copying the struct whole,
// is what gives the packed form.
struct ToolPathRecord {  // an 83-byte slot
  int16_t code;
  float x, y, z, d1, d2, value;
  int16_t w1, w2, w3, w4;
  rt::FixedText<47> text;
};

// The offsets are running sums: 2 for code, six floats to 26, four 16-bit integers to 34, 47
// characters to 81. That leaves two bytes of the 83 that no field covers.
constexpr auto tool_path_layout = rt::record_layout<ToolPathRecord, 83>(
    rt::field(&ToolPathRecord::code, 0), rt::field(&ToolPathRecord::x, 2), rt::field(&ToolPathRecord::y, 6),
    rt::field(&ToolPathRecord::z, 10), rt::field(&ToolPathRecord::d1, 14), rt::field(&ToolPathRecord::d2, 18),
    rt::field(&ToolPathRecord::value, 22), rt::field(&ToolPathRecord::w1, 26), rt::field(&ToolPathRecord::w2, 28),
    rt::field(&ToolPathRecord::w3, 30), rt::field(&ToolPathRecord::w4, 32), rt::field(&ToolPathRecord::text, 34));

// Reads a V straight from the slot, independently of decode(), so an error made alike in both
// directions still shows. The caller must keep offset + sizeof(V) within the string, as nothing
// here checks it.
template <class V>
V at(const std::string& bytes, size_t offset) {
  V v;
  // Copied and not cast, because offsets such as 6 and 22 are not aligned for a float.
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

TEST(Record, ToolPathSlotHasItsFieldsAtTheDeclaredBytes) {
  // The values show sign and byte order: 300 is 0x012C and must appear as 2C 01, while -32768 is
  // 0x8000 and must appear as 00 80.
  ToolPathRecord r{-2, 1.5f, -2.25f, 3.0f, 0.125f, 10.0f, 1e-3f, 1, -1, 300, -32768, "G01 X1.5"};
  const std::string slot = tool_path_layout.encode(r);
  ASSERT_EQ(slot.size(), 83u);
  EXPECT_EQ(decltype(tool_path_layout)::size, 83u);
  // Little-endian integers and IEEE reals, byte by byte where it matters.
  EXPECT_EQ(slot.substr(0, 2), "\xFE\xFF");
  // 1.5f is 0x3FC00000. The explicit length is needed because the literal starts with a zero byte,
  // where a plain C string would end.
  EXPECT_EQ(slot.substr(2, 4), std::string("\x00\x00\xC0\x3F", 4));  // 1.5f
  EXPECT_EQ(slot.substr(28, 2), "\xFF\xFF");
  EXPECT_EQ(slot.substr(30, 2), std::string("\x2C\x01", 2));
  EXPECT_EQ(slot.substr(32, 2), std::string("\x00\x80", 2));
  EXPECT_EQ(at<float>(slot, 6), -2.25f);
  EXPECT_EQ(at<float>(slot, 22), 1e-3f);
  // The eight characters of the text are followed by 39 blanks, not zeros, to fill the 47.
  EXPECT_EQ(slot.substr(34, 47), "G01 X1.5" + std::string(47 - 8, ' '));
  EXPECT_EQ(slot.substr(81), std::string(2, '\0'));  // the slot's unused tail

  const ToolPathRecord back = tool_path_layout.decode(slot);
  EXPECT_EQ(back.code, r.code);
  EXPECT_EQ(back.x, r.x);
  EXPECT_EQ(back.y, r.y);
  EXPECT_EQ(back.z, r.z);
  EXPECT_EQ(back.d1, r.d1);
  EXPECT_EQ(back.d2, r.d2);
  EXPECT_EQ(back.value, r.value);
  EXPECT_EQ(back.w1, r.w1);
  EXPECT_EQ(back.w2, r.w2);
  EXPECT_EQ(back.w3, r.w3);
  EXPECT_EQ(back.w4, r.w4);
  EXPECT_EQ(back.text, r.text);
}

TEST(Record, ShortSlotsReadAsZeros) {
  // Six bytes cover just code (5) and x (0x3F800000, which is 1.0f); the other fields lie past the
  // end of the data.
  const ToolPathRecord r = tool_path_layout.decode(std::string("\x05\x00\x00\x00\x80\x3F", 6));
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.x, 1.0f);
  EXPECT_EQ(r.y, 0.0f);
  EXPECT_EQ(r.w4, 0);
  // Missing text bytes come back as NULs. Blanks appear when a FixedText is built from a short
  // string, not when a short slot is decoded.
  EXPECT_EQ(r.text.str(), std::string(47, '\0'));
}

TEST(Record, FixedTextIsPaddedOrCut) {
  EXPECT_EQ(rt::FixedText<4>("ab").str(), "ab  ");
  EXPECT_EQ(rt::FixedText<4>("abcdef").str(), "abcd");
  EXPECT_EQ(rt::FixedText<4>().str(), "    ");
  EXPECT_EQ(rt::FixedText<3>("\xF1\xE9").str(), "\xF1\xE9 ");
}

// The prefixed text takes 8 bytes in the slot, a 2-byte length and 6 characters, so codes starts
// at 14 + 8 = 22 and flag at 22 + 6 = 28, the last of 29 bytes.
struct Mixed {
  int32_t count;
  double real;
  rt::PrefixedText<6> name;
  std::array<int16_t, 3> codes;
  uint8_t flag;
};
// Declared out of order, with a gap of two unused bytes at 4..5.
constexpr auto mixed_layout = rt::record_layout<Mixed, 29>(
    rt::field(&Mixed::real, 6), rt::field(&Mixed::count, 0), rt::field(&Mixed::name, 14),
    rt::field(&Mixed::codes, 22), rt::field(&Mixed::flag, 28));

TEST(Record, PrefixedTextsArraysAndWiderNumbers) {
  Mixed m{-70000, -0.1, {"ab\xF1"}, {1, -2, 513}, 200};
  const std::string slot = mixed_layout.encode(m);
  ASSERT_EQ(slot.size(), 29u);
  // -70000 is 0xFFFEEE90, stored low byte first; the two zeros after it are the gap.
  EXPECT_EQ(slot.substr(0, 6), std::string("\x90\xEE\xFE\xFF\x00\x00", 6));
  EXPECT_EQ(at<double>(slot, 6), -0.1);
  // Length 3, three characters, three zeros of filling. The literal is split because "\x00ab"
  // would be read as one long hex escape.
  EXPECT_EQ(slot.substr(14, 8), std::string("\x03\x00" "ab\xF1\x00\x00\x00", 8));
  // 513 is 0x0201, so its bytes 01 02 would show a swapped order.
  EXPECT_EQ(slot.substr(22, 6), std::string("\x01\x00\xFE\xFF\x01\x02", 6));
  // Where char is signed, slot[28] would compare as -56 without the cast.
  EXPECT_EQ(uint8_t(slot[28]), 200);

  const Mixed back = mixed_layout.decode(slot);
  EXPECT_EQ(back.count, m.count);
  EXPECT_EQ(back.real, m.real);
  EXPECT_EQ(back.name, m.name);
  EXPECT_EQ(back.codes, m.codes);
  EXPECT_EQ(back.flag, m.flag);

  // The empty text, and a text that fills its slot.
  for (const char* text : {"", "abcdef"}) {
    // Starts from a zeroed struct, so the name is the one member that differs between the two
    // rounds.
    Mixed t{};
    t.name.value = text;
    EXPECT_EQ(mixed_layout.decode(mixed_layout.encode(t)).name.value, text);
  }
}

// A slot filled over old bytes holds what encode() gives: the gap and the
// bytes past a short text cleared, a layout without gaps written whole.
struct Packed {
  // Offsets 0, 2 and 6 with sizes 2, 4 and 3 cover all nine bytes, which makes this the case
  // without gaps.
  int16_t code;
  float x;
  std::array<char, 3> tag;
};
constexpr auto packed_layout = rt::record_layout<Packed, 9>(
    rt::field(&Packed::code, 0), rt::field(&Packed::x, 2), rt::field(&Packed::tag, 6));

TEST(Record, SlotsFilledOverOldBytesMatchEncode) {
  const Mixed m{7, 2.5, {"a"}, {1, 2, 3}, 9};
  const Packed p{-2, 1.5f, {'x', 'y', 'z'}};
  char slot[32];
  // Filling with '#' first makes a byte that encode_into() leaves untouched show up as a
  // difference.
  std::memset(slot, '#', sizeof slot);
  mixed_layout.encode_into(m, slot);
  EXPECT_EQ(std::string(slot, 29), mixed_layout.encode(m));
  std::memset(slot, '#', sizeof slot);
  packed_layout.encode_into(p, slot);
  EXPECT_EQ(std::string(slot, 9), packed_layout.encode(p));
  std::string appended = "##";
  mixed_layout.encode_append(m, appended);
  packed_layout.encode_append(p, appended);
  EXPECT_EQ(appended, "##" + mixed_layout.encode(m) + packed_layout.encode(p));
  Packed back{};
  // The packed slot starts after the two marks and the 29-byte slot, at 2 + 29 = 31.
  packed_layout.decode_into(std::string_view(appended).substr(31, 9), back);
  EXPECT_EQ(back.code, p.code);
  EXPECT_EQ(back.x, p.x);
  EXPECT_EQ(back.tag, p.tag);
}

TEST(Record, TextsLongerThanTheirFieldFail) {
  Mixed m{};
  // Seven characters for a field of six: encoding must fail and not cut the text, unlike
  // FixedText.
  m.name.value = "abcdefg";
  EXPECT_EQ(error_of([&] { mixed_layout.encode(m); }), rt::kBadRecordLength);
  std::string slot = mixed_layout.encode(Mixed{});
  // Byte 14 is the low byte of the stored length; the high byte is already zero, so the length
  // reads as 7 against a capacity of 6.
  slot[14] = 7;  // a stored length beyond the field: a damaged record
  EXPECT_EQ(error_of([&] { mixed_layout.decode(slot); }), rt::kBadRecordLength);
}

// A real that is no number never reaches a file: the writer's trap gets the
// overflow error, whether the real stands alone, among other fields or in an
// array; the largest finite values and the smallest are written as ever.
TEST(Record, RealsThatAreNoNumberAreNotWritten) {
  constexpr float kNanF = std::numeric_limits<float>::quiet_NaN(), kInfF = std::numeric_limits<float>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();
  struct Reals {
    double wide;
    std::array<float, 3> xyz;
  };
  constexpr auto reals_layout =
      rt::record_layout<Reals, 20>(rt::field(&Reals::wide, 0), rt::field(&Reals::xyz, 8));
  // Shared by the first two cases through the reference capture; each sets y before encoding, so
  // neither depends on the other having run.
  ToolPathRecord path{};
  const struct {
    const char* what;
    std::function<void()> write;
  } refused[] = {
      {"a single NaN", [&] { path.y = kNanF, tool_path_layout.encode(path); }},
      {"a single -inf", [&] { path.y = -kInfF, tool_path_layout.encode(path); }},
      {"a double inf", [&] { reals_layout.encode(Reals{kInf, {}}); }},
      {"a double NaN appended", [&] {
         std::string out;
         reals_layout.encode_append(Reals{kNan, {}}, out);
       }},
      {"the last of an array", [&] { reals_layout.encode(Reals{0, {1, 2, kInfF}}); }},
      {"packed alone", [&] { rt::pack(kNan); }},
  };
  for (const auto& c : refused) EXPECT_EQ(error_of(c.write), rt::kOverflow) << c.what;
  // 1e-45f becomes the smallest subnormal float. It must survive, since the check concerns
  // infinities and NaN, not tiny magnitudes.
  const Reals extremes{-std::numeric_limits<double>::max(), {std::numeric_limits<float>::max(), -0.0f, 1e-45f}};
  const Reals back = reals_layout.decode(reals_layout.encode(extremes));
  EXPECT_EQ(back.wide, extremes.wide);
  EXPECT_EQ(back.xyz, extremes.xyz);
}

TEST(Record, SingleValuesPackAndUnpack) {
  EXPECT_EQ(rt::pack(1.0f), std::string("\x00\x00\x80\x3F", 4));
  // No length is given here, as the expected bytes contain no zero.
  EXPECT_EQ(rt::pack(int16_t(-1)), "\xFF\xFF");
  EXPECT_EQ(rt::unpack<float>(rt::pack(-3.75f)), -3.75f);
  EXPECT_EQ(rt::unpack<int32_t>(std::string("\x01", 1)), 1);  // short data: zero-filled
  EXPECT_EQ(rt::unpack<double>(rt::pack(6.02e23)), 6.02e23);
}

}  // namespace
