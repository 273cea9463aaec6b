#include "geometry/records.h"

namespace geometry {

CurveParameterRecord decode_curve_parameters(std::string_view data) {
  rt::Bytes slot(data.substr(0, kCurveParameterSlot));
  slot.resize(kCurveParameterSlot, '\0');
  CurveParameterRecord rec;
  rec.head = curve_parameter_head_layout.decode(slot);
  rec.curve_label = rt::unpack<rt::PrefixedText<12>>(std::string_view(slot).substr(66));
  const size_t l1 = rec.curve_label.value.size();
  rec.tail = curve_parameter_tail_layout.decode(std::string_view(slot).substr(68 + l1));
  const size_t l2 = rt::unpack<uint16_t>(std::string_view(slot).substr(138 + l1));
  if (140 + l1 + l2 > size_t(kCurveParameterSlot)) rt::raise(rt::kBadRecordLength, "curvas.par texts");
  rec.spare_text.value = slot.substr(140 + l1, l2);
  return rec;
}

rt::Bytes encode_curve_parameters(const CurveParameterRecord& rec) {
  if (140 + rec.curve_label.value.size() + rec.spare_text.value.size() > size_t(kCurveParameterSlot))
    rt::raise(rt::kBadRecordLength, "curvas.par texts");
  rt::Bytes out = curve_parameter_head_layout.encode(rec.head);
  out += rt::pack(rec.curve_label).substr(0, 2 + rec.curve_label.value.size());
  out += curve_parameter_tail_layout.encode(rec.tail);
  out += rt::pack(rec.spare_text).substr(0, 2 + rec.spare_text.value.size());
  return out;
}

}  // namespace geometry
