#pragma once
// Manual point entry without a machine: the point and direction typed into
// Sin_Maquina, marked by a square on the drawing surface and, when Puntosurf
// names it an edge point, measured against the geometry by the edge-point
// measurement, which writes its result lines to resultad.dat (channel 88).
// Surface points are not measured: the user is told so.

#include <array>
#include <optional>
#include <functional>
#include <vector>

#include "frame/working_files.h"
#include "runtime/text.h"

namespace measurement {

inline constexpr frame::TempFile kPointResultPath{"resultad.dat", 88};

// The fourteen arguments of the edge-point measurement.
struct EdgeMeasurement {
  double x = 0, y = 0, z = 0, i = 0, j = 0, k = 0;
  int work_number = 0;
  rt::Bytes work_text;
  double offset = 0;
  double radius = 0;
  double search = 20.0;
  std::array<double, 13> transformation{};
  std::vector<double> results = std::vector<double>(224);
  std::vector<int> options = std::vector<int>(129);
  // Where the point comes from (PointSource of edge_point.h): 0 as the
  // armed command says, 1 typed, 2 picked in the view, 3 the machine.
  int source = 0;
};
// The edge-point measurement ENVIAR calls: mesure_bor, unless a test puts
// a recorder in its place.
std::function<void(EdgeMeasurement&)>& edge_measurement();

// The call ENVIAR makes from the typed texts: the identity transformation,
// options 87 = 300 and 98 = 1, search distance 20, the probe radius.
// Nothing when a text holds a value no 4-byte real of the point files can
// keep; `refused` is then the box's index (0..5).
std::optional<EdgeMeasurement> typed_point(const std::array<rt::Bytes, 6>& texts, int& refused);

// Sin_Maquina: 0 ENVIAR, 1 Fin (no action).
void Sin_Maquina_Command1_Click(int index);
// Puntosurf's type list: "Superficie"/"Surface" 1, "Borde"/"Edge" 2.
void Puntosurf_Combo1_Click();

}  // namespace measurement
