/*
 * Wraps the runtime's file-replacing calls so that an rt::Error becomes one message on screen and
 * a false return. Kept files are reported by their full path, working files by their folder, and
 * the error number is turned into words in the language held in state(). A kept file is written
 * either in one call or through a channel, where open_kept_file and close_kept_file must be given
 * the same channel and path.
 */
#include "frame/kept_files.h"

#include <filesystem>

#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "runtime/files.h"

namespace frame {

namespace {
Bytes cause(int number) { return rt::error_text(number, state().language); }

// Runs a step of writing `path`; a failure is the one message.
template <class Step>
bool written_or_told(const Bytes& path, Step&& step) {
  // Only rt::Error is turned into a message; an exception of another type passes through to the
  // caller.
  try {
    step();
    return true;
  } catch (const rt::Error& e) {
    show_message(write_failure_text(path, e.number()));
    return false;
  }
}

// Cuts after the last separator of either kind: "out/a.txt" gives "out/", while a bare "a.txt"
// comes back whole.
Bytes folder_or_path(const Bytes& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == Bytes::npos ? path : path.substr(0, cut + 1);
}
}  // namespace

// texts: 8250 8251
Bytes write_failure_text(const Bytes& path, int number) {
  return text(8250) + path + "\r" + cause(number) + ". " + text(8251);
}

// texts: 8252 8253
Bytes working_write_failure_text(const Bytes& path, int number) {
  return text(8252) + folder_or_path(path) + " (" + cause(number) + ")" + text(8253);
}

void tell_working_write_failure(const rt::Error& e) {
  // An error that carries no detail is reported against kTempFolder.
  show_message(working_write_failure_text(e.detail().empty() ? Bytes(kTempFolder) : e.detail(), e.number()));
}

bool is_write_failure(int number) {
  switch (number) {
    case rt::kDeviceIoError:
    case rt::kDiskFull:
    case rt::kPermissionDenied:
    case rt::kPathFileAccess:
    case rt::kPathNotFound:
    case rt::kBadFileName:
      return true;
    default:
      return false;
  }
}

bool write_working_file(const Bytes& path, std::string_view content) {
  try {
    rt::replace_file(path, content);
    return true;
  } catch (const rt::Error& e) {
    tell_working_write_failure(e);
    return false;
  }
}

int write_probe(const Bytes& path) {
  // The probe lies beside `path`, so the same folder is tested while the file at `path` stays
  // untouched.
  const Bytes probe = rt::beside_path(path);
  try {
    // 65536 zero bytes, so a disk without room for that much fails here too.
    rt::replace_file(probe, std::string(size_t(1) << 16, '\0'));
  } catch (const rt::Error& e) {
    return e.number();
  }
  std::error_code ec;
  // With `ec` a failed removal does not throw, and the result is still 0.
  std::filesystem::remove(rt::host_path(probe), ec);
  return 0;
}

// texts: 7691 8251
Bytes workbook_save_failure_text(const Bytes& path) {
  const int found = write_probe(path);
  return text(7691) + path + "\r" + cause(found ? found : rt::kApplicationError) + ". " + text(8251);
}

bool write_kept_file(const Bytes& path, std::string_view content) {
  return written_or_told(path, [&] { rt::replace_file(path, content); });
}

bool open_kept_file(int channel, const Bytes& path, int64_t keep) {
  return written_or_told(path, [&] { rt::files().open_beside(channel, path, keep); });
}

bool close_kept_file(int channel, const Bytes& path) {
  return written_or_told(path, [&] { rt::files().close_replacing(channel, path); });
}

}  // namespace frame
