#pragma once
// The settings files of the installation: activo.prm (the active settings,
// one value a line) and its rewrite of single lines.

#include <string>
#include <vector>

#include "runtime/text.h"

namespace app {

using rt::Bytes;

inline constexpr int kActivoFile = 84;
Bytes activo_path();

// The rewrite of line k of activo.prm is always: graba_activo1(k - 1); the
// caller prints the new value of line k followed by " '" on file 84;
// graba_activo2(k - 1). Every other line is kept as it stands, comment
// included, and the file is replaced as a whole only when the rewrite is
// complete, so that a failure never leaves it truncated.
void graba_activo1(int n);
void graba_activo2(int n);

// Rewrites line k with a whole-number value (the sequence above).
void rewrite_active_line(int k, double value);

}  // namespace app
