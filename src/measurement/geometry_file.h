#pragma once
// Geometry files of the user's: the used records of the store geo.boe, the
// curve counts and the four per-curve tables, saved as 8-byte little-endian
// reals and loaded back into a later run.
//
// Layout, L the last store record in use and C the curve count: record 1 L,
// records 2..L the store's, then C, store_curve_count, the widths of
// curve_table, curve_real_table, curve_state_table and curve_end_table, then
// the four tables in that order, field by field, curve 1..C within a field.
// An empty store saves six records (record 1 carries both L and C, which are
// 0 then).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/text.h"

namespace measurement {

// The layout a geometry file's records (index = record number, 0 unused)
// give, or the first record that makes it no geometry file: record 1 a
// whole number that leaves room for the six counts, whole non-negative
// counts, widths from 1 to 1000, the tables inside the file, 32-bit whole
// numbers in the whole-number tables and, for the layout of this program
// (curve_table 15 wide), each curve's base record inside the stored part.
struct GeometryLayout {
  int64_t last = 0;
  int count = 0, store_count = 0;
  int widths[4] = {0, 0, 0, 0};
  // Whether the curves are registered after the load (the program's widths).
  bool registered = false;
  int64_t bad_record = 0;  // 0 when the file is taken
};
GeometryLayout check_geometry_records(const std::vector<double>& file);
// The same for the records in place, record 1 first (a mapped file).
GeometryLayout check_geometry_records(std::span<const double> records_from_1);

// Writes the geometry of the run to `path` (a program or host path): the
// whole file to a temporary beside it, renamed over the old one when
// complete, so an older, longer file leaves no tail.
void write_geometry_file(const rt::Bytes& path);

// What a load found; `error` empty when the file was taken.
struct GeometryLoad {
  rt::Bytes error;          // the refusal, naming the file and the record
  int width_changes = 0;    // widths that differ from the present ones
};

// Checks the whole file (record 1 a whole number that leaves room for the
// counts, whole non-negative counts, widths from 1 to 1000, the tables
// inside the file) before changing anything; a refused file leaves the store
// and the tables as they were. A taken file replaces store records 2..L,
// the counts, widths and tables, registers the loaded curves in curvas.par
// and clears the drawing marks (fields 12 and 13 of curve_table).
GeometryLoad read_geometry_file(const rt::Bytes& path);

// File menu item 14: asks for a file and saves into it.
void guarda_geo();
// File menu item 15: asks for a file and loads it; text 800 for each width
// that differs from the present one, a refused file named with its record.
void coge_geo();

}  // namespace measurement
