#pragma once
// The film sequence list of the panel misco (application 19): add, insert,
// play and delete a sequence, open the combination grid, and read or write
// the list as a sequence-list file with the members of its combined rows.

#include "measurement/list_files.h"

class QWidget;
namespace forms {
class FlexGrid;
}

namespace measurement {

// The list: the grid flex1 of the panel misco.
forms::FlexGrid& sequence_grid();
// Shapes the panel misco as the sequence list and shows it beside the
// video window; its buttons and grid answer through the panel's handlers.
void show_sequence_list(const QWidget& video);
// The row the panel's add fills: the first empty row from the current row
// to `last`, else the one after `last`. It becomes the current row, and
// sequence_last_row grows to it (or to `last`).
int take_free_row(int last);
// Stores `members` as the next group of combined sequences and returns its
// number; 0, with nothing stored, when the lists hold their most groups.
int store_sequence_group(const std::vector<SequenceCells>& members);

// Buttons 0 to 6 of the panel in the video application.
void sequence_button(int index);

// The list's file words of the running language: titles and markers.
SequenceWords sequence_words_written();
SequenceWords sequence_words_read();
// The same from the tables of a given language (1 Spanish, 2 English).
SequenceWords sequence_words_written(int language);
SequenceWords sequence_words_read(int language);

// Replaces the list by a file's rows and groups (sequence_last_row = the
// rows read); a file titled in either language is read. A refused file is told once with its path and line and
// leaves the list as it was. False when refused.
bool load_sequence_file(const Bytes& path);
// The list's rows 1..sequence_last_row as a sequence-list file.
std::string sequence_file_text();

}  // namespace measurement
