#include "frame/texts.h"

#include <algorithm>

#include "frame/state.h"
#include "frame/working_files.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace frame {

namespace {
// The text of one record: everything before its first "#"; a record without
// one is an invalid argument, as cutting at a missing mark would be.
Bytes cut_record(const Bytes& record) {
  auto pos = record.find('#');
  if (pos == Bytes::npos) rt::raise(rt::kInvalidCall, "text record without its closing mark");
  return record.substr(0, pos);
}

bool reported_missing(const Bytes& path) {
  const auto& missing = state().tables_reported_missing;
  return std::any_of(missing.begin(), missing.end(), [&](const auto& m) { return m.second == path; });
}

void open_table(rt::Trap& t, int number, const Bytes& path, int record_length) {
  t([&] { rt::files().close(number); });
  // The tables are installation data: a missing one is reported, never
  // created, and only once a run.
  if (reported_missing(path) && !rt::file_exists(path)) return;
  if (!t([&] { rt::files().open_random(number, path, record_length, /*must_exist=*/true); }))
    state().tables_reported_missing.emplace_back(number, path);
}
}  // namespace

bool table_missing(int number) {
  if (rt::files().is_open(number)) return false;
  const auto& missing = state().tables_reported_missing;
  return std::any_of(missing.begin(), missing.end(), [&](const auto& m) { return m.first == number; });
}

void coge_cadtext(int first, int last, Bytes& out) {
  // A table already reported missing reads as empty texts.
  if (table_missing(kMessageTableFile)) {
    out.clear();
    return;
  }
  rt::Trap t("coge_cadtext");
  Bytes record;
  if (!t([&] {
        if (first < 1) rt::raise(rt::kBadRecordNumber);
        record = rt::files().get(kMessageTableFile, first);
      }))
    return;
  t([&] { out = cut_record(record); });
  for (int n = first + 1; n <= last; ++n) {
    if (!t([&] {
          if (n < 1) rt::raise(rt::kBadRecordNumber);
          record = rt::files().get(kMessageTableFile, n);
        }))
      continue;
    t([&] { out += cut_record(record); });
  }
}

Bytes text(int first, int last) {
  Bytes out;
  coge_cadtext(first, last, out);
  return out;
}

Bytes quiet_text(int number) {
  if (number < 1 || !rt::files().is_open(kMessageTableFile)) return {};
  try {
    const Bytes record = rt::files().get(kMessageTableFile, number);
    const auto pos = record.find('#');
    return pos == Bytes::npos ? Bytes() : record.substr(0, pos);
  } catch (const std::exception&) {
    return {};
  }
}

std::vector<Bytes> table_texts(int language) {
  const Bytes bytes = rt::file_bytes(message_table_path(language));
  std::vector<Bytes> out;
  for (size_t at = 0; at < bytes.size(); at += kMessageRecord) {
    const Bytes record = bytes.substr(at, kMessageRecord);
    out.push_back(rt::trim(record.substr(0, record.find('#'))));
  }
  return out;
}

Bytes table_text(int language, int n) {
  const std::vector<Bytes> texts = table_texts(language);
  return n >= 1 && size_t(n) <= texts.size() ? texts[size_t(n - 1)] : Bytes();
}

Bytes message_table_path(int language) {
  return language == 1 ? kMessageTableSpanish : kMessageTableEnglish;
}
Bytes help_table_path(int language) {
  return language == 1 ? kHelpTableSpanish : kHelpTableEnglish;
}
Bytes panel_help_table_path(int language) {
  return language == 1 ? kPanelHelpTableSpanish : kPanelHelpTableEnglish;
}

void open_message_table(rt::Trap& t, int language) {
  open_table(t, kMessageTableFile, message_table_path(language), kMessageRecord);
}

void open_help_tables(rt::Trap& t, int language) {
  open_table(t, kHelpTableFile, help_table_path(language), kHelpRecord);
  open_table(t, kPanelHelpTableFile, panel_help_table_path(language), kHelpRecord);
}

void open_hover_table(rt::Trap& t) {
  open_table(t, kHoverTableFile, kHoverTablePath, kHoverRecord);
}

void reopen_text_tables(rt::Trap& t, int language) {
  open_help_tables(t, language);
  open_message_table(t, language);
}

Bytes help_text(const Bytes& record) {
  const HelpRecord r = help_record_layout.decode(record);
  // A record cut short holds only what it has, not the zeros of the decode.
  if (record.size() <= r.key.bytes.size()) return {};
  return rt::rtrim(r.text.str().substr(0, record.size() - r.key.bytes.size()));
}

Bytes hover_text(const Bytes& record) {
  Bytes text = hover_record_layout.decode(record).text.str().substr(0, record.size());
  // A button with no hover line of its own reads a record never written:
  // its zero bytes are no text.
  return text.substr(0, text.find('\0'));
}

}  // namespace frame
