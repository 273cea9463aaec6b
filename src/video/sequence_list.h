#pragma once
// The sequence list: the measured-points grid misco shown as a list of
// sequences (start, end, film, name) and of saved lists of sequences, its
// operations (add, insert, load, use, delete, save), and the list file. A
// list file names its header and its list rows with texts of the message
// table; a file saved in either language is read in both.

#include <map>
#include <string>
#include <vector>

#include "runtime/text.h"

namespace video {

using rt::Bytes;

// One sequence: start, end, film file, name, as their texts.
struct SequenceItem {
  Bytes start, end, film, name;
};
// A row of the grid: a sequence, or a saved list (start holds the list's
// label, end the number of its sequences) with its sequences.
struct SequenceRow {
  SequenceItem item;
  std::vector<SequenceItem> list;
};

// What reading a list file found: the rows, or the line (from 1) and the
// text record of what was wrong.
struct SequenceListRead {
  std::vector<SequenceRow> rows;
  int error_line = 0;
  int error_text = 0;
};

// The header texts and the list marker in one language (1 Spanish, 2 English).
struct SequenceListWords {
  Bytes title, heading, marker;
};
SequenceListWords sequence_list_words(int language);

// Reads a list file's text; the headers of any of `languages` are accepted.
SequenceListRead read_sequence_list(const std::string& content, const std::vector<SequenceListWords>& languages);
// The text of a list file in `words`' language.
std::string write_sequence_list(const std::vector<SequenceRow>& rows, const SequenceListWords& words);

// The saved lists by number, as the last load or the grid left them.
std::map<int, std::vector<SequenceItem>>& saved_lists();

// Command3(11): shapes and shows the list.
void sequence_list_setup();
// The list's buttons Command1(0) to (6).
void sequence_list_click(int index);
// The list's rows from 1 to the last used one.
std::vector<SequenceRow> sequence_list_rows();
// The row last clicked (0 none).
int& sequence_list_current_row();

}  // namespace video
