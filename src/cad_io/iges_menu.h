#pragma once
// IGES as the user runs it: the file menu's IGES item (choose, pre-read,
// list or import at once, draw, zoom) and the IGES output of the selection.
// The format layers underneath know nothing of windows or texts
// (iges_file.h, iges_preread.h, iges_convert.h, iges_import.h,
// iges_writer.h).

#include <functional>
#include <vector>

#include "cad_io/iges_preread.h"
#include "cad_io/iges_writer.h"
#include "frame/working_files.h"
#include "runtime/text.h"

namespace cad_io {

// The entity list of the last file read, one line per directory entry.
inline constexpr frame::TempFile kWorkList{"igesinter.dat", 6};

// The file being imported: chosen and pre-read, waiting in the entity list
// or being converted.
struct IgesSession {
  rt::Bytes import_file_path;
  rt::Bytes last_file_folder;
  rt::Bytes read_file_path;  // the file pre-read last, which messages name
  int iges_file_loaded = 0;
  IgesPreRead pre;
  // One switch per listed row: 1 import, 0 leave out.
  std::vector<int> iges_entity_selected;
};
IgesSession& iges_session();

// File menu item 2. The chooser's Cancel leaves everything as it was.
void leeiges_Click();
// The pre-reader: status 0, or -1 when the chooser was cancelled.
void iges_previo(int& status);
// The pre-read of a chosen file: the work list, and either the entity list
// or, in the applications that import directly, the import and the redraw.
void iges_previo_file(const rt::Bytes& path);
// The import of the listed entities switched on (the entity list's accept
// button), then the redraw.
void iges_import_listed();
// The entity list's grid: a click on a row's last column switches it.
void iges_list_toggle(int row);

// The fixed texts of an IGES file written to `path`: start text, file name, date.
IgesWriterTexts iges_writer_texts(const rt::Bytes& path);

}  // namespace cad_io
