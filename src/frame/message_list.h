#pragma once
// The message list of the main window: one-line progress and result
// messages, at most 51 lines (0 to 50), kept in state().message_lines; the
// main window's list box shows them through upcalls().message_list_changed.
// Callers put the text into message_text first.

namespace frame {

// key -1 blanks every line; key 1 always appends; any other key appends
// unless the previous call used the same key, which overwrites the last line.
void ges_masinfo(const int& key);

}  // namespace frame
