#pragma once
// The file menu's readers and writers of CAD and NC files, as the user runs
// them: choosers, messages, progress, the store and the tool path, the
// repaint. The format layers they drive know nothing of any of this (see
// lines.h, vda_tokens.h, vda_convert.h, vda_write.h, nc_read.h).

#include <functional>
#include <string>
#include <vector>

#include "cad_io/nc_read.h"
#include "cad_io/vda_convert.h"
#include "cad_io/vda_write.h"
#include "frame/file_chooser.h"
#include "frame/working_files.h"
#include "runtime/text.h"
#include "runtime/trap.h"

namespace cad_io {

// The CR LF copy of a program read with LF line ends.
inline constexpr frame::TempFile kLineEndCopy{"lolo.dat"};

struct State {
  rt::Bytes vda_file_path, vda_file_stem, cad_file_base;
  rt::Bytes program_folder;
  int vda_file_loaded = 0;
  int iges_file_loaded = 0;
  // 1: every point of a straight NC block is also stored as a point.
  int store_nc_points = 0;
  // -1 when the user cancelled the contouring panel's chooser.
  int operation_cancelled = 0;
  // The import list of the last VDA-FS file, 1 import, 0 skip per entry.
  VdaIndex vda_index;
  std::vector<int> entity_import_flags;
  // The statement names of the curves and points read from VDA-FS files, by
  // curve row and stored-point number (the store keeps no names).
  std::vector<std::string> curve_names, point_names;
  // The moves of the last NC program read, arcs whole.
  NcProgram last_program;
};
State& state();

// Zoom to extents after a read; the main window fills it at start-up (the
// fit lives above the readers).
std::function<void()>& fit_view();
// Repaints the drawing zoomed to everything it shows.
void paint_fitted();

// The readers choose their files through frame's one chooser.
using frame::choose_file;
using frame::file_name_of;
// Where in a file: "(name, line n)".
rt::Bytes at_line(const rt::Bytes& path, int64_t line);
// The warnings of a read in one box, each naming the file and its line: the
// first few, and how many more.
void report(const std::vector<VdaMessage>& messages, const rt::Bytes& path);

// File menu item 1: choose a VDA-FS file and read it.
void gesvdb_new();
// Reads the chosen VDA-FS file `path` (a name without ".vda" is refused with
// text 1144), draws it and fits the view.
void read_vda_file(const rt::Bytes& path);
// Reads vda_file_path into the store, draws it and fits the view; the
// command button of the entity list runs it again.
void gesvdb_new_tratam();
// A read that stopped early (vda_file_loaded still 1) runs once more; when it
// stops again the flag is cleared, since the reader has told why and another
// try would only fail the same way.
void retry_vda_read(rt::Trap& t);
// File menu items 3 and 4, and the contouring panel's reader.
void leeiso_Click();
void leetcn_Click();
void apro_leeiso();
// ISO programs to VDA-FS files.
void isovdafile_Click();
// Hands back in `path` a copy with CR LF line ends when the file's lines end
// in LF alone.
void verifcrlf(rt::Bytes& path);

// The installation's header, closing and end cards of a VDA-FS file.
VdaCards vda_cards();

// Geometry menu item 0: reopens a stored geometry through its description
// file (.cha). The file is checked whole before anything changes.
void seleccionar_geometria_Click();
// Reads a description file; false (nothing changed) when it is not one or
// names more curves than the store holds.
bool read_geometry_description(const rt::Bytes& path);
// The zero line's G01 program: asks for the file and writes it.
void escribe_linea_cero();

// The file menu's dispatch.
void leevda_Click(int index);
// The geometry menu's dispatch: item 0 reopens a stored geometry.
void opci_medicion_Click(int index);

}  // namespace cad_io
