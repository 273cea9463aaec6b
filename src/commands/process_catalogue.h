#pragma once
// The catalogue of machining processes, process.dat: its records, the walk
// that finds the operation lines of one process, and the column fields of an
// operation line. No widgets: the process lists (panel_process.h) and the
// fuzzer use it alike.

#include <cstdint>
#include <string_view>
#include <vector>

#include "frame/working_files.h"
#include "runtime/record.h"
#include "runtime/text.h"

namespace commands {

// The process catalogue: each process a header record (the count of its
// operation records that follow, and its name), then its operations; a count
// of kCatalogueEnd or below 0 ends the catalogue.
inline constexpr frame::DataFile kProcessCataloguePath{"process.dat", 93};
inline constexpr int kProcessSlot = 75;
inline constexpr int16_t kCatalogueEnd = -1234;
struct ProcessHeaderRecord {
  int16_t count = 0;
  rt::FixedText<73> name;
};
inline constexpr auto process_header_layout = rt::record_layout<ProcessHeaderRecord, kProcessSlot>(
    rt::field(&ProcessHeaderRecord::count, 0), rt::field(&ProcessHeaderRecord::name, 2));

// The operation lines of process `process` (counted from 0) of a catalogue
// file's bytes; the walk stops at the end mark or the end of the bytes.
// `stopped_at` is the record where reading stopped short: a header whose
// count runs past the end, or the end of the file without the end mark (one
// past the last record); 0 when the end mark was read.
std::vector<rt::Bytes> process_lines(std::string_view catalogue, int process, int64_t& stopped_at);
// The number that starts the text after label `label` plus nine columns
// (0 when the label is missing), as the process lines carry their values.
double line_value(const rt::Bytes& line, const rt::Bytes& label);
// Writes `text` into columns first..first+width-1 (from 1), no further than
// the text is long; the rest of the field keeps what it held.
void put_field(rt::Bytes& line, int first, int width, const rt::Bytes& text);

}  // namespace commands
