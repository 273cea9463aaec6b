#pragma once
// Merging result text files (';'-separated lists, one title line each): kind
// 1 appends the data lines of every file, kind 2 takes each element (kind and
// name, the key) from the first file that has it. Files go oldest first by
// their modification times; the title line is the oldest file's. The merge
// itself knows nothing of dialogs or files: combina_txt chooses and reads.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/text.h"

namespace templates {

// The key of a line: through its first ';', then the next field without
// leading blanks through its ';'. No ';' gives the empty key.
rt::Bytes merge_key(std::string_view line);

// One input: its text, already in merge order. An input without any line is
// passed over.
rt::Bytes merge_result_texts(const std::vector<std::string_view>& inputs, int kind, bool digit_names_only);

// The options menu's merge: input files, output file, merge (kind 1 or 2).
// The output may not be one of the inputs.
void combina_txt(int kind);

}  // namespace templates
