#pragma once
// The text tables and the text lookup. Every text the user sees is fetched by
// record number from the tables of the installation; the program carries the
// numbers, not the texts.

#include <vector>

#include "frame/working_files.h"
#include "runtime/record.h"
#include "runtime/text.h"
#include "runtime/trap.h"

namespace frame {

using rt::Bytes;

// Record lengths of the tables.
inline constexpr int kMessageRecord = 90;
inline constexpr int kHelpRecord = 202;
inline constexpr int kHoverRecord = 77;

// The tables of the installation: messages, menu help and panel help by
// language (1 Spanish, others English), and the hover texts.
inline constexpr DataFile kMessageTableSpanish{"text_gen.dat"};
inline constexpr DataFile kMessageTableEnglish{"text_gen_i.dat"};
inline constexpr DataFile kHelpTableSpanish{"textinfo.dat"};
inline constexpr DataFile kHelpTableEnglish{"textinfo_i.dat"};
inline constexpr DataFile kPanelHelpTableSpanish{"textvari_esp.dat"};
inline constexpr DataFile kPanelHelpTableEnglish{"textvari_eng.dat"};
inline constexpr DataFile kHoverTablePath{"textoinf.dat"};

// A help record: a key of 50 characters, then the text shown.
struct HelpRecord {
  rt::FixedText<50> key;
  rt::FixedText<149> text;
};
inline constexpr auto help_record_layout = rt::record_layout<HelpRecord, kHelpRecord>(
    rt::field(&HelpRecord::key, 0), rt::field(&HelpRecord::text, 50));
// A hover record: the text shown, then bytes no reader uses.
struct HoverRecord {
  rt::FixedText<69> text;
};
inline constexpr auto hover_record_layout =
    rt::record_layout<HoverRecord, kHoverRecord>(rt::field(&HoverRecord::text, 0));

// Reads records first..last of the message table (file 406) and joins the
// texts before each record's first "#". A failure goes to the error reporter
// under "coge_cadtext"; after Ignore on the first record `out` keeps its value.
void coge_cadtext(int first, int last, Bytes& out);
// The same as a value, starting from the empty text.
Bytes text(int first, int last = 0);
// One record's text read without a trap: empty when the table is not open
// or the record cannot be read. For the boxes' own words, which must never
// report a failure (that would show another box).
Bytes quiet_text(int number);
// The records of a language's message table, each cut at its first "#" and
// trimmed, read from the file without opening the tables: the words of the
// language not chosen. Element n - 1 is record n; nothing when the table
// cannot be read.
std::vector<Bytes> table_texts(int language);
// One record of it the same way; empty past the end.
Bytes table_text(int language, int n);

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
// The text a hover record shows: its first 69 characters, up to a zero
// byte (a record never written shows nothing).
Bytes hover_text(const Bytes& record);

}  // namespace frame
