// exchange-dump COMMAND ...: the measurement exchange's test tool.
//
//   probe PORT [--startup] [--row TEXT]... [--timeout-ms N]   (probe.cpp)
//
// Each command runs the program's own routines headless on a fresh drive
// and prints JSON lines; exits 2 on a wrong command line.

#include <cstdio>
#include <cstring>

int run_probe(int argc, char** argv);

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "probe") == 0) return run_probe(argc, argv);
  std::fprintf(stderr, "usage: exchange-dump probe PORT [--startup] [--row TEXT]... [--timeout-ms N]\n");
  return 2;
}
