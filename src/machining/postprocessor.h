#pragma once
// The NC post-processor: writes the ISO or TNC program of the tool-path
// elements that the file page numbered, reading auto_file_name and
// element_order_mode.

namespace machining {

// So far it only takes the call; the program writing lands with the
// machining jobs.
void pospro();

}  // namespace machining
