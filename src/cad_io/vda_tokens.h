#pragma once
// VDA-FS statements out of card images. A statement is
//   name = KEYWORD / p1, p2, ...
// on one card, continued on the next cards while a card ends with ",".
// Columns 73 to 80 hold the sequence field and are dropped; cards of 72 or
// fewer columns, blank cards and any line end are accepted, and so are cards
// written back to back without line ends (a line of whole 80- or 72-column
// records is cut into them; lines are then counted as records). The cards that
// follow a HEADER statement are its free text and are skipped. Letters are
// upper-cased. Knows nothing of what the statements describe.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cad_io/lines.h"

namespace cad_io {

struct VdaStatement {
  std::string name;     // text before "=", trimmed
  std::string keyword;  // text between "=" and "/", trimmed
  std::string params;   // text after "/", continuation cards appended
  int64_t line = 0;     // line of the statement's first card
  bool complete = true;  // false: the file ended inside the statement
};

class VdaTokenizer {
 public:
  explicit VdaTokenizer(LineReader& in) : in_(in) {}
  // The next statement; false at the end of the file or after a card longer
  // than 80 columns that is no run of whole records (error() then says which
  // line).
  bool next(VdaStatement& st);
  // The number of non-blank cards read so far (0: the file is empty).
  int64_t cards() const { return cards_; }
  // Non-empty when reading stopped on a card that is no VDA-FS card.
  const std::string& error() const { return error_; }
  int64_t error_line() const { return error_line_; }

 private:
  // The next non-blank card, columns 1 to 72 trimmed: as read, or upper-cased
  // into `text`.
  bool card(std::string_view& text);
  bool card(std::string& text);
  // The next record as it stands in the file, at most 80 columns.
  bool record(std::string_view& text);
  LineReader& in_;
  std::string_view run_;  // records of a line without line ends still to hand out
  size_t run_width_ = 80;
  int64_t record_ = 0;    // number of the record last handed out, from 1
  int64_t cards_ = 0;
  std::string pending_;   // a statement card read ahead
  bool has_pending_ = false;
  int64_t pending_line_ = 0;
  std::string error_;
  int64_t error_line_ = 0;
  std::string text_;  // card buffer kept from card to card
  size_t params_hint_ = 0;  // parameter length of the last continued statement
};

// Room for the statements of a file of `bytes`, reserved before reading: a
// statement takes a card, and cards are records of 80 columns or lines near
// that (a file of shorter lines grows the list from there). Reserving spares
// the list's copies as it grows; room not used is never touched.
inline size_t vda_statements_at_most(int64_t bytes) { return bytes > 0 ? size_t(bytes) / 72 + 16 : 16; }

// The fields of a parameter text, split at "," and trimmed of blanks.
void split_fields(std::string_view params, std::vector<std::string_view>& fields);
// A number field: "." decimal separator, optional sign, E or D exponent,
// an empty field reads 0. False for anything else.
bool parse_number(std::string_view field, double& value);
// Every field of a parameter text as a number, in one pass, when each is a
// plain decimal; false when any field needs split_fields and parse_number.
bool parse_plain_numbers(std::string_view params, std::vector<double>& values);
// The name part of a field, trimmed. Inline: it runs on every field of a file.
inline std::string_view trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\0')) --b;
  return s.substr(a, b - a);
}

}  // namespace cad_io
