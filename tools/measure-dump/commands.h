#pragma once
// The subcommands of measure-dump, one source file each; main.cpp picks one
// by its name from a table.

namespace measure_dump {

// displace POINTS EDITS
int displace(int argc, char** argv);

}  // namespace measure_dump
