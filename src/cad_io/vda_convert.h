#pragma once
// VDA-FS statements into geometry-store records. Knows nothing of the file's
// bytes (it takes tokenized statements) and nothing of the store file (it
// returns the records of the whole read as one block, the new curve rows and
// the points, which the import writes in one go).
//
// Element conventions (see geometry/store.h): a curve that the curve table
// lists gets an element header and its blocks; a curve that a CONS names,
// and every CONS, gets an element group (block count, block records,
// blocks); a SURF gets a patch list and, unless a FACE names it, a surface
// element of its four boundary curves; a FACE gets a composite element that
// refers to its surface and, loop by loop, to its CONS curves.
//
//   VdaIndex idx = index_vda(statements, keywords);
//   VdaResult r = convert_vda(statements, idx, options);
//   // write r.records at options.start_record, register r.row_bases

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cad_io/power_basis.h"
#include "cad_io/vda_tokens.h"

namespace cad_io {

// The keywords of the curve, circle and names statements (installation
// data); POINT, SURF, CONS and FACE are fixed.
struct VdaKeywords {
  std::string curve = "CURVE";
  std::string circle = "CIRCLE";
  std::string names = "GROUP";
};

// Messages by text number, with the statement and line they concern. A
// statement whose references (CONS to its surface and curve, FACE to its
// surface and CONS) lead to nothing read before it is skipped whole.
inline constexpr int kVdaConsCurveUnknown = 1987;
inline constexpr int kVdaFaceSurfaceUnknown = 1989;
inline constexpr int kVdaSurfaceOrderAbove10 = 1493;
inline constexpr int kVdaCurveOrderAbove10 = 1496;
inline constexpr int kVdaConsSurfaceMissing = 1500;
inline constexpr int kVdaConsCurveMissing = 1501;
inline constexpr int kVdaFaceSurfaceMissing = 1502;
inline constexpr int kVdaFaceNoLoop = 1503;
inline constexpr int kVdaFaceConsMissing = 1504;
inline constexpr int kVdaBadStatement = 1509;  // skipped: malformed or cut short
inline constexpr int kVdaOrderAbove30 = 1519;  // skipped: more coefficients than the store holds

// A statement's name as the index keeps it: a view of the index's own
// buffer of names, the length in the byte before the text (a name lies on
// one card), so that an entry takes one word for it.
class VdaName {
 public:
  VdaName() = default;
  explicit VdaName(const char* text) : text_(text) {}
  operator std::string_view() const { return text_ ? std::string_view(text_, uint8_t(text_[-1])) : std::string_view(); }
  size_t size() const { return text_ ? uint8_t(text_[-1]) : 0; }
  bool empty() const { return size() == 0; }
  const char* text() const { return text_; }

 private:
  const char* text_ = nullptr;  // nullptr: empty
};

// The loader's index of the importable statements, in file order.
// A million of them stay listed after a read: an entry is packed into 24
// bytes, its name in the index's buffer of names.
struct VdaIndexEntry {
  VdaName name;
  // Position in the statement list: a statement takes a card, and its entry
  // in the list 32 bytes, so a file never has 2^32 of them.
  uint32_t statement = 0;
  int number = 0;   // within its kind, from 1
  int8_t kind = 0;  // 1 surface, 2 curve or circle, 3 face, 4 names, 5 CONS
  int8_t flag = 1;  // -1: a curve named by a CONS, a surface named by a FACE
};
struct VdaIndex {
  std::vector<VdaIndexEntry> entries;
  std::vector<VdaMessage> messages;
  // The entries' names end to end, each after its length. A move keeps the
  // buffer where it is; a copy points its entries at its own.
  std::vector<char> names;

  VdaIndex() = default;
  VdaIndex(VdaIndex&&) noexcept = default;
  VdaIndex& operator=(VdaIndex&&) noexcept = default;
  VdaIndex(const VdaIndex& o) : entries(o.entries), messages(o.messages), names(o.names) { repoint(o); }
  VdaIndex& operator=(const VdaIndex& o) {
    if (this != &o) {
      entries = o.entries;
      messages = o.messages;
      names = o.names;
      repoint(o);
    }
    return *this;
  }

 private:
  void repoint(const VdaIndex& from) {
    for (VdaIndexEntry& e : entries)
      if (e.name.text()) e.name = VdaName(names.data() + (e.name.text() - from.names.data()));
  }
};

VdaIndex index_vda(const VdaStatements& statements, const VdaKeywords& keywords);

struct VdaOptions {
  VdaKeywords keywords;
  int64_t start_record = 1;  // the store record of records[0]
  int first_row = 0;         // the curve row before the first new one
  double level = 0.0;
  int app_mode = 0;          // 17, 18 and 20 read curves and points only
  // Per index entry (from 0), 0 = skip; empty: import everything.
  std::vector<int> import_flags;
  // Asked every few hundred statements; true stops the conversion.
  std::function<bool(size_t done)> stop;
  // Values the block of records begins with, copied before the conversion
  // (the store's memory image): the read's records follow them in the same
  // block, which can then become the image without copying the read's
  // records again. Null: the block holds the read's records only.
  const std::vector<double>* lead = nullptr;
};

struct VdaResult {
  // The record at start_record is records[lead]: the options' lead values
  // come first.
  std::vector<double> records;
  size_t lead = 0;
  std::vector<int64_t> row_bases;  // base record of rows first_row + 1 ...
  std::vector<std::array<double, 3>> points;
  // The statements' names: of row r at row_names[r] (rows up to first_row
  // empty), of the points in order.
  std::vector<std::string> row_names, point_names;
  std::vector<VdaMessage> messages;
  int curves = 0, circles = 0, surfaces = 0, cons = 0, faces = 0;
  int entities() const { return int(points.size()) + curves + circles + surfaces + cons + faces; }
  double last_radius = 0.0;
  bool any_circle = false;
  bool stopped = false;
};

VdaResult convert_vda(const VdaStatements& statements, const VdaIndex& index, const VdaOptions& options);

// The whole file into statements; `error` names the line when reading
// stopped on a card that is not a VDA-FS card.
VdaStatements read_vda_statements(LineReader& in, std::string& error, int64_t& error_line,
                                  std::vector<VdaMessage>* notes = nullptr);

}  // namespace cad_io
