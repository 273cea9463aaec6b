/*
 * Finds the help record that belongs to a control and prints its text as the help line. The two
 * lookup functions turn a control's array name and index into a record number, and show_panel_help
 * reads that record, cuts it at its first NUL and passes it on. The reading, counting and printing
 * each run in their own trap call under the handler name given.
 */
#include "correction/panel_help.h"

#include <map>
#include <utility>

#include "commands/panel.h"
#include "forms/forms.h"
#include "frame/formatting.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace correction {

void show_panel_help(int record, const std::string& handler) {
  rt::Trap t(handler);
  rt::Bytes text;
  if (!frame::table_missing(frame::kPanelHelpTableFile)) {
    // With the table missing this read is skipped and text stays empty, so an empty line is
    // printed.
    t([&] { text = frame::help_text(rt::files().get(frame::kPanelHelpTableFile, record)); });
    // A table cut short is told once a run, not at every hover.
    static bool told = false;
    // Starting from record itself means that a table that is not open, or a count that fails,
    // cannot look like a short table and raise the message.
    int64_t held = record;
    if (rt::files().is_open(frame::kPanelHelpTableFile))
      t([&] { held = rt::files().record_count(frame::kPanelHelpTableFile); });
    // The flag is set before the message is shown. With a table of 40 records, record 45 brings
    // the message and a later 46 passes silently.
    if (record > held && !told) {
      told = true;
      // texts: 6909 6911
      t([&] {
        frame::show_message(frame::text(6909) + rt::files().path(frame::kPanelHelpTableFile) + frame::text(6911) +
                             frame::formato(double(record), ""));
      });
    }
  }
  // A record past the end of the table holds no text.
  text = text.substr(0, text.find('\0'));
  // A text without a NUL arrives here whole, because find then gives npos and substr takes
  // everything.
  t([&] { commands::show_help_line(text); });
}

void clear_panel_help(const std::string& handler) {
  rt::Trap t(handler);
  t([] { commands::clear_help_line(); });
}

namespace {
// The key is name and index together, as controls of one array have separate records. No table
// entry has the value 0, so 0 can only mean that nothing was found.
int lookup(const std::map<std::pair<std::string, int>, int>& table, const std::string& control, int index) {
  const auto it = table.find({control, index});
  return it == table.end() ? 0 : it->second;
}
}  // namespace

int corrcurv_help_record(const std::string& control, int index) {
  static const std::map<std::pair<std::string, int>, int> kRecords = {
      {{"Check1", 1}, 4},    {{"Check1", 2}, 5},    {{"Check1", 3}, 6},    {{"Command4", 1}, 7},
      {{"Command4", 7}, 8},  {{"Command4", 11}, 9}, {{"Command4", 6}, 10}, {{"Command4", 9}, 11},
      {{"Command4", 4}, 12}, {{"Command4", 10}, 13}, {{"Command4", 8}, 14}, {{"Command4", 0}, 15},
      {{"Command4", 2}, 16}, {{"Command4", 5}, 17}, {{"Command4", 3}, 18}, {{"Label10", 6}, 19},
      {{"Label10", 7}, 20},  {{"Label10", 0}, 21},  {{"Label10", 10}, 22}, {{"Label10", 4}, 23},
      {{"Label10", 11}, 24}, {{"Label10", 5}, 25},  {{"Label10", 9}, 26},  {{"Label10", 8}, 27},
      {{"Label10", 2}, 28},  {{"Label10", 3}, 29},  {{"Label10", 1}, 30},  {{"Label11", 3}, 31},
      {{"Label11", 2}, 32},  {{"Label11", 1}, 33},  {{"Label12", 1}, 34},  {{"Option2", 5}, 35},
      {{"Option2", 0}, 36},  {{"Option2", 4}, 37},  {{"Text12", 2}, 38},   {{"Text12", 3}, 39},
      {{"Text12", 1}, 40},   {{"Text13", 1}, 41},   {{"Text15", 7}, 42},   {{"Text15", 0}, 43},
      {{"Text15", 6}, 44},   {{"Text15", 4}, 45},   {{"Text15", 5}, 46},   {{"Text15", 9}, 47},
      {{"Text15", 8}, 48}};
  return lookup(kRecords, control, index);
}

int asociar_help_record(const std::string& control, int index) {
  // The same name and index can stand in both tables with different records: "Command4" 8 is 49
  // here and 14 in the correction window's table. The caller has to ask the function of its own
  // window.
  static const std::map<std::pair<std::string, int>, int> kRecords = {
      {{"Command4", 8}, 49}, {{"Command4", 0}, 50}, {{"Command4", 1}, 51}, {{"Command4", 4}, 52},
      {{"Command4", 5}, 53}, {{"Command4", 6}, 54}, {{"Command4", 2}, 55}, {{"Text12", 2}, 56},
      {{"Text12", 0}, 57},   {{"Text12", 1}, 58},   {{"Text12", 3}, 59},   {{"Label10", 9}, 60},
      {{"Label10", 8}, 61},  {{"Label10", 0}, 62},  {{"Label10", 1}, 63},  {{"Text15", 9}, 64},
      {{"Text15", 8}, 65},   {{"Text15", 0}, 66},   {{"Text15", 1}, 67}};
  return lookup(kRecords, control, index);
}

}  // namespace correction
