#pragma once
// The two small list files of the panel misco, read and written as text: the
// film sequence list (titles, four lines per row, the members of a combined
// row after it) and the template's element-name list (a name, one blank or
// tab, its alternative). The readers take a whole file's bytes and refuse a
// damaged file as a whole, naming the line, so a caller never shows half a
// list. Also the splitter of a column pasted into the list.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "measurement/points_state.h"

namespace measurement {

// The title lines and the combination marker of a sequence-list file.
struct SequenceWords {
  Bytes title, heading, marker;
};

struct SequenceFile {
  std::vector<SequenceCells> rows;
  // The members of the combined rows' groups, in the order of the rows.
  std::vector<std::vector<SequenceCells>> groups;
  // Cells of a row the file ends inside (the row is not counted).
  SequenceCells partial{};
  int partial_cells = 0;
  // 0, or the text number of what is wrong and its line (from 1).
  int error_text = 0;
  int error_line = 0;
};

// Text numbers of the refusals beyond the titles (1258, 1260).
inline constexpr int kSequenceCutText = 5031;      // ends inside a member block
inline constexpr int kSequenceTooManyText = 5032;  // groups or members beyond the table

SequenceFile read_sequence_file(std::string_view content, const SequenceWords& words);
// The same with the words of whichever language's title opens the file (a
// list saved in one language opens in the other); none: the first's refusal.
SequenceFile read_sequence_file(std::string_view content, const std::vector<SequenceWords>& languages);
// rows[i] with, for a combined row (its first cell holds the marker), one
// member block for each of the count in its second cell, the members of
// `members[i]` first, empty blocks after them; CR LF lines.
std::string write_sequence_file(const std::vector<SequenceCells>& rows,
                                const std::vector<std::vector<SequenceCells>>& members, const SequenceWords& words);

// The leading number of a text, or nothing when it is none the run time
// can hold (an exponent beyond a double's range).
std::optional<double> safe_number(std::string_view text);
inline double number_or_zero(std::string_view text) { return safe_number(text).value_or(0.0); }

// The group number a combined row's first cell carries from its sixth
// character on, and the member count of its second cell, rounded.
int combined_group_of(const Bytes& first_cell);

// The (name, alternative) pairs of an element-name list, in file order;
// lines without a separator or with a blank in the alternative are skipped.
std::vector<std::pair<Bytes, Bytes>> read_alias_list(std::string_view content);

// The cells a paste writes one below the other: the clipboard's text, blanks
// at either end dropped, cut at every TAB, CR, LF or CR LF (blanks after a
// break dropped); an empty text is one empty cell.
std::vector<Bytes> paste_pieces(const Bytes& clipboard);

}  // namespace measurement
