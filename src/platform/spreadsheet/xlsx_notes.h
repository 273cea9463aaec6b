#pragma once
// Cell comments put straight into a saved .xlsx file: the office spends
// longer on each comment the more a sheet holds (a hundred thousand take
// hours), while written into the file's parts they cost what their text
// costs. The file is rewritten whole or left as it was.

#include <string>
#include <vector>

namespace platform::xlsx {

struct Note {
  int row = 0, column = 0;  // from 1
  std::string text;         // UTF-8
};

struct SheetNotes {
  int sheet = 0;  // position of the sheet in the workbook, from 0
  std::vector<Note> notes;
};

// Adds the notes to their sheets of the .xlsx file at `path` (a host path).
// The cells must hold no comment in the file yet. Raises 1004 for a file
// that is not a workbook this writer can read (no zip64, no encryption).
void add_notes(const std::string& path, const std::vector<SheetNotes>& sheets);

}  // namespace platform::xlsx
