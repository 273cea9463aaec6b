#pragma once
// The correction point list on disk: one MeasuredPointRecord per measuring
// point in 100-byte slots, record n = point n (1 to correction_point_count),
// kept in two files: filepuun.dat the points as entered, filepunt.dat the
// completed list. The repaint, the point dialogs and the correction itself
// read and write the records through this declaration.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/working_files.h"
#include "runtime/record.h"

namespace correction {

inline constexpr frame::TempFile kEnteredPointsFile{"filepuun.dat", 277};
inline constexpr frame::TempFile kCompletedPointsFile{"filepunt.dat", 287};
inline constexpr int kMeasuredPointSlot = 100;

struct MeasuredPointRecord {
  float nominal_x = 0, nominal_y = 0, nominal_z = 0;
  float current_x = 0, current_y = 0, current_z = 0;  // nominal + deviation along the direction
  float curve_distance = 0;  // chord length from the first point
  float deviation = 0;
  float direction_i = 0, direction_j = 0, direction_k = 0;
  int16_t fix_state = 0;  // 0 free, 1 fixed (own deviation), 2 interpolated
  float stored_deviation = 0;
  float deviation_factor = 1.0f;
  int16_t in_fit = 1;  // 1 in the fit; 1 and -1 are drawn
  // A text of note_length characters; decoding takes the bytes as they are,
  // so a damaged length cannot fail a read.
  int16_t note_length = 0;
  std::array<char, 42> note{};
};
inline constexpr auto measured_point_layout = rt::record_layout<MeasuredPointRecord, kMeasuredPointSlot>(
    rt::field(&MeasuredPointRecord::nominal_x, 0), rt::field(&MeasuredPointRecord::nominal_y, 4),
    rt::field(&MeasuredPointRecord::nominal_z, 8), rt::field(&MeasuredPointRecord::current_x, 12),
    rt::field(&MeasuredPointRecord::current_y, 16), rt::field(&MeasuredPointRecord::current_z, 20),
    rt::field(&MeasuredPointRecord::curve_distance, 24), rt::field(&MeasuredPointRecord::deviation, 28),
    rt::field(&MeasuredPointRecord::direction_i, 32), rt::field(&MeasuredPointRecord::direction_j, 36),
    rt::field(&MeasuredPointRecord::direction_k, 40), rt::field(&MeasuredPointRecord::fix_state, 44),
    rt::field(&MeasuredPointRecord::stored_deviation, 46), rt::field(&MeasuredPointRecord::deviation_factor, 50),
    rt::field(&MeasuredPointRecord::in_fit, 54), rt::field(&MeasuredPointRecord::note_length, 56),
    rt::field(&MeasuredPointRecord::note, 58));
// The fixed part; an empty note makes the record 58 bytes of its slot.
inline constexpr int kMeasuredPointFixedBytes = 56;

// The note, cut to the 42 characters a slot holds.
void set_note(MeasuredPointRecord& r, std::string_view text);
std::string note_text(const MeasuredPointRecord& r);

// Records 1..count from the bytes of a point file (count slots at least).
// Nothing when a record holds a value that is not a finite number;
// bad_record is then its number.
std::optional<std::vector<MeasuredPointRecord>> decode_point_list(std::string_view bytes, int count,
                                                                  int& bad_record);

// Records 1..count of a point file, read in one block. A file shorter than
// count records, or a record holding a value that is not a finite number, is
// reported once (the file and the record) and gives nothing, so no caller
// works on half a list.
std::optional<std::vector<MeasuredPointRecord>> read_point_file(const frame::TempFile& file, int count);
// The one message of a damaged working file: its path and the record that
// cannot be read.
void report_bad_record(const frame::TempFile& file, int record);
// Writes records first, first + 1, ... in one block; the file is opened
// and closed here.
void write_point_file(const frame::TempFile& file, int first, const std::vector<MeasuredPointRecord>& records);
// The same records to both point files.
void write_both_point_files(int first, const std::vector<MeasuredPointRecord>& records);

}  // namespace correction
