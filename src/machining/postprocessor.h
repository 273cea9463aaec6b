#pragma once
// The NC post-processor (pospro): writes the path elements chosen for output
// (their output_order above 0) as ISO or TNC programs. It orders them by
// output order, then by falling tool radius, optionally in the shortest
// tour per group of equal offset radius (operation_order.h); names a file
// for each (automatic names from a base, or asked); draws each element and
// has its text written (nc_program_text.h). Elements of one working name in
// one run share a program, the later ones continuing it. Reads
// current_command, auto_file_name, element_order_mode, work_folder and
// machining::state().nc_output_in_work_folder; sets nc_output_cancelled and
// nc_program_path.

#include <string>

#include "frame/working_files.h"
#include "machining/program_files.h"
#include "runtime/text.h"

namespace machining {

// The working names of the programs of the current run, one a line.
inline constexpr frame::TempFile kProgramNamesFile{"lisdefil.dat"};
// The program number of the last run that named its programs after the
// work folder; and, in tool compensation 35, the number of the last program
// file (1 to 9999, kept from one start of the program to the next).
inline constexpr frame::TempFile kProgramCounterFile{"numecont.ult"};
inline constexpr frame::DataFile kLastFileCounterFile{"lastfile.num"};
// The channel of the program file being written.
inline constexpr int kProgramChannel = 47;

void pospro();

// A counter file: one line holding a whole number. Missing gives 0 with
// `note` empty; a line that holds no whole number gives 0 and a note naming
// the file and the line where reading stopped.
int read_counter(const rt::Bytes& path, rt::Bytes& note);

// Working name under automatic names: base, "_R_", the diameter, "_OF_",
// the allowance sum and ".h", the numbers with "_" for their point.
rt::Bytes automatic_name(const rt::Bytes& base, float tool_radius, float allowance_a, float allowance_b);

// Chooses the path elements first to last for the next output (output order
// 1, so that they come out in file order) under the part transformation in
// force.
void choose_for_output(int first, int last);

}  // namespace machining
