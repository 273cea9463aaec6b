#include "frame/file_chooser.h"

#include "platform/dialogs.h"

namespace frame {

rt::Bytes choose_file(const rt::Bytes& filter, const rt::Bytes& folder, const rt::Bytes& name, bool save,
                      const rt::Bytes& title, bool must_exist) {
  platform::FileDialog d;
  d.filter = filter;
  d.initial_folder = folder;
  d.file_name = name;
  d.save = save;
  d.title = title;
  d.cancel_error = false;
  d.must_exist = must_exist;
  return platform::dialogs().file(d);
}

rt::Bytes file_name_of(const rt::Bytes& path) {
  const size_t s = path.find_last_of("\\/");
  return s == rt::Bytes::npos ? path : path.substr(s + 1);
}

rt::Bytes folder_of(const rt::Bytes& path) {
  const size_t s = path.find_last_of("\\/");
  return s == rt::Bytes::npos ? rt::Bytes() : path.substr(0, s + 1);
}

}  // namespace frame
