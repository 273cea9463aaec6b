/*
 * Turns the spline in the hand-over file into two outputs: the curve text block, built from power
 * coefficients, and a list of Bezier poles. Bytes are read whole, parsed as bare parameters and
 * converted to blocks. Everything is checked and built in memory before the first write, so a
 * refused entity leaves both outputs untouched.
 */
#include "cad_io/iges_hand_over.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "cad_io/iges_convert.h"
#include "cad_io/iges_file.h"
#include "cad_io/output_writers.h"
#include "frame/state.h"
#include "geometry/creation.h"
#include "geometry/messages.h"
#include "geometry/segments.h"
#include "geometry/store.h"
#include "runtime/files.h"

namespace cad_io {

namespace {

// Far beyond any hand-over the creation writes (1,000 points at degree 5).
constexpr uintmax_t kMaxHandOverBytes = 64 << 20;

bool read_hand_over(std::string& bytes) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(rt::host_path(geometry::kIgesHandOverPath), error);
  if (error || size > kMaxHandOverBytes) return false;
  bytes = rt::file_bytes(geometry::kIgesHandOverPath);
  // A read that returns fewer or more bytes than the size just measured is refused.
  return bytes.size() == size;
}

}  // namespace

bool convert_iges_entity(int type, int first_record) {
  if (type != 126 || first_record != 1) return false;
  std::string bytes;
  if (!read_hand_over(bytes)) return false;
  IgesParams p;
  if (!IgesFile::hand_over_parameters(std::move(bytes), p) || p.type != 126) return false;
  // The parameters are already in p, so the converter gets a file parsed from no bytes.
  const IgesFile none = IgesFile::parse(std::string());
  IgesConverter converter(none, frame::state().creation_tolerance, [](const IgesNote&) {});
  PolyCurve curve;
  try {
    curve = converter.bspline(p, identity_matrix(), false);
  } catch (const IgesFormatError&) {
    return false;
  } catch (const IgesRefused&) {
    return false;
  }
  // Without this, a curve of no blocks would skip the loop and replace both outputs.
  if (curve.blocks.empty()) return false;
  geometry::CurveSegments segments;
  std::string poles;
  for (const PolyBlock& b : curve.blocks) {
    geometry::SegmentCoefficients s(size_t(b.nu));
    // Indices swap and drop to base 0: b.at(2, 3) lands in s[2][1].
    for (int i = 1; i <= b.nu; ++i)
      for (int a = 1; a <= 3; ++a) {
        const double v = b.at(a, i);
        // A value no fitted curve reaches would not survive the text block.
        if (!std::isfinite(v) || std::fabs(v) > 1e100) return false;
        s[size_t(i - 1)][size_t(a - 1)] = v;
      }
    poles += std::to_string(s.size()) + "\r\n";
    for (const auto& q : power_to_bezier(s))
      poles += geometry::number_text(q[0]) + "," + geometry::number_text(q[1]) + "," + geometry::number_text(q[2]) + "\r\n";
    // Moved last, because the poles above are computed from s.
    segments.push_back(std::move(s));
  }
  rt::files().close(geometry::kTextBlockFile);
  // The poles are written only once the text block has succeeded.
  return write_file_bytes(geometry::kTextBlockPath, geometry::curve_text_block(segments)) &&
         write_file_bytes(geometry::kIgesPolesPath, poles);
}

}  // namespace cad_io
