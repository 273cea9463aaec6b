#pragma once
// Records of the curve parameter file curvas.par (152-byte slots), the
// stored-point file puntos.par (90-byte records) and the chain file
// encadena.dos (8-byte records), in their exact on-disk byte layouts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/record.h"

namespace geometry {

inline constexpr int kCurveParameterSlot = 152;
inline constexpr int kPointParamRecord = 90;
inline constexpr int kChainRecord = 8;

// One curve's record of curvas.par, record number = curve number. The two
// texts are a 2-byte length and their characters, so the fields after the
// label move with its length L1: the record is the 66-byte head, the label,
// the 70-byte tail and the spare text, 140 + L1 + L2 bytes of the slot.
struct CurveParameterHead {
  int32_t first_segment;
  float start_parameter;
  int32_t last_segment;
  float end_parameter;
  int16_t contour_option;
  rt::FixedText<48> reserved_18;
};
inline constexpr auto curve_parameter_head_layout = rt::record_layout<CurveParameterHead, 66>(
    rt::field(&CurveParameterHead::first_segment, 0), rt::field(&CurveParameterHead::start_parameter, 4),
    rt::field(&CurveParameterHead::last_segment, 8), rt::field(&CurveParameterHead::end_parameter, 12),
    rt::field(&CurveParameterHead::contour_option, 16), rt::field(&CurveParameterHead::reserved_18, 18));

struct CurveParameterTail {
  int16_t registered;
  rt::FixedText<8> reserved_70;
  int32_t block_count, start_option, end_option;
  int16_t usable;
  rt::FixedText<6> reserved_92;
  int16_t chain_mark;
  rt::FixedText<4> reserved_100;
  int16_t whole_curve;
  rt::FixedText<12> reserved_106;
  rt::FixedText<4> reserved_118;
  int16_t job_mark;
  rt::FixedText<6> reserved_124;
  int32_t reserved_130, reserved_134;
};
// Offsets relative to 68 + L1.
inline constexpr auto curve_parameter_tail_layout = rt::record_layout<CurveParameterTail, 70>(
    rt::field(&CurveParameterTail::registered, 0), rt::field(&CurveParameterTail::reserved_70, 2),
    rt::field(&CurveParameterTail::block_count, 10), rt::field(&CurveParameterTail::start_option, 14),
    rt::field(&CurveParameterTail::end_option, 18), rt::field(&CurveParameterTail::usable, 22),
    rt::field(&CurveParameterTail::reserved_92, 24), rt::field(&CurveParameterTail::chain_mark, 30),
    rt::field(&CurveParameterTail::reserved_100, 32), rt::field(&CurveParameterTail::whole_curve, 36),
    rt::field(&CurveParameterTail::reserved_106, 38), rt::field(&CurveParameterTail::reserved_118, 50),
    rt::field(&CurveParameterTail::job_mark, 54), rt::field(&CurveParameterTail::reserved_124, 56),
    rt::field(&CurveParameterTail::reserved_130, 62), rt::field(&CurveParameterTail::reserved_134, 66));

struct CurveParameterRecord {
  CurveParameterHead head{};
  rt::PrefixedText<12> curve_label;  // at 66
  CurveParameterTail tail{};         // at 68 + L1
  rt::PrefixedText<12> spare_text;   // at 138 + L1
};

// A slot past the end of the file reads as zeros and empty texts. A stored
// text length that would run past the slot is a bad record length (59).
CurveParameterRecord decode_curve_parameters(std::string_view slot);
// The same into `rec`, whose texts keep their memory (a run of slots).
void decode_curve_parameters(std::string_view slot, CurveParameterRecord& rec);
// Raises 59 when the two texts do not fit the 152-byte slot.
rt::Bytes encode_curve_parameters(const CurveParameterRecord& rec);
// The same written over the whole 152-byte slot at `slot`, zeros after the
// record; returns the record's length.
size_t encode_curve_parameters(const CurveParameterRecord& rec, char* slot);

// One stored point of puntos.par, record number = stored-point number.
struct PointParamRecord {
  float point_x = 0, point_y = 0, point_z = 0;
  int16_t point_present = 0;
  float label_value = 0;
  std::array<float, 3> first_vector{};
  std::array<float, 6> extra_values{};
  int16_t spare_flag = 0, second_vector_set = 0;
  std::array<float, 3> second_vector{};
  rt::FixedText<12> reserved_70{std::string(12, '\0')};
  rt::FixedText<8> point_name;
};
inline constexpr auto point_param_layout = rt::record_layout<PointParamRecord, kPointParamRecord>(
    rt::field(&PointParamRecord::point_x, 0), rt::field(&PointParamRecord::point_y, 4),
    rt::field(&PointParamRecord::point_z, 8), rt::field(&PointParamRecord::point_present, 12),
    rt::field(&PointParamRecord::label_value, 14), rt::field(&PointParamRecord::first_vector, 18),
    rt::field(&PointParamRecord::extra_values, 30), rt::field(&PointParamRecord::spare_flag, 54),
    rt::field(&PointParamRecord::second_vector_set, 56), rt::field(&PointParamRecord::second_vector, 58),
    rt::field(&PointParamRecord::reserved_70, 70), rt::field(&PointParamRecord::point_name, 82));

// One record of the chain file. Record 1 is the header: entry_count in
// order_number, change_count in curve_number.
struct ChainRecord {
  int16_t order_number = 0;
  int32_t curve_number = 0;
  int16_t direction = 0;
};
inline constexpr auto chain_layout = rt::record_layout<ChainRecord, kChainRecord>(
    rt::field(&ChainRecord::order_number, 0), rt::field(&ChainRecord::curve_number, 2),
    rt::field(&ChainRecord::direction, 6));

}  // namespace geometry
