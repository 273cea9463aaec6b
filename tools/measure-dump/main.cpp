// measure-dump SUBCOMMAND ...
//
// The measured-points operations run headless on a fresh drive in the
// measuring application, printed as JSON lines (tests and comparisons with
// independent tools). Each subcommand is one line of kSubcommands: its name
// and its entry, which gets the whole command line.

#include <cstdio>
#include <cstring>

int run_edge(int argc, char** argv);
int run_sample(int argc, char** argv);

namespace {

struct Subcommand {
  const char* name;
  int (*run)(int argc, char** argv);
};
constexpr Subcommand kSubcommands[] = {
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
