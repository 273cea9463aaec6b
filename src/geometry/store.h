#pragma once
// The geometry store geo.boe (frame::kGeoStore) and the store step.
//
// The store is a record file of 8-byte reals, record length 8, records
// numbered from 1, opened at start-up under file number 1 (records) and 101
// (bytes: record r begins at byte (r - 1) * 8 + 1). Every value is an 8-byte
// real; counts and record numbers are read back rounded to 32-bit whole
// numbers. Records are only appended after geo_last_record.
//
// The store is held in memory: the first read loads the whole file that is
// open under number 1, and every write here goes to the file at once (single
// records through number 1, runs through number 101) and to the memory image,
// so the file always has the exact record layout while reading a curve costs
// no file read per value. A writer that puts records into the file by itself
// calls geo_reload() afterwards.
//
// Element at base record B: B+1 colour (10), B+2 form (-1 simple, +1
// composite), B+3 level, B+15 block count m, B+16..B+15+m the records of the
// segment blocks (a composite's entries name reference lists). B and
// B+4..B+14 are reserved and never written here.
//
// Segment block at R: R nu, R+1 nv, R+2 u start, R+3 v start, R+4 u end,
// R+5 v end, R+6 reserved, R+7 owning curve, R+8.. the power-basis
// coefficients of x, then y, then z; within an axis i = 1..nu, within that
// j = 1..nv. x(s) = x1 + x2 s + ... + xnu s^(nu-1), s in [0, 1].

#include <cstdint>
#include <vector>

#include "frame/working_files.h"
#include "geometry/arrays.h"
#include "geometry/model.h"
#include "geometry/text_block_read.h"
#include "runtime/errors.h"
#include "runtime/text.h"

namespace geometry {

// The most coefficients a segment may have in each direction.
inline constexpr int kMaxStoredOrder = 30;
inline constexpr int kTextBlockFile = 54;
inline constexpr frame::TempFile kTextBlockPath{"coeficie_pri.dat"};
inline constexpr frame::TempFile kCurveParametersPath{"curvas.par"};
inline constexpr frame::TempFile kStoredPointsPath{"puntos.par"};

// Record r of the store (0 past its end). Raises 52 when the store is not open.
double geo_get(int64_t record);
// The same rounded to a whole number (overflow 6 outside 32 bits).
int geo_int(int64_t record);
// The records as the memory image holds them (index = record number, 0
// unused; records past the end read as 0), for a routine that reads many at
// once. Good until the next write or file change. Raises 52 as geo_get.
const std::vector<double>& geo_records();
// geo_get and geo_int of a record of those held from geo_records(), in line:
// a repaint reads millions.
inline double geo_get(const std::vector<double>& records, int64_t record) {
  if (record < 1) rt::raise(rt::kBadRecordNumber);
  return size_t(record) < records.size() ? records[size_t(record)] : 0.0;
}
inline int geo_int(const std::vector<double>& records, int64_t record) {
  return rt::round_half_even(geo_get(records, record));
}
// The one block list of a simple element at `base`, the store's header being
// `header_length` records; 0 for a composite element.
inline int simple_block_list(const std::vector<double>& records, int base, int header_length) {
  return geo_int(records, int64_t(base) + 2) <= 0 ? base + header_length : 0;
}
// Writes one record; a non-finite value is an overflow (6).
void geo_put(int64_t record, double value);
// Writes records first .. first + size - 1 in one write through number 101.
void geo_put_run(int64_t first, const std::vector<double>& values);
// The same for a run the caller gives up (left empty): an append to a smaller
// store image takes over its memory instead of copying it.
void geo_put_run(int64_t first, std::vector<double>&& values);
// The same for `count` values read in place, such as a mapped file's.
void geo_put_run(int64_t first, const double* values, size_t count);
// The same for a block whose values up to record `first` (block[r] =
// record r) are a copy of the memory image taken at `version`, the run
// behind them: the block becomes the image, which spares copying the run
// into it, as long as the image is still that version; otherwise the run
// is written as geo_put_run writes it.
void geo_put_run_behind_image(int64_t first, std::vector<double>&& block, uint64_t version);
// The same with the file written on a helper thread while the caller goes
// on (the image takes the block at once, when it can; otherwise it is
// written as above): geo_finish_writing() waits for the file and raises
// what the write raised, the image then put back as it was before the run.
// Every other write to the store, and a reload, waits for it first.
void geo_put_run_behind_image_meanwhile(int64_t first, std::vector<double>&& block, uint64_t version);
void geo_finish_writing();
// What geo_finish_writing_past_traps() throws: it is no std::exception, so
// that it passes the statement traps of the routine under way.
struct StoreWriteFailed {
  rt::Error error;
};
// geo_finish_writing() for a routine whose own write has just failed while
// the store's went on: a full disk is then told once, as the store's
// failure, which ends the routine past its traps.
void geo_finish_writing_past_traps();
// Changes with every write to the memory image and every load of it.
uint64_t geo_image_version();
// Drops the memory image; the next read loads the file again.
void geo_reload();

// The four curve tables grown or cut so that `last_row` is their last row,
// keeping their contents.
void set_curve_rows(int last_row);
// The four curve tables at the given widths (curve_table, curve_real_table,
// curve_state_table, curve_end_table) and rows 0..last_row, keeping their
// contents.
void set_curve_tables(const int (&widths)[4], int last_row);

// The curve counts and the store's last record, set together: a geometry
// file sets them as it loads, and a curve stored only to be measured is
// given up again by putting them back (its records stay in the file, past
// the end, and the next curve stored takes its place).
struct StoreEnd {
  int curve_count = 0, store_curve_count = 0, geo_last_record = 0;
};
StoreEnd store_end();
void set_store_end(const StoreEnd& end);
// Both curve counts at n: the tables use curves 1..n, and the next curve
// stored takes row n + 1.
void set_curve_counts(int n);
// Both curve counts down by one: the newest curve leaves the tables' use, its
// marks and records left as they are.
void lower_curve_counts();

// The block lists of the element at base record `base`: its own list at
// base + 15 for a simple element; for a composite one, the list of every
// member named by its reference lists. Each is the record of a block count,
// followed by the records of the blocks.
std::vector<int> block_lists(int base);
// The same into `lists`, which keeps its memory from element to element.
void block_lists(int base, std::vector<int>& lists);
// Reads the segment block at `block_record` into coefficients(block_index,
// i, j, axis) in store order; nu and nv from its first two records.
void read_block(int block_record, int& nu, int& nv, CoefficientArray& coefficients, int block_index);
// block_lists and read_block on the records held from geo_records(), with the
// same outcome and errors: a drawing of a million curves looks the store up
// once, not once a curve and once a block.
void block_lists(const std::vector<double>& records, int base, std::vector<int>& lists);
void read_block(const std::vector<double>& records, int block_record, int& nu, int& nv,
                CoefficientArray& coefficients, int block_index);

// Loads the segment block at `block_record` into coefficients(block_index,
// i, j, axis) in store order and returns its nu and nv. Errors under
// "coef_de_curv ".
void coef_de_curv(int block_record, int& nu, int& nv, CoefficientArray& coefficients, int block_index);

// The store step: appends the curve text block of coeficie_pri.dat to the
// store as one simple element and advances curve_count and
// store_curve_count. The caller registers the curve with nuevacurva
// (-curve_count). Returns true when a curve was stored; a refusal (a command
// that must not store, or a block that is not a complete curve text block)
// stores nothing and says why in a message box; so does a segment of more
// than kMaxStoredOrder coefficients.
//
// A curve text block: per segment a line "CURVA VDA" and n lines of four
// numbers "n, x_i, y_i, z_i" (i = 1..n); then the terminating group
// "CURVA VDA", " -1    3.45   3.45   3.45  " and an end line. Numbers may be
// separated by commas, blanks or line ends. Errors under
// "corrcurvCommand4_Click ".
bool store_text_block();
// The same step for a block already in memory, as read_text_block gives it:
// a routine that makes many curves hands each over without the file.
bool store_text_block(const TextBlockRead& block);

}  // namespace geometry
