#include "correction/measured_points.h"

#include <algorithm>
#include <cmath>

#include "forms/forms.h"
#include "frame/formatting.h"
#include "frame/texts.h"
#include "platform/dialogs.h"
#include "runtime/files.h"

namespace correction {

void set_note(MeasuredPointRecord& r, std::string_view text) {
  const size_t n = std::min(text.size(), r.note.size());
  r.note.fill('\0');
  std::copy_n(text.begin(), n, r.note.begin());
  r.note_length = int16_t(n);
}

std::string note_text(const MeasuredPointRecord& r) {
  const size_t n = size_t(std::clamp<int>(r.note_length, 0, int(r.note.size())));
  return std::string(r.note.data(), n);
}

namespace {
bool finite_record(const MeasuredPointRecord& r) {
  for (float v : {r.nominal_x, r.nominal_y, r.nominal_z, r.current_x, r.current_y, r.current_z, r.curve_distance,
                  r.deviation, r.direction_i, r.direction_j, r.direction_k, r.stored_deviation, r.deviation_factor})
    if (!std::isfinite(v)) return false;
  return true;
}

void report_bad_record(const frame::TempFile& file, int record) {
  // texts: 6909 6911
  platform::msgbox(frame::text(6909) + file.path() + frame::text(6911) + frame::formato(double(record), ""),
                   platform::kOkOnly, forms::main_window_caption());
}
}  // namespace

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
    report_bad_record(file, int(held + 1));
    return std::nullopt;
  }
  out.resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    measured_point_layout.decode_into(std::string_view(all).substr(size_t(i) * kMeasuredPointSlot, kMeasuredPointSlot),
                                      out[size_t(i)]);
    if (!finite_record(out[size_t(i)])) {
      report_bad_record(file, i + 1);
      return std::nullopt;
    }
  }
  return out;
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
