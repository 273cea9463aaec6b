#pragma once
// The writers of the tool-path record files. ToolPathWriter appends points
// (ponereg44), program lines and elements to reg44.dat and regs44.dat for
// the NC readers and the job driver; ponereg44_new appends a machining
// run's preliminary points to regs44prev.dat, keeps the group boxes of
// regs44prev.tad and copies each tool centre to the re-pass entry file,
// between begin_preliminary_path and end_preliminary_path. Both hold their
// records in memory and write them in blocks, the rest at the end.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "machining/path_records.h"
#include "machining/tool_path_records.h"
#include "runtime/text.h"

namespace machining {

class ToolPathWriter {
 public:
  // Appends after record int_settings 54 and element int_settings 55; reads
  // the last index record, whose fields new elements keep where the writer
  // is given none.
  ToolPathWriter();
  // What close() has not written is written here, so the counters, which
  // grow with every call, never name records the files lack.
  ~ToolPathWriter();
  ToolPathWriter(const ToolPathWriter&) = delete;
  ToolPathWriter& operator=(const ToolPathWriter&) = delete;

  // One point as record int_settings 54 + 1. dir_z -1 is stored as 0 with
  // dir_z_absent -1. The record's check_state and spare_text go out as the
  // caller's variable holds them.
  void ponereg44(ToolPathRecord& record, int code, double x, double y, double z, double dir_x, double dir_y,
                 int dir_z, int path_state);
  // One program line (a negative code) in a record of its own.
  void text_line(int code, std::string_view text);

  // The index record a new element starts from: the last of the file as
  // found (zeros when the index was empty), with no contour and no part
  // transformation.
  ToolPathIndexRecord element_template() const { return template_; }
  // Appends `rec` as the element of the records written since the previous
  // element, its first_record and last_record set here; false (nothing
  // written) when there are none.
  bool end_element(ToolPathIndexRecord rec);
  int first_element() const { return first_element_; }

  // Writes what is held and closes both files.
  void close();

 private:
  // The held records, ready for record n to be appended (what was held is
  // written first when n does not follow it).
  rt::Bytes& hold_point(int64_t n);
  void flush_points();
  rt::Bytes points_, index_;
  int64_t points_from_ = 1;  // record number of points_[0]
  int element_first_ = 1;
  int first_element_ = 1;
  ToolPathIndexRecord template_;
  bool closed_ = false;
};

// The machining run's surroundings of its preliminary path: opens
// regs44prev.dat (441) and regs44prev.tad (442) afresh and the re-pass entry
// file entrer.<repass_count> (115; appended to under command 45), resets the
// counters and the box, and prepares group record 1 with first_record 1.
void begin_preliminary_path();
// Room for about `points` preliminary points of the run at once, so that
// its buffer does not grow in steps (the room is kept for the next run).
void expect_preliminary_points(size_t points);
// One preliminary point of the run (always code 29): the record with
// Z values less active_param_11 and the run's segment_tag, the tool centre
// (moved by current_radius along the direction for code 29) as a line of
// the entry file, the box widened by the tool centre and the second point.
// The eleventh point closes the first group and every tenth after it the
// next one.
void ponereg44_new(int check_flag_a, int check_flag_b, int code, double x, double y, double z, double dir_x,
                   double dir_y, int element_number, int side, double second_x, double second_y, double second_z);
// Writes the last, partial group from the box up to the last record and
// closes the three files.
void end_preliminary_path();
// The points of regs44prev.dat from record 1 as the run wrote them, once
// end_preliminary_path has written the last block and until the next run
// begins; null while a block is unwritten or a write was given up.
const std::vector<PreliminaryPoint>* written_preliminary_points();

}  // namespace machining
