#pragma once
// The pre-read of an IGES file: its work list (one line per directory entry,
// the igesinter.dat of the import), the marks of the entities that belong
// to others, and the rows of the selection list. Knows nothing of the store.

#include <string>
#include <vector>

#include "cad_io/iges_file.h"

namespace cad_io {

// One line of the work list igesinter.dat.
struct IgesWorkEntry {
  int type = 0;
  int first_record = 0;  // parameter pointer + the P offset
  int last_record = 0;
  int sequence = 0;
  int matrix = 0;
  int level = 0;
  std::string subscript;  // 8 characters as they stand
};

struct IgesPreRead {
  IgesFile file;
  // 0, or the text that refused the file (2012 to 2017): nothing is imported.
  int refusal = 0;
  std::vector<IgesWorkEntry> work;
  // By sequence number 0..D: 0 free, -1 a member of a composite or a rail of
  // a ruled surface, the entity's own number for a part of a curve on a
  // surface or of a trimmed surface (and, in applications 17, 18 and 20, for
  // surfaces and trimmed surfaces themselves).
  std::vector<int> marks;
  // The rows of the selection list: indexes into `work`.
  std::vector<int> listed;
};

// The applications that import at once and leave surfaces out.
inline bool direct_mode_without_surfaces(int app_mode) { return app_mode == 17 || app_mode == 18 || app_mode == 20; }

IgesPreRead iges_preread(std::string bytes, int app_mode);
// The text of igesinter.dat: one CR LF line per directory entry.
std::string iges_work_list_text(const IgesPreRead& pre);

}  // namespace cad_io
