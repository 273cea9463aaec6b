#include "platform/spreadsheet/cp1252.h"

#include <QString>

#include "runtime/text.h"

// The run time's own code-page table serves here too.
namespace platform::cp1252 {

std::u16string to_utf16(std::string_view bytes) { return rt::to_qstring(bytes).toStdU16String(); }

std::string from_utf16(std::u16string_view text) {
  return rt::from_qstring(QString::fromUtf16(text.data(), qsizetype(text.size())));
}

std::string to_utf8(std::string_view bytes) { return rt::to_utf8(bytes); }

}  // namespace platform::cp1252
