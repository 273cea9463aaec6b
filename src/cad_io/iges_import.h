#pragma once
// The IGES import driver: converts the entities chosen from a pre-read file
// into elements of the geometry store and registers the new curves.
// Messages go to the caller as text numbers; nothing here shows a window.
//
//   IgesPreRead pre = iges_preread(bytes, app_mode);
//   if (pre.refusal) ...                      // nothing is imported
//   std::vector<int> chosen(pre.listed.size(), 1);
//   IgesImportReport r = iges_import(pre, chosen, app_mode, tolerance, note);

#include <functional>
#include <string>
#include <vector>

#include "cad_io/iges_convert.h"
#include "cad_io/iges_preread.h"

namespace cad_io {

struct IgesImportReport {
  int curves = 0;      // curve rows added (curves, surfaces, trimmed surfaces)
  int points = 0;
  int surfaces = 0;
  int refused = 0;     // entities passed over with a message
  int failed_sequence = 0;  // the entity where a damaged file stopped the import
  std::string failure;
};

// Converts the rows switched on in `selected` (one entry per listed row)
// into the open geometry store and registers the new curves. Progress is
// the count of rows converted so far.
IgesImportReport iges_import(const IgesPreRead& pre, const std::vector<int>& selected, int app_mode,
                             double tolerance, const std::function<void(const IgesNote&)>& note,
                             const std::function<void(int)>& progress = {});

// Pre-reads and imports a whole file with every listed entity selected.
// False, with the refusal in the report's failure, when the file is refused.
bool iges_import_all(const std::string& bytes, int app_mode, double tolerance,
                     const std::function<void(const IgesNote&)>& note, IgesImportReport& report,
                     IgesPreRead* pre_out = nullptr);

}  // namespace cad_io
