#pragma once
// The text of NC programs: the number forms every program line uses, the one
// buffered writer (CR LF line ends) through which programs reach their
// channel, and the element-text writer that turns one path element into ISO
// or TNC lines. The post-processor (postprocessor.h) chooses the files and
// calls the writer once per element in output order; the run state carries
// what one element hands to the next.
//
//   ProgramWriter out(channel);
//   ProgramRun run;
//   write_element_text(out, index, records, /*continuation=*/false, p, 3, run);

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machining/tool_path_records.h"
#include "runtime/text.h"

namespace machining {

using rt::Bytes;

// Number forms. coordinate: one to three decimals ("#####0.0##"); normal:
// up to nine ("#####0.0########"); line number: the digits, empty for 0
// ("######"); data: a 4-byte real in at most seven significant digits with
// no zero before the point (.5, -.25, 10); plain: a real in at most fifteen
// significant digits, no zero before the point.
Bytes nc_coordinate(double v);
Bytes nc_normal(double v);
Bytes nc_line_number(int v);
Bytes nc_data(float v);
Bytes nc_plain(double v);

// The output of one program file: lines gathered in memory and handed to
// the channel in large blocks; every line ends CR LF. Destruction flushes.
class ProgramWriter {
 public:
  explicit ProgramWriter(int channel) : channel_(channel) {}
  ProgramWriter(const ProgramWriter&) = delete;
  ProgramWriter& operator=(const ProgramWriter&) = delete;
  ~ProgramWriter();
  // Text on the current line, and the end of the line.
  void part(std::string_view s) { buf_ += s; }
  void end_line();
  void line(std::string_view s) {
    part(s);
    end_line();
  }
  void flush();
  int channel() const { return channel_; }

 private:
  int channel_;
  std::string buf_;
};

// The dialect and output kind of an output command: TNC for 2, 8, 14, 15;
// kinds 88 (2, 8), 1 (3, 9), 29 (4, 10), 44 (5, 11), 45 (14, 15), else 0.
bool tnc_dialect(int command);
int output_kind(int command);

// What the elements of one run hand on: the TNC line number, whether the
// first-move words were written (per run in ISO, per header in TNC), the
// second allowance of the last TNC header and the written rapid lines.
struct ProgramRun {
  int line_number = 0;
  bool first_move_written = false;
  float tnc_allowance_b = 0;
  int rapid_lines = 0;
  // The level the last element written ended at, for the lift before the
  // next one of a program.
  double end_z = 0;
  bool end_known = false;
};

// One record of reg44.dat as the writer takes it: the point fields, and the
// text when the code is negative.
struct PathLine {
  ToolPathRecord point;
  Bytes text;  // 81 characters of a text line
};
// Records first..last of the open reg44.dat channel (slots past its end
// read as zero), decoded in one block read.
std::vector<PathLine> read_path_lines(int channel, int first, int last);

// A record the program writes as a tool move: a rapid, a feed, a link or a
// surface point; not a text, nor one the path dropped.
bool is_tool_move(const ToolPathRecord& p);
// True when any of the lines is a tool move.
bool holds_tool_move(const std::vector<PathLine>& lines);

// Appends the element's text: the TNC header (new TNC program) or the
// allowance check (TNC continuation), the comment block when active_param_8
// is 1, one line per written record and the trailer ("M02M30", or the TNC
// lines of M30 and END PGM; a continuation replaces the old trailer). Reads
// active_param_6, 8 and 13, path_output_z and the element's axis matrix.
void write_element_text(ProgramWriter& out, const ToolPathIndexRecord& element, const std::vector<PathLine>& lines,
                        bool continuation, int program, int command, ProgramRun& run);

}  // namespace machining
