/*
 * Appends contour points to an open file as fixed-size records, numbered by a running count in the
 * shared machining state. A refused point changes neither the count nor the file.
 */
#include "machining/contour_records.h"

#include <cstdlib>

#include "forms/forms.h"
#include "frame/formatting.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace machining {

void report_contour_limit(int64_t element) {
  // texts: 6906 6907
  const rt::Bytes text = element == 0 ? frame::text(6906) : frame::text(6907) + frame::formato(double(element), "");
  frame::show_message(text);
}

bool graba34(double x, double y, double z, int32_t c, double i, double j, double k, int32_t s, double r, double u,
             int32_t w) {
  rt::Trap t("graba34 ");
  State& m = state();
  if (m.contour_point_count == 0) m.contour_limit_reported = 0;
  // Refused before anything is written: the 16-bit fields would overflow,
  // and retrying could never succeed.
  const bool too_many = m.contour_point_count >= kContourPointLimit;
  // Widened to 64 bits first, because the absolute value of -2147483648 does not fit an int32_t.
  if (too_many || std::abs(int64_t(c)) > kContourPointLimit) {
    if (m.contour_limit_reported == 0) t([&] { report_contour_limit(too_many ? 0 : c); });
    m.contour_limit_reported = 1;
    return false;
  }
  const ContourPointRecord rec = contour_point(x, y, z, c, i, j, k, s, r, u, w);
  // Raised before the write because record numbers start at 1: with a count of 0, the point goes
  // to record 1.
  ++m.contour_point_count;
  t([&] { rt::files().put(kContourRecordsFile, m.contour_point_count, contour_point_layout.encode(rec)); });
  auto& settings = frame::state().int_settings;
  // Compared with its sign: -5 counts as -5 here, although the record's element holds 5.
  if (c > settings[frame::kContourEndOption]) settings[frame::kContourEndOption] = c;
  return true;
}

}  // namespace machining
