#pragma once
// The settings files of the installation: activo.prm (the active settings,
// one value a line) and its rewrite of single lines, the numbered settings
// jdatos.dat and vdatos.dat, and the list of installed applications.

#include <string>
#include <vector>

#include "frame/working_files.h"
#include "runtime/text.h"
#include "runtime/trap.h"

namespace frame {

using rt::Bytes;

inline constexpr DataFile kActiveSettingsPath{"activo.prm", 84};
inline constexpr int kActivoFile = kActiveSettingsPath.channel;
// The numbered settings tables, one "index value" line each.
inline constexpr DataFile kIntSettingsPath{"jdatos.dat"};
inline constexpr DataFile kRealSettingsPath{"vdatos.dat"};
// The installed applications, one "number SI|NO" line each.
inline constexpr DataFile kApplicationListPath{"lisdeapli.dat"};
Bytes activo_path();

// The rewrite of line k of activo.prm is always: graba_activo1(k - 1); the
// caller prints the new value of line k followed by " '" on file 84;
// graba_activo2(k - 1). Every other line is kept as it stands, comment
// included, and the file is replaced as a whole only when the rewrite is
// complete, so that a failure never leaves it truncated. graba_activo2 is
// false when the file could not be replaced (the old one kept, the one
// message naming it shown).
void graba_activo1(int n);
bool graba_activo2(int n);

// Rewrites line k with a whole-number value (the sequence above); false
// when the file keeps its old line, and the caller its old value.
bool rewrite_active_line(int k, double value);

}  // namespace frame

namespace frame {

// Loads int_settings from jdatos.dat and real_settings from vdatos.dat (a
// "," of vdatos.dat reads as "."); indexes outside 1..150 and 1..100 are
// skipped.
void tomadatos();

// The main window's second reading of both files, whose values stay. A
// decimal comma reads as a decimal point here too; an index outside the
// tables is reported as out of range and its line skipped.
void read_numbered_settings_again(rt::Trap& t);

// Line k (1..16) of activo.prm read as a number, 0 when it cannot be read.
double active_line_value(rt::Trap& t, int k);

}  // namespace frame
