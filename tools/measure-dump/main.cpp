// measure-dump SUBCOMMAND ARGS...
//
// Runs the measured-points work of the program headless on a fresh drive
// and prints JSON lines (tests and comparisons with other tools). Each
// subcommand lives in its own source file:
//   displace POINTS EDITS    the point list of the curve-correction
//                            application edited as the panel and the
//                            displacement dialog do (displace.cpp)
// Exits 2 on a wrong command line, 1 when the program ended or refused a file.

#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

struct Subcommand {
  const char* name;
  int (*run)(int argc, char** argv);
};

// One line a subcommand.
constexpr Subcommand kSubcommands[] = {
    {"displace", measure_dump::displace},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2)
    for (const Subcommand& s : kSubcommands)
      if (std::strcmp(argv[1], s.name) == 0) return s.run(argc, argv);
  std::fprintf(stderr, "usage: measure-dump");
  for (const Subcommand& s : kSubcommands) std::fprintf(stderr, " %s", s.name);
  std::fprintf(stderr, " ...\n");
  return 2;
}
