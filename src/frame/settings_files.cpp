#include "frame/settings_files.h"

#include "frame/kept_files.h"
#include "frame/state.h"
#include "frame/working_files.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace frame {

namespace {
// The lines of activo.prm as read by graba_activo1, kept for graba_activo2.
std::vector<Bytes>& kept_lines() {
  static std::vector<Bytes> lines;
  return lines;
}
}  // namespace

Bytes activo_path() { return kActiveSettingsPath.path(); }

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
  // The new file is written beside the old one and replaces it at the end;
  // a write that fails is told there, once.
  t([&] { rt::files().open_beside(kActivoFile, activo_path()); });
  for (int i = 0; i < n; ++i) {
    // Missing lines are padded, so that the rewritten line keeps its number.
    t([&] { rt::files().print(kActivoFile, size_t(i) < lines.size() ? lines[size_t(i)] : " 0  '"); });
  }
}

bool graba_activo2(int n) {
  rt::Trap t("graba_activo2");
  const auto& lines = kept_lines();
  for (size_t i = size_t(n) + 1; i < lines.size(); ++i) {
    t([&] { rt::files().print(kActivoFile, lines[i]); });
  }
  // A failed write keeps the old file and is told here.
  if (!rt::files().is_open(kActivoFile)) return false;
  return close_kept_file(kActivoFile, activo_path());
}

bool rewrite_active_line(int k, double value) {
  rt::Trap t("graba_activo1");
  // A value that is no finite number is refused before the file is touched:
  // skipping its line alone would shift every line after it.
  if (!t([&] { rt::finite(value); })) return false;
  graba_activo1(k - 1);
  t([&] { rt::files().print(kActivoFile, rt::print_number(value) + " '"); });
  return graba_activo2(k - 1);
}

}  // namespace frame

namespace frame {

namespace {
constexpr int kSettingsFile = 11;
constexpr int kSecondReadingFile = 31;

// One line of jdatos.dat or vdatos.dat cut into its index and value texts;
// false for a blank line or one without an apostrophe.
bool split_setting_line(const Bytes& raw, Bytes& index_text, Bytes& value_text, bool blank_required) {
  if (rt::trim(raw).empty()) return false;
  const auto apo = raw.find('\'');
  if (apo == Bytes::npos) return false;
  const Bytes before = raw.substr(0, apo);
  const auto blank = before.find(' ');
  if (blank == Bytes::npos) {
    // The loader cannot cut such a line; the second reading takes it as
    // entry 0.
    if (blank_required) rt::raise(rt::kInvalidCall, "setting line without a blank");
    index_text.clear();
    value_text = rt::trim(before);
    return true;
  }
  index_text = before.substr(0, blank);
  value_text = rt::trim(before.substr(blank + 1));
  return true;
}

// Reads one settings file on `file`; `store` takes the index and the value text.
template <class Store>
void read_settings_file(rt::Trap& t, int file, const Bytes& path, bool blank_required, Store store) {
  t([&] { rt::files().close(file); });
  if (!t([&] { rt::files().open_input(file, path); })) return;  // the table stays as it is
  while (t.value([&] { return !rt::files().eof(file); })) {
    Bytes line;
    if (!t([&] { line = rt::decimal_points(rt::files().line_input(file)); })) break;
    t([&] {
      Bytes index_text, value_text;
      if (split_setting_line(line, index_text, value_text, blank_required)) store(rt::round_half_even(rt::read_number(index_text)), value_text);
    });
  }
  t([&] { rt::files().close(file); });
}
}  // namespace

void tomadatos() {
  rt::Trap t("tomadatos ");
  State& s = state();
  read_settings_file(t, kSettingsFile, kIntSettingsPath, true, [&](int i, const Bytes& v) {
    if (i >= 1 && i <= 150) s.int_settings[size_t(i)] = rt::round_half_even(rt::read_number(v));
  });
  read_settings_file(t, kSettingsFile, kRealSettingsPath, true, [&](int i, const Bytes& v) {
    if (i >= 1 && i <= 100) s.real_settings[size_t(i)] = rt::read_number(v);
  });
  t([&] { rt::files().close(kSettingsFile); });
}

void read_numbered_settings_again(rt::Trap& t) {
  State& s = state();
  read_settings_file(t, kSecondReadingFile, kIntSettingsPath, false, [&](int i, const Bytes& v) {
    if (i < 0 || i > 150) rt::raise(rt::kSubscriptOutOfRange, "jdatos.dat index " + std::to_string(i));
    s.int_settings[size_t(i)] = rt::round_half_even(rt::read_number(v));
  });
  read_settings_file(t, kSecondReadingFile, kRealSettingsPath, false, [&](int i, const Bytes& v) {
    if (i < 0 || i > 100) rt::raise(rt::kSubscriptOutOfRange, "vdatos.dat index " + std::to_string(i));
    s.real_settings[size_t(i)] = rt::read_number(v);
  });
}

double active_line_value(rt::Trap& t, int k) {
  double value = 0.0;
  t([&] { rt::files().close(kActivoFile); });
  if (!t([&] { rt::files().open_input(kActivoFile, activo_path()); })) return 0.0;
  for (int i = 1; i <= k; ++i) {
    Bytes line;
    if (!t([&] { line = rt::files().line_input(kActivoFile); })) continue;
    if (i < k) continue;
    t([&] {
      const auto apo = line.find('\'');
      if (apo == Bytes::npos) rt::raise(rt::kInvalidCall, "activo.prm line without an apostrophe");
      line = line.substr(0, apo);
    });
    value = rt::read_number(line);
  }
  t([&] { rt::files().close(kActivoFile); });
  return value;
}

}  // namespace frame
