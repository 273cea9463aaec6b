/*
 * Puts a copy of the input on the session's drive, runs the reader with that path queued
 * beforehand as a box answer, and judges the outcome by the messages shown.
 */
#include "geometry_input.h"

#include <cstdio>

#include "cad_io/file_menu.h"
#include "cad_io/iges_menu.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "runtime/text.h"

bool read_geometry(toolkit::Session& run, const std::string& file) {
  if (!toolkit::file_head(file)) {
    std::fprintf(stderr, "measure-dump: cannot read %s\n", file.c_str());
    return false;
  }
  // Over four characters keeps size() - 5 from wrapping; case counts, so "A.IGS" is read as
  // VDA-FS.
  const bool iges = file.size() > 4 && (file.substr(file.size() - 4) == ".igs" || file.substr(file.size() - 5) == ".iges");
  const std::string program_path = frame::temp_path(iges ? "input.igs" : "input.vda");
  run.put_file(file, program_path);
  run.boxes().queue(rt::Bytes(program_path));
  const size_t before = run.boxes().count();
  if (!run.run("the reader", [&] {
        if (iges) {
          cad_io::leeiges_Click();
          cad_io::iges_import_listed();
        } else {
          cad_io::gesvdb_new();
        }
      }))
    return false;
  bool refused = false;
  for (const std::string& t : run.messages_since(before)) {
    // Compared as a prefix, so text after the table's wording doesn't matter; other messages are
    // printed without failing the read.
    for (int n : {1144, 1510, 1511, 1979, 1376, 2012, 2013, 2014, 2015, 2016, 2017})
      if (t.rfind(rt::to_utf8(frame::text(n)), 0) == 0) refused = true;
    std::fprintf(stderr, "%s\n", t.c_str());
  }
  return !refused;
}
