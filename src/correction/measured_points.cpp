/*
 * Moves runs of measuring-point records between memory and a point file, one block per call. A
 * read compares the file's record count with the wanted count before fetching, then leaves the
 * decoding to decode_point_list; either failure ends in one message and no list. A write encodes
 * the records end to end and stores them from a given record number on.
 */
#include "correction/measured_points.h"

#include <algorithm>
#include <cmath>

#include "forms/forms.h"
#include "frame/formatting.h"
#include "frame/slots.h"
#include "frame/texts.h"
#include "platform/dialogs.h"
#include "runtime/files.h"

namespace correction {

void report_bad_record(const frame::TempFile& file, int record) {
  // texts: 6909 6911
  frame::show_message(frame::text(6909) + file.path() + frame::text(6911) + frame::formato(double(record), ""));
}

std::optional<std::vector<MeasuredPointRecord>> read_point_file(const frame::TempFile& file, int count) {
  std::vector<MeasuredPointRecord> out;
  if (count <= 0) return out;
  rt::FileTable& f = rt::files();
  f.close(file.channel);
  f.open_random(file.channel, file, kMeasuredPointSlot);
  const int64_t held = f.record_count(file.channel);
  rt::Bytes all;
  if (held >= count) all = f.get_block(file.channel, 1, count);
  f.close(file.channel);
  if (held < count) {
    // Records count from 1, so a file holding 7 of 10 wanted records is reported at record 8,
    // after its channel is closed.
    report_bad_record(file, int(held + 1));
    return std::nullopt;
  }
  int bad = 0;
  auto decoded = decode_point_list(all, count, bad);
  if (!decoded) report_bad_record(file, bad);
  return decoded;
}

void write_point_file(const frame::TempFile& file, int first, const std::vector<MeasuredPointRecord>& records) {
  if (records.empty()) return;
  rt::Bytes all;
  all.reserve(records.size() * kMeasuredPointSlot);
  for (const auto& r : records) all += measured_point_layout.encode(r);
  rt::FileTable& f = rt::files();
  f.close(file.channel);
  f.open_random(file.channel, file, kMeasuredPointSlot);
  f.put_block(file.channel, first, all);
  f.close(file.channel);
}

void write_both_point_files(int first, const std::vector<MeasuredPointRecord>& records) {
  write_point_file(kEnteredPointsFile, first, records);
  write_point_file(kCompletedPointsFile, first, records);
}

}  // namespace correction
