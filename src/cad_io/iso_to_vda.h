#pragma once
// An ISO program as VDA-FS polygonal curves: every run of positions between
// two rapid moves becomes one curve of straight segments (order 2), at most
// 10000 points each (a longer run goes on in a next curve from the last
// point). The end point of a rapid move closes the run before it. Arcs give
// their points. The text is a whole VDA-FS file: header, curves, end.

#include <array>
#include <string>
#include <vector>

#include "cad_io/nc_read.h"
#include "cad_io/vda_write.h"

namespace cad_io {

inline constexpr size_t kMaxRunPoints = 10000;

std::vector<std::vector<std::array<double, 3>>> iso_runs(const NcProgram& program);
std::string polylines_as_vda(const std::vector<std::vector<std::array<double, 3>>>& runs, const VdaCards& cards);

}  // namespace cad_io
