#pragma once
// DMIS output in the running program: File menu item 12 reads measured
// circles and slots into points, nominal circle curves and punch labels; the
// Metrolog conversion hands DMIS point files to the card writer.

#include "frame/working_files.h"

namespace measurement {

// The channels the Metrolog conversion opens and hands over: its input and
// the nominal and measured VDA-FS outputs.
inline constexpr int kResultInputFile = 155, kNominalOutputFile = 156, kMeasuredOutputFile = 157;

// File menu item 12: asks for a DMIS output file and reads it. Each measured
// circle or slot becomes a point (value: its distance from the nominal
// centre, kind 1 with the nominal centre) and a stored, registered curve of
// the nominal circle; its label joins dmis_feature_labels. A statement that
// cannot be taken is passed over and the first named with its line.
void lee_dmo();
// Reads the DMIS output file `path` (lee_dmo after its dialog).
void read_dmis_file(const rt::Bytes& path);

// The point statements of the input open on kResultInputFile into cards of
// the two outputs, then the closing cards; closes the input, and leaves the
// outputs open for the routine that opened them to put in place. Writes
// nothing in applications 17, 18 and 20.
void demis_a_ascii();

}  // namespace measurement
