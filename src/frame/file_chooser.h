#pragma once
// The program's one file chooser for a choice that asks nothing further
// (saves that must ask before they replace a file go through save_as.h), and
// the two halves of the path it hands back.

#include <vector>

#include "runtime/text.h"

namespace frame {

// The file chosen in the open (or save) dialog; empty on Cancel. An open
// dialog takes only a file that exists unless `must_exist` is false. With
// `keep_open_flags` an open dialog takes what the last open dialog took (one
// file or several, and whether it must exist) in place of `must_exist`;
// several come back as choose_files receives them.
rt::Bytes choose_file(const rt::Bytes& filter, const rt::Bytes& folder = {}, const rt::Bytes& name = {},
                      bool save = false, const rt::Bytes& title = {}, bool must_exist = true,
                      bool keep_open_flags = false);
// The files chosen together in an open dialog that takes several, as full
// paths; none on Cancel.
std::vector<rt::Bytes> choose_files(const rt::Bytes& filter, const rt::Bytes& folder = {});
// The name of a file without its folder.
rt::Bytes file_name_of(const rt::Bytes& path);
// The folder of a file, its last separator kept; empty for a bare name.
rt::Bytes folder_of(const rt::Bytes& path);

}  // namespace frame
