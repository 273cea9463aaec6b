/*
 * Converts one curve parameter slot to and from its record. The label's length decides where the
 * later fields lie, so decoding reads the label before the tail. The overloads that return a value
 * wrap those that work in the caller's memory.
 */
#include "geometry/records.h"

#include <cstring>

namespace geometry {

void decode_curve_parameters(std::string_view data, CurveParameterRecord& rec) {
  // A whole slot is read where it lies; only a short one is padded.
  char padded[kCurveParameterSlot] = {};
  const char* slot = data.data();
  if (data.size() < size_t(kCurveParameterSlot)) {
    std::memcpy(padded, data.data(), data.size());
    slot = padded;
  }
  const std::string_view whole(slot, size_t(kCurveParameterSlot));
  curve_parameter_head_layout.decode_into(whole, rec.head);
  rt::FieldCodec<rt::PrefixedText<12>>::get(slot + 66, rec.curve_label);
  const size_t l1 = rec.curve_label.value.size();
  // With a 5-character label the tail starts at 73, the spare text's length is at 143 and its
  // characters start at 145, which leaves room for 7.
  curve_parameter_tail_layout.decode_into(whole.substr(68 + l1), rec.tail);
  uint16_t l2 = 0;
  std::memcpy(&l2, slot + 138 + l1, 2);
  // Checked before the copy, since the stored length could reach past the slot.
  if (140 + l1 + l2 > size_t(kCurveParameterSlot)) rt::raise(rt::kBadRecordLength, "curvas.par texts");
  rec.spare_text.value.assign(slot + 140 + l1, l2);
}

CurveParameterRecord decode_curve_parameters(std::string_view data) {
  CurveParameterRecord rec;
  decode_curve_parameters(data, rec);
  return rec;
}

size_t encode_curve_parameters(const CurveParameterRecord& rec, char* slot) {
  const size_t l1 = rec.curve_label.value.size(), l2 = rec.spare_text.value.size();
  // Checked before the slot is cleared, so a refused record leaves its bytes untouched.
  if (140 + l1 + l2 > size_t(kCurveParameterSlot)) rt::raise(rt::kBadRecordLength, "curvas.par texts");
  std::memset(slot, 0, size_t(kCurveParameterSlot));
  curve_parameter_head_layout.encode_into(rec.head, slot);
  rt::FieldCodec<rt::PrefixedText<12>>::put(slot + 66, rec.curve_label);
  curve_parameter_tail_layout.encode_into(rec.tail, slot + 68 + l1);
  rt::FieldCodec<rt::PrefixedText<12>>::put(slot + 138 + l1, rec.spare_text);
  return 140 + l1 + l2;
}

rt::Bytes encode_curve_parameters(const CurveParameterRecord& rec) {
  char slot[kCurveParameterSlot];
  const size_t n = encode_curve_parameters(rec, slot);
  // Holds only the bytes used, without the zeros that fill the slot.
  return rt::Bytes(slot, n);
}

}  // namespace geometry
