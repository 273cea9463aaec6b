#include "frame/working_files.h"

#include <set>

#include "frame/state.h"
#include "runtime/errors.h"
#include "runtime/files.h"

namespace frame {

static_assert(kDeletionList.channel == kAborrarFile && kGeoStore.channel == kGeoStoreFile &&
              kCurveCache.channel == kFicheFile && kMessageLog.channel == kMessageLogFile);

namespace {
// The paths the list holds this run, upper case.
std::set<rt::Bytes>& listed() {
  static std::set<rt::Bytes> paths;
  return paths;
}
}  // namespace

rt::Bytes temp_path(std::string_view name) { return rt::Bytes(kTempFolder) + rt::Bytes(name); }
rt::Bytes data_path(std::string_view name) { return rt::Bytes(kDataFolder) + rt::Bytes(name); }

namespace {
void print_listed(const rt::Bytes& path) {
  try {
    rt::files().print(kDeletionList.channel, path);
  } catch (const rt::Error&) {
    // Kept in memory for the exit; the run goes on.
  }
}
}  // namespace

void deletion_list_started(const std::vector<rt::Bytes>& paths) {
  listed().clear();
  const bool open = rt::files().is_open(kDeletionList.channel);
  for (const rt::Bytes& p : paths) {
    listed().insert(rt::upper(p));
    if (open) print_listed(p);
  }
}

void list_for_deletion(const rt::Bytes& path) {
  if (!rt::files().is_open(kDeletionList.channel)) return;
  if (listed().insert(rt::upper(path)).second) print_listed(path);
}

std::vector<rt::Bytes> listed_for_deletion() { return {listed().begin(), listed().end()}; }

}  // namespace frame
