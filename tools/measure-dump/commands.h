#pragma once
// The subcommands of measure-dump, one source file each; main.cpp picks one
// by its name from a table.

namespace measure_dump {

// displace POINTS EDITS (displace.cpp)
int displace(int argc, char** argv);

}  // namespace measure_dump

// edge [--probe-radius R] [--machine PORT [--timeout-ms N]] GEOMETRY [POINTS] (edge.cpp)
int run_edge(int argc, char** argv);
// sample GEOMETRY (sample.cpp)
int run_sample(int argc, char** argv);
