#pragma once
// The geometry file of a measure-dump run read as the file menu reads it
// (VDA-FS, or IGES by its ".igs"/".iges" name), into the session's drive;
// false with the reader's message on stderr when it refused the file.

#include <string>

#include "toolkit/session.h"

bool read_geometry(toolkit::Session& run, const std::string& file);
