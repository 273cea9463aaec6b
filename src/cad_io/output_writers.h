#pragma once
// The command panel's file outputs of the selection (-128 VDA-FS, -143
// IGES, -146 Metrolog point list) as writers of the panel's output stage: each asks for its file,
// takes the curves and points the stage walks, and writes the file whole
// when the stage closes it.

#include <string_view>
#include <vector>

#include "cad_io/iges_writer.h"
#include "cad_io/vda_write.h"
#include "geometry/segments.h"
#include "runtime/text.h"

namespace cad_io {

// A stored curve's segments as the VDA-FS writer takes them.
std::vector<VdaSegment> vda_segments(const geometry::CurveSegments& segments);
// A stored curve's segments as IGES poles, every segment at the curve's
// highest order; segments beyond the evaluators' 30 coefficients are left out.
std::vector<SegmentPoles> iges_curve_poles(const geometry::CurveSegments& segments);

// The given stored curves and points as one VDA-FS file (File > Save As):
// a curve as a CURVE, a surface as a SURF, a face (or trimmed surface) as
// its SURF, each loop's curves and curves on the surface (CURVE and CONS)
// and its FACE. False when the file could not be written, after the
// message naming the file and the cause.
bool write_vda_selection(const rt::Bytes& path, const std::vector<int>& curves, const std::vector<int>& points);

// Writes a whole file (the program's path text) in place of what it held,
// the old file kept whole when the write fails; false, with nothing shown,
// when it cannot be written or closed.
bool write_file_bytes(const rt::Bytes& path, std::string_view bytes);

// Installs the writers as the panel's output-writer factory.
void install_output_writers();

}  // namespace cad_io
