#pragma once
// The text tables and the text lookup. Every text the user sees is fetched by
// record number from the tables of the installation; the program carries the
// numbers, not the texts.

#include "runtime/text.h"
#include "runtime/trap.h"

namespace frame {

using rt::Bytes;

// Record lengths of the tables.
inline constexpr int kMessageRecord = 90;
inline constexpr int kHelpRecord = 202;
inline constexpr int kHoverRecord = 77;

// Reads records first..last of the message table (file 406) and joins the
// texts before each record's first "#". A failure goes to the error reporter
// under "coge_cadtext"; after Ignore on the first record `out` keeps its value.
void coge_cadtext(int first, int last, Bytes& out);
// The same as a value, starting from the empty text.
Bytes text(int first, int last = 0);

// Opening the tables, as statements of the opener's own trap: the number is
// closed first, then the file of the language is opened for random access. A
// missing table is reported as file not found (53) and is not created.
void open_message_table(rt::Trap& t, int language);
// True when table `number` is closed after a text table failed to open and
// was reported: its readers then read empty texts without a further report.
bool table_missing(int number);
void open_help_tables(rt::Trap& t, int language);  // 402 and 403
void open_hover_table(rt::Trap& t);                // 168
// The three tables of a language, as a language switch reopens them.
void reopen_text_tables(rt::Trap& t, int language);
// File names of the tables of a language.
Bytes message_table_path(int language);
Bytes help_table_path(int language);
Bytes panel_help_table_path(int language);

// The text a help record shows: positions 51 to 199, trailing blanks removed.
Bytes help_text(const Bytes& record);
// The text a hover record shows: its first 69 characters.
Bytes hover_text(const Bytes& record);

}  // namespace frame
