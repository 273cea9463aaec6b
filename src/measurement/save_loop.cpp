/*
 * Passes the caller's texts to the shared save-as dialog and reads whole files into memory for the
 * exchange code.
 */
#include "measurement/save_loop.h"

#include <fstream>
#include <sstream>

#include "frame/save_as.h"
#include "runtime/errors.h"
#include "runtime/files.h"

namespace measurement {

rt::Bytes ask_save_path(const SaveDialogTexts& texts) {
  frame::SaveAs q;
  q.title = texts.title;
  q.filter = texts.filter;
  q.name = texts.proposed;
  q.folder = texts.folder;
  q.read_only_message = texts.read_only_message;
  q.overwrite_prompt = texts.question;
  q.overwrite_title = texts.question_title;
  return frame::save_as(q);
}

rt::Bytes read_whole_file(const rt::Bytes& path) {
  std::ifstream in(rt::host_path(path), std::ios::binary);
  // A file that exists but will not open is raised as an access error, not as missing.
  if (!in) rt::raise(rt::file_exists(path) ? rt::kPathFileAccess : rt::kFileNotFound, path);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace measurement
