#pragma once
// The command panel's file outputs of the selection (-128 VDA-FS, -143
// IGES) as writers of the panel's output stage: each asks for its file,
// takes the curves and points the stage walks, and writes the file whole
// when the stage closes it.

namespace cad_io {

// Installs the writers as the panel's output-writer factory.
void install_output_writers();

}  // namespace cad_io
