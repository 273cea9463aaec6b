#pragma once
// Run-time failures by number. Every failure of the program's own procedures
// is an rt::Error carrying the number of the legacy run time's numbering, so
// that the statement trap and the error reporter can treat them uniformly.

#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <string>

namespace rt {

// The numbers the program raises or tests.
enum ErrorNumber : int {
  kReturnWithoutGosub = 3,
  kInvalidCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kBadRecordLength = 59,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kPathFileAccess = 75,
  kPathNotFound = 76,
  kObjectNotSet = 91,
  kInvalidPropertyValue = 380,
  kCannotCreateObject = 429,
  kAutomationError = 440,
  kInvalidPicture = 481,
  kApplicationError = 1004,
  kCancelled = 32755,
};

class Error : public std::runtime_error {
 public:
  explicit Error(int number, std::string detail = {});
  int number() const noexcept { return number_; }
  // Extra words of the failing component (a file name, the office's message).
  const std::string& detail() const noexcept { return detail_; }

 private:
  int number_;
  std::string detail_;
};

[[noreturn]] void raise(int number, std::string detail = {});

// A result that is not a finite number is the overflow error, as in the
// legacy run time's arithmetic.
inline double finite(double v) {
  if (!std::isfinite(v)) raise(kOverflow);
  return v;
}

// A value narrowed to a 4-byte real, as the files and the drawing surface
// hold it; a value out of its range is the overflow error.
// One comparison settles it: a size that is no number compares false.
inline float single(double v) {
  if (!(std::fabs(v) <= FLT_MAX)) raise(kOverflow);
  return static_cast<float>(v);
}

// The standard text of a run-time error number, in Spanish (language 1 and
// every value but 2) or English (language 2), as bytes of code page 1252.
std::string error_text(int number, int language);
// The same text followed by the failing component's words, if any
// ("Archivo no encontrado: c:\\K_T_R\\data\\x.chm"): how a failure the
// program expects is told in its own words rather than as a run-time error.
std::string error_words(const Error& e, int language);

// Maps any exception to the run-time numbering: rt::Error keeps its number,
// std::out_of_range is 9, std::bad_alloc 7, std::overflow_error 6, and
// anything else 5.
int error_number_of(const std::exception& e);

// Thrown by the error reporter's Abort after the main window's clean-up; it
// unwinds to the event loop (or to main) and the program ends.
struct ProgramEnd {
  int exit_code = 0;
};

}  // namespace rt
