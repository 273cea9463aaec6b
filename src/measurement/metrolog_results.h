#pragma once
// Metrolog result files to VDA-FS points: the reader of the ";"-separated
// result lines (element kind, name, characteristic, measured, nominal,
// further value), the converter into two VDA-FS 2.0 point files (nominal
// coordinates in the first, measured in the second) and the points of the
// completely measured elements, and the procedure of the file menu and the
// key I that asks for the files, stores the points and writes the outputs.
//
// The converter knows nothing of files or the store: it takes the result
// text and the keyword and card texts, and hands back both outputs' text,
// the points to store and the first malformed line, if any. A statement
// gathers the axis lines of one element only; content past column 72
// continues on the next card, every card with its own number.

#include <string>
#include <string_view>
#include <vector>

#include "frame/working_files.h"

namespace measurement {

// The texts of the table that the conversion uses.
struct MetrologTexts {
  std::string kind_keyword;            // 3704: an element of the kind that is always stored
  std::vector<std::string> skipped;    // 3705 to 3707: elements that are passed over
  std::string deviation_keyword;       // 3708, five characters with its ";"
  std::string statement[2];            // 3710 and 3711
  std::string after_header[2];         // 5052-5053 and 5054-5055
  std::string closing[2][2];           // [output][card]: 3713-3714, 5056-5057; 3715-3716, 5058-5059
};
// Loads them from the open message table.
MetrologTexts metrolog_texts();

struct MetrologPoint {
  std::string name;
  double measured[3] = {0, 0, 0};
  double nominal[3] = {0, 0, 0};
  double deviation = 0;
};

struct MetrologConversion {
  std::string output[2];  // nominal, measured; lines ended by CR LF
  std::vector<MetrologPoint> points;
  // The 1-based line of the first malformed data line, 0 when none.
  int bad_line = 0;
};

// The 21 header cards both outputs open with.
std::string vdafs_point_header();

// Converts a whole result file. `store_filter` 1 stores only the elements
// named BRD... (in capitals) or of the kind of text 3704; 0 stores every
// complete element.
MetrologConversion convert_metrolog_results(std::string_view text, const MetrologTexts& texts, int store_filter);

// File menu item 8 and the key I. A DMIS output file (its first line holds
// text 3703) goes to demis_a_ascii with the result file open on channel 155
// at its first line and, when files are written, the outputs on 156 and 157
// after their header and the line that follows it.
void metrolog_a_ascii();

inline constexpr int kResultFile = 155, kNominalOutput = 156, kMeasuredOutput = 157;

}  // namespace measurement
