#pragma once
// The contour point records of paradib.mun: the extracted contour, or the
// points of one finishing pass while the passes are drawn. Only records 1 to
// contour_point_count are valid; later records may hold an earlier contour.

#include <cstdint>

#include "frame/working_files.h"
#include "geometry/contour_points.h"
#include "runtime/record.h"

namespace machining {

inline constexpr frame::TempFile kContourRecordsPath{"paradib.mun"};
inline constexpr int kContourRecord = 76;
// The file number under which paradib.mun is written.
inline constexpr int kContourRecordsFile = 34;

struct ContourPointRecord {
  int16_t kind = 1;
  double x = 0, y = 0, z = 0;
  int16_t element = 0;  // C: the contour element, as its absolute value
  double i = 0, j = 0, k = 0;
  int32_t signed_element = 0;  // S
  double radius = 0, further = 0;
  int32_t running = 0;  // W
};
inline constexpr auto contour_point_layout = rt::record_layout<ContourPointRecord, kContourRecord>(
    rt::field(&ContourPointRecord::kind, 0), rt::field(&ContourPointRecord::x, 2),
    rt::field(&ContourPointRecord::y, 10), rt::field(&ContourPointRecord::z, 18),
    rt::field(&ContourPointRecord::element, 26), rt::field(&ContourPointRecord::i, 28),
    rt::field(&ContourPointRecord::j, 36), rt::field(&ContourPointRecord::k, 44),
    rt::field(&ContourPointRecord::signed_element, 52), rt::field(&ContourPointRecord::radius, 56),
    rt::field(&ContourPointRecord::further, 64), rt::field(&ContourPointRecord::running, 72));

// The most points a contour holds and the largest element number a point
// carries: the count and C are 16-bit.
inline constexpr int kContourPointLimit = 32767;

// The record of one contour point: C stored as the absolute value of c.
ContourPointRecord contour_point(double x, double y, double z, int32_t c, double i, double j, double k, int32_t s,
                                 double r, double u, int32_t w);
// The point's text form (its line of paradib.num).
geometry::ContourPoint contour_text_point(const ContourPointRecord& rec);

// Tells the user that a contour does not fit the records (texts 6906, 6907):
// `element` is the element number that did not fit, 0 when the count did not.
void report_contour_limit(int64_t element);

// Appends one record to paradib.mun, which the caller holds open as file 34
// (random, 76-byte records): counts it in contour_point_count and raises
// int_settings[kContourEndOption] to the element number c when c is greater.
// A point beyond the limit (the 32768th, or |c| over 32767) is refused with
// a message, once until the count starts again from 0: false.
bool graba34(double x, double y, double z, int32_t c, double i, double j, double k, int32_t s, double r, double u,
             int32_t w);

}  // namespace machining
