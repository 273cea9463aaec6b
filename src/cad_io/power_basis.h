#pragma once
// The power basis of a polynomial segment and its Bezier poles: the one
// conversion the VDA-FS and IGES readers and writers share. Coefficient i
// multiplies s^i of the local parameter s in [0, 1]; a segment of n
// coefficients has n poles (degree n - 1).

#include <array>
#include <vector>

namespace cad_io {

// One axis, n values each (n <= 64; more throw std::out_of_range).
void power_to_bezier(int n, const double* coefficients, double* poles);
void bezier_to_power(int n, const double* poles, double* coefficients);

// The same for x, y, z together, element i of the result for element i of
// the argument.
std::vector<std::array<double, 3>> bezier_to_power(const std::vector<std::array<double, 3>>& poles);
std::vector<std::array<double, 3>> power_to_bezier(const std::vector<std::array<double, 3>>& coefficients);

}  // namespace cad_io
