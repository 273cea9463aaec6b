#include "machining/contour_records.h"

#include <cstdlib>

#include "frame/state.h"
#include "machining/state.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace machining {

void graba34(double x, double y, double z, int32_t c, double i, double j, double k, int32_t s, double r, double u,
             int32_t w) {
  rt::Trap t("graba34 ");
  ContourPointRecord rec;
  rec.x = x, rec.y = y, rec.z = z;
  rec.element = int16_t(std::abs(c));
  rec.i = i, rec.j = j, rec.k = k;
  rec.signed_element = s;
  rec.radius = r, rec.further = u;
  rec.running = w;
  // The count is 16-bit: a contour of more points overflows, as it always did.
  if (state().contour_point_count >= 32767) {
    t([] { rt::raise(rt::kOverflow, "contour_point_count"); });
    return;
  }
  ++state().contour_point_count;
  t([&] { rt::files().put(kContourRecordsFile, state().contour_point_count, contour_point_layout.encode(rec)); });
  auto& settings = frame::state().int_settings;
  if (c > settings[frame::kContourEndOption]) settings[frame::kContourEndOption] = c;
}

}  // namespace machining
