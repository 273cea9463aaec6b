#include "app/settings_files.h"

#include <filesystem>

#include "app/state.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace app {

namespace {
// The lines of activo.prm as read by graba_activo1, kept for graba_activo2.
std::vector<Bytes>& kept_lines() {
  static std::vector<Bytes> lines;
  return lines;
}

Bytes temp_path() { return activo_path() + ".tmp"; }
}  // namespace

Bytes activo_path() { return Bytes(kDataFolder) + "activo.prm"; }

void graba_activo1(int n) {
  rt::Trap t("graba_activo1");
  auto& lines = kept_lines();
  lines.clear();
  t([&] { rt::files().close(kActivoFile); });
  if (!t([&] { rt::files().open_input(kActivoFile, activo_path()); })) return;
  while (t.value([&] { return !rt::files().eof(kActivoFile); })) {
    if (!t([&] { lines.push_back(rt::files().line_input(kActivoFile)); })) break;
  }
  t([&] { rt::files().close(kActivoFile); });
  // The new file is written beside the old one and replaces it at the end.
  t([&] { rt::files().open_output(kActivoFile, temp_path()); });
  for (int i = 0; i < n; ++i) {
    // Missing lines are padded, so that the rewritten line keeps its number.
    t([&] { rt::files().print(kActivoFile, size_t(i) < lines.size() ? lines[size_t(i)] : " 0  '"); });
  }
}

void graba_activo2(int n) {
  rt::Trap t("graba_activo2");
  const auto& lines = kept_lines();
  for (size_t i = size_t(n) + 1; i < lines.size(); ++i) {
    t([&] { rt::files().print(kActivoFile, lines[i]); });
  }
  if (!t([&] { rt::files().close(kActivoFile); })) return;
  t([&] {
    std::error_code ec;
    std::filesystem::rename(rt::host_path(temp_path()), rt::host_path(activo_path()), ec);
    if (ec) rt::raise(rt::kPermissionDenied, activo_path());
  });
}

void rewrite_active_line(int k, double value) {
  graba_activo1(k - 1);
  rt::Trap t("graba_activo1");
  t([&] { rt::files().print(kActivoFile, rt::print_number(value) + " '"); });
  graba_activo2(k - 1);
}

}  // namespace app
