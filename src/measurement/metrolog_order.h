#pragma once
// Reordering of Metrolog files. A measuring program (";"-separated lines
// after a header, an element being a run of lines with the same name in
// field 2, placed by the number after the last "-" of its name) is
// rewritten in the order of an order list of element numbers, each line
// blank-padded to 200 characters; a report is rewritten in the order of a
// names list, the elements it does not name last. Both work in memory: the
// readers are the splitting of lines into fields, the converters the
// reorderings below.

#include <string>
#include <string_view>
#include <vector>

#include "frame/working_files.h"
#include "runtime/text.h"

namespace measurement {

// ------------------------------------------------------------ programs

struct ProgramReorder {
  std::string output;  // header, then the placed lines, CR LF ended
  // Order-list numbers that no element of this program carries.
  std::vector<int> unknown;
  // Element numbers carried by more than one element (the later one is used).
  std::vector<int> duplicates;
  // 1-based program lines longer than 200 characters, cut in the output.
  std::vector<int> cut;
  // The first malformed line: 1 program, 2 order list; 0 none.
  int bad_file = 0, bad_line = 0;
};
ProgramReorder reorder_program(std::string_view program, std::string_view order_list);

// Key 5 in the general application: the program from a dialog, the order
// list at the path of text 3665, the output beside the program.
void orden_metrolog();

// ------------------------------------------------------------ reports

inline constexpr frame::TempFile kLeftoversPath{"no_in_list.txt"};
inline constexpr frame::TempFile kNamesListPath{"lista_de_nom.txt"};

struct ReportReorder {
  std::vector<std::string> names;  // the names file's lines
  std::string output;              // header, listed elements, leftovers
  std::string leftovers;
};
ReportReorder reorder_report(std::string_view names_list, std::string_view report);

// Rewrites the report `filnamb` in the order of the names list `filnam`;
// `fileoutb` receives the output's path (also when it stops early on an
// empty names list).
void orden_metrolog_lista(const rt::Bytes& filnam, const rt::Bytes& filnamb, rt::Bytes& fileoutb);

// The templates menu item: reorders the loaded report by the names list
// and makes the result the current report.
void fileordenado_Click();

}  // namespace measurement
