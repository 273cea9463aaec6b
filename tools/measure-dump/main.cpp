// measure-dump SUBCOMMAND ARGS...
//
// Runs the measured-points work of the program headless on a fresh drive
// and prints JSON lines (tests and comparisons with independent tools). Each
// subcommand lives in its own source file and is one line of kSubcommands:
//   displace POINTS EDITS    the point list of the curve-correction
//                            application edited as the panel and the
//                            displacement dialog do (displace.cpp)
//   edge ... GEOMETRY        edge points against the trimmed faces, typed or
//                            from the machine (edge.cpp)
//   sample GEOMETRY          the points of the loaded geometry (sample.cpp)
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
    {"edge", run_edge},
    {"sample", run_sample},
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
