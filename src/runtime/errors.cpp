/*
 * Turns failures into numbers and numbers into words. A failure leaves through raise() as an Error
 * that keeps its number and detail apart from the English what() line, so error_words() can build
 * the message again in either language from the table. error_number_of() brings standard library
 * exceptions into the same numbering, and its result can be passed to error_text().
 */
#include "runtime/errors.h"

#include <map>
#include <new>

namespace rt {

// The base class is built before the members, so the message copies the detail while it is still
// whole; only then is it moved into detail_.
Error::Error(int number, std::string detail)
    : std::runtime_error("run-time error " + std::to_string(number) + (detail.empty() ? "" : ": " + detail)),
      number_(number),
      detail_(std::move(detail)) {}

void raise(int number, std::string detail) { throw Error(number, std::move(detail)); }

namespace {
struct Texts {
  const char* es;
  const char* en;
};
// Spanish texts are code page 1252 bytes (\xF3 is o with acute accent, etc.).
const std::map<int, Texts>& table() {
  // Built at the first call and only read afterwards. A \x escape takes every hex digit that
  // follows it: a text with a digit or a letter from a to f right after the accented byte must be
  // split into two literals.
  static const std::map<int, Texts> t = {
      {3, {"Return sin GoSub", "Return without GoSub"}},
      {5, {"Llamada a procedimiento o argumento no v\xE1lido", "Invalid procedure call or argument"}},
      {6, {"Desbordamiento", "Overflow"}},
      {7, {"Memoria insuficiente", "Out of memory"}},
      {9, {"El sub\xEDndice est\xE1 fuera del intervalo", "Subscript out of range"}},
      {11, {"Divisi\xF3n por cero", "Division by zero"}},
      {13, {"No coinciden los tipos", "Type mismatch"}},
      {52, {"Nombre o n\xFAmero de archivo incorrecto", "Bad file name or number"}},
      {53, {"No se ha encontrado el archivo", "File not found"}},
      {54, {"Modo de archivo incorrecto", "Bad file mode"}},
      {55, {"El archivo ya est\xE1 abierto", "File already open"}},
      {57, {"Error de E/S en el dispositivo", "Device I/O error"}},
      {58, {"El archivo ya existe", "File already exists"}},
      {59, {"Longitud de registro incorrecta", "Bad record length"}},
      {61, {"Disco lleno", "Disk full"}},
      {62, {"La entrada ha sobrepasado el final del archivo", "Input past end of file"}},
      {63, {"N\xFAmero de registro incorrecto", "Bad record number"}},
      {64, {"Nombre de archivo incorrecto", "Bad file name"}},
      {67, {"Demasiados archivos", "Too many files"}},
      {70, {"Permiso denegado", "Permission denied"}},
      {75, {"Error de acceso a la ruta o el archivo", "Path/File access error"}},
      {76, {"No se ha encontrado la ruta de acceso", "Path not found"}},
      {91, {"Variable de tipo Object o de bloque With no establecida", "Object variable or With block variable not set"}},
      {380, {"Valor de propiedad no v\xE1lido", "Invalid property value"}},
      {429, {"El componente ActiveX no puede crear el objeto", "ActiveX component can't create object"}},
      {440, {"Error de automatizaci\xF3n", "Automation error"}},
      {481, {"La imagen no es v\xE1lida", "Invalid picture"}},
      {1004, {"Error definido por la aplicaci\xF3n o el objeto", "Application-defined or object-defined error"}},
      {32755, {"Se ha seleccionado Cancelar", "Cancel was selected"}},
  };
  return t;
}
}  // namespace

std::string error_text(int number, int language) {
  const auto& t = table();
  auto it = t.find(number);
  // A number without an entry, such as 10, gets the words of 1004 instead of failing.
  if (it == t.end()) {
    return language == 2 ? "Application-defined or object-defined error"
                         : "Error definido por la aplicaci\xF3n o el objeto";
  }
  return language == 2 ? it->second.en : it->second.es;
}

std::string error_words(const Error& e, int language) {
  std::string words = error_text(e.number(), language);
  // The detail is appended byte for byte, without conversion to the table's code page: 53 with
  // "a.txt" in language 2 gives "File not found: a.txt".
  if (!e.detail().empty()) words += ": " + e.detail();
  return words;
}

int error_number_of(const std::exception& e) {
  if (auto* r = dynamic_cast<const Error*>(&e)) return r->number();
  if (dynamic_cast<const std::out_of_range*>(&e)) return kSubscriptOutOfRange;
  if (dynamic_cast<const std::bad_alloc*>(&e)) return kOutOfMemory;
  if (dynamic_cast<const std::overflow_error*>(&e)) return kOverflow;
  // std::range_error does not derive from std::overflow_error, so it needs its own test to become
  // 6; other runtime errors, such as std::system_error, fall through to 5.
  if (dynamic_cast<const std::range_error*>(&e)) return kOverflow;
  return kInvalidCall;
}

}  // namespace rt
