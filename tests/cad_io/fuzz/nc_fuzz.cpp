// libFuzzer target: any bytes through the ISO and TNC readers, the arcs
// traced into points and the ISO runs made into a VDA-FS text.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cad_io/iso_to_vda.h"
#include "cad_io/nc_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (int dialect = 0; dialect < 2; ++dialect) {
    cad_io::LineReader in = cad_io::LineReader::from_text(text);
    cad_io::NcOptions o;
    o.contouring = size % 2 == 1;
    const cad_io::NcProgram p = dialect == 0 ? cad_io::read_iso(in, o) : cad_io::read_tnc(in, o);
    std::array<double, 3> at{};
    std::vector<geometry::Vec3> points;
    // Every trace mode and the four-point switch, as the settings choose them.
    machining::ArcSwitches s;
    s.trace_mode = int(size % 3);
    s.four_points = size % 5 == 0;
    for (const auto& m : p.moves) {
      if (m.code >= 2) {
        points.clear();
        const auto plan = cad_io::arc_move_points(cad_io::vec3(at), m, s, points);
        if (plan.outcome == machining::ArcPlan::kTraced ? points.size() < 3 || points.size() > machining::kMaxArcPoints
                                                        : !points.empty())
          std::abort();
      }
      if (m.code >= 0) at = m.xyz;
    }
    const auto runs = cad_io::iso_runs(p);
    size_t total = 0;
    for (const auto& r : runs) {
      if (r.size() < 2 || r.size() > cad_io::kMaxRunPoints) std::abort();
      total += r.size();
    }
    // The text of a few thousand points is enough to exercise the writer.
    if (total < 2000) (void)cad_io::polylines_as_vda(runs, {});
    (void)cad_io::looks_like_tnc(text);
  }
  return 0;
}
