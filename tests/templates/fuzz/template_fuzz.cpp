// libFuzzer target: any bytes through the template file reader and its
// tail. Every skipped line is a line of the input, no more rows than the
// file declares come back, a names list is a piece of the tail, and what
// comes back is written and read again unchanged.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "templates/assignments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const templates::TemplateRead r = templates::read_template_text(text);
  if (r.rows.size() > size_t(std::max(0, r.declared_count))) std::abort();
  // The names list, when there is one, starts at its marker line.
  const templates::TemplateTail tail = templates::read_template_tail(r.rest);
  if (tail.has_names_list != !tail.names_list.empty()) std::abort();
  if (tail.has_names_list && r.rest.find(tail.names_list) == rt::Bytes::npos) std::abort();
  for (int line : r.skipped_lines)
    if (line < 1 || size_t(line) > size + 1) std::abort();
  // Texts without blanks inside their own parts, commas or control
  // characters read back as written.
  auto plain_text = [](const rt::Bytes& t) {
    for (unsigned char c : t)
      if (c < 0x20 || c == ',') return false;
    return true;
  };
  std::vector<templates::TemplateAssignment> plain;
  for (const auto& a : r.rows)
    if (plain_text(a.label) && plain_text(a.value_text) && plain_text(a.column_header) &&
        a.value_text.find(' ') == rt::Bytes::npos && a.column_header.find(' ') == rt::Bytes::npos &&
        !a.value_text.empty() && !a.column_header.empty() && a.label.find(',') == rt::Bytes::npos &&
        a.value_text.find(',') == rt::Bytes::npos && a.column_header.find(',') == rt::Bytes::npos)
      plain.push_back(a);
  const templates::TemplateRead back = templates::read_template_text(templates::template_text("T", plain));
  if (back.rows != plain) std::abort();
  return 0;
}
