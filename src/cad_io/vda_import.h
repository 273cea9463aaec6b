#pragma once
// A VDA-FS file into the geometry store: tokenized, converted and then
// written with one block write of the store, every new curve row registered
// in order, every point stored in one pass over puntos.par. A read that is
// stopped stores nothing; a file that stops on a card that is no VDA-FS card
// keeps the whole statements before it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cad_io/vda_convert.h"

namespace cad_io {

struct VdaImport {
  std::string error;       // why reading stopped early, empty when it did not
  int64_t error_line = 0;  // the line where it stopped
  bool stopped = false;    // stopped by the user: nothing stored
  VdaIndex index;
  VdaResult result;        // counts and messages; records already stored
  int first_new_curve = 0, last_new_curve = 0;
};

struct VdaImportSettings {
  VdaKeywords keywords;
  int app_mode = 0;
  std::function<bool(size_t done, size_t total)> stop;
  // Called between reading and storing with the index, so that the caller
  // can change the import flags.
  std::function<void(const VdaIndex&, std::vector<int>& flags)> review;
  // Called on the calling thread with the index while the statements are
  // converted on a helper thread (the caller lists the entities meanwhile);
  // it must touch nothing the conversion reads but the index. `stop` is then
  // asked on the calling thread, once this returns, until the conversion
  // is done.
  std::function<void(const VdaIndex&)> meanwhile;
  // The pages the statements leave stay kept past the store, for the drawing
  // the caller does next to reuse; the caller then releases them.
  bool keep_pages_for_caller = false;
};

// The statements of a VDA-FS file already read, into the store. They are
// given up (left empty) once converted, before the store grows.
void store_vda(VdaStatements&& statements, const VdaImportSettings& settings, VdaImport& out);

}  // namespace cad_io
