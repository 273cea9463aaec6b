#pragma once
// The start of the program: sizes the geometry tables (the globals start on
// the defaults of their structs), reads the active settings, opens the text
// tables, loads the fitting matrices, writes the list of the run's working
// files, takes the application from the application list or the chooser,
// opens the geometry store and shows the main window (or the video window).

#include <array>
#include <string>
#include <vector>

#include "runtime/text.h"

namespace startup {

using rt::Bytes;

// Runs once as the program's start (app::Main, and a tool's or a
// benchmark's main() on its own drive), after app has installed its
// handlers at program load. Ends the program (rt::ProgramEnd) when no
// application is enabled or the chooser was closed without a choice.
void start_program();

// The working files of every run, in the order aborrar.dat lists them.
std::vector<Bytes> working_files();

// The result of reading the application list.
struct ApplicationList {
  int enabled = 0;   // lines marked "SI"
  int last_mode = 0; // the number of the last "SI" line
};
// Applies one line of lisdeapli.dat to the count and the chooser flags.
void parse_application_line(const Bytes& line, ApplicationList& list, std::array<int, 31>& flags);

// The chooser's applications in box order and the help files of the first six.
inline constexpr int kChooserModes[9] = {17, 3, 18, 145, 2, 19, 20, 21, 22};

}  // namespace startup
