/*
 * Cuts the bytes of an IGES file into 80-column records, locates the sections from the counts in
 * the terminate record, decodes the directory at once and reads parameter lists on request. The
 * steps of parse() depend on their order: records give the counts, counts give the section
 * positions, and the global section gives the delimiters for later parameter reads. Structural
 * faults end up in refusal_, a list that cannot be read returns false with a message, and access
 * to a missing or oversized value throws IgesFormatError.
 */
#include "cad_io/iges_file.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <utility>


namespace cad_io {

namespace {

constexpr int kColumns = 80;
// The rest of a P record holds its back pointer and sequence number, which would otherwise run
// into the list as stray digits.
constexpr int kParamColumns = 64;

bool is_padding_char(char c) {
  return c == ' ' || c == '\0' || c == '\x1a' || c == '\t' || c == '\r' || c == '\n';
}

// Nearest whole number, halves to even (the default rounding mode).
int round_even(double v) { return int(std::nearbyint(v)); }

}  // namespace

// Blanks are dropped wherever they stand and a Fortran D exponent becomes E, so " 1.5D3" gives
// 1500. The leading plus is skipped because std::from_chars does not accept one. Text after the
// number clears *ok but still returns the number read so far.
double iges_number(std::string_view text, bool* ok) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c == ' ') continue;
    s += (c == 'D' || c == 'd') ? 'E' : c;
  }
  size_t start = 0;
  if (!s.empty() && s[0] == '+') start = 1;
  double v = 0.0;
  const char* first = s.data() + start;
  const char* last = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || !std::isfinite(v)) {
    // An empty or blank field counts as a valid 0; text that is no number, overflows or reads as
    // infinity does not.
    if (ok) *ok = s.empty();
    return 0.0;
  }
  if (ok) *ok = ptr == last;
  return v;
}

// Lenient reading for fixed columns: no error is reported, and a blank, unreadable or oversized
// field becomes 0.
int iges_field(std::string_view text) {
  const double v = iges_number(text);
  if (!std::isfinite(v) || std::fabs(v) > double(INT_MAX)) return 0;
  return round_even(v);
}

double IgesParams::at(size_t i) const {
  if (!has(i)) throw IgesFormatError{"parameter " + std::to_string(i) + " missing"};
  return values[i];
}

// The negated comparison also catches NaN, which must not reach the conversion to int.
int IgesParams::whole(size_t i) const {
  const double v = at(i);
  if (!(std::fabs(v) <= double(INT_MAX))) throw IgesFormatError{"parameter " + std::to_string(i) + " out of range"};
  return round_even(v);
}

// Differs from whole() in rounding downwards: -0.5 gives -1 here and 0 there.
int IgesParams::floor_of(size_t i) const {
  const double v = std::floor(at(i));
  if (!(std::fabs(v) <= double(INT_MAX))) throw IgesFormatError{"parameter " + std::to_string(i) + " out of range"};
  return int(v);
}

IgesFile IgesFile::parse(std::string bytes) {
  IgesFile f;
  f.bytes_ = std::move(bytes);
  f.split_records();
  f.find_sections();
  if (f.refusal_ == 0) {
    f.read_global();
    f.read_directory();
  }
  return f;
}

void IgesFile::split_records() {
  // Records are kept as offset and length pairs into bytes_, both 32-bit, hence the size limit
  // below.
  const std::string& b = bytes_;
  const size_t n = b.size();
  if (n >= size_t(UINT32_MAX)) return;  // far beyond any IGES file; reads as having no records
  const size_t first_end = b.find_first_of("\r\n");
  // No line end within the first record: fixed records of 80 bytes, whatever
  // stray line end closes the file.
  if (first_end == std::string::npos || first_end > 82) {
    record_length_ = 80;
    for (size_t p = 0; p < n; p += kColumns)
      records_.emplace_back(uint32_t(p), uint32_t(std::min<size_t>(kColumns, n - p)));
    return;
  }
  record_length_ = (b[first_end] == '\r' && first_end + 1 < n && b[first_end + 1] == '\n') ? 82 : 81;
  size_t p = 0;
  while (p < n) {
    size_t e = b.find_first_of("\r\n", p);
    if (e == std::string::npos) e = n;
    // Columns past 80 are dropped, and an empty line still makes a record of length 0, so record
    // numbers keep matching the lines of the file.
    records_.emplace_back(uint32_t(p), uint32_t(std::min<size_t>(kColumns, e - p)));
    // CR LF is one line end; taken as two, it would add an empty record after each line and shift
    // every section.
    if (e < n && b[e] == '\r' && e + 1 < n && b[e + 1] == '\n') ++e;
    p = e + 1;
  }
}

std::string IgesFile::record(int r) const {
  if (r < 1 || r > int(records_.size())) return {};
  const auto [off, len] = records_[size_t(r - 1)];
  // The record's columns, blanks past its end.
  std::string s(kColumns, ' ');
  bytes_.copy(s.data(), std::min<size_t>(len, kColumns), off);
  return s;
}

// Columns count from 1, and any position outside the file or past a short record reads as blank.
char IgesFile::column(int r, int c) const {
  if (r < 1 || r > int(records_.size()) || c < 1 || c > kColumns) return ' ';
  const auto [off, len] = records_[size_t(r - 1)];
  return uint32_t(c) <= len ? bytes_[off + uint32_t(c) - 1] : ' ';
}

void IgesFile::find_sections() {
  int t = int(records_.size());
  // Walks back over trailing records of nothing but padding, so that fill after the terminate
  // record does not hide it.
  for (; t >= 1; --t) {
    const auto [off, len] = records_[size_t(t - 1)];
    bool padding = true;
    for (uint32_t i = 0; i < len && padding; ++i) padding = is_padding_char(bytes_[off + i]);
    if (!padding) break;
  }
  if (t < 1 || column(t, 73) != 'T') {
    refusal_ = 2012;
    return;
  }
  std::string line = record(t);
  if (line[0] != 'S') {
    refusal_ = 2013;
    return;
  }
  // Each count stands between its letter and the next one; a missing or
  // negative count refuses the file with its own text (2013..2016).
  int* const counts[] = {&s_, &g_, &d_, &p_};
  const char next_letter[] = {'G', 'D', 'P', 'T'};
  size_t from = 1;
  for (int i = 0; i < 4; ++i) {
    const size_t at = line.find(next_letter[i], from);
    int& count = *counts[i];
    // With "S      3G      4D", the first pass reads the text between S and G as 3, and the next
    // starts just after G and reads 4.
    count = at == std::string::npos ? -1 : iges_field(std::string_view(line).substr(from, at - from));
    if (count < 0) {
      refusal_ = 2013 + i;
      return;
    }
    from = at + 1;
  }
  // The counts must fit in the records before the terminate record.
  const int64_t sum = int64_t(s_) + g_ + d_ + p_;
  if (sum > int64_t(t) - 1) {
    refusal_ = 2012;
    s_ = g_ = d_ = p_ = 0;
  }
}

void IgesFile::read_global() {
  std::string text;
  // Columns 73 to 80 are left out, so the joined text runs on across records without section
  // letters and sequence numbers.
  for (int r = s_ + 1; r <= s_ + g_; ++r) text += record(r).substr(0, 72);
  size_t pos = 0;
  auto skip_blanks = [&] {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  };
  // Field 1 is the parameter delimiter, field 2 the record delimiter, each
  // as 1Hc or left empty for the default.
  skip_blanks();
  if (pos + 2 < text.size() && text[pos] == '1' && (text[pos + 1] == 'H' || text[pos + 1] == 'h')) {
    pd_ = text[pos + 2];
    pos += 3;
  }
  skip_blanks();
  // The new delimiter follows its own field; some writers put "," there.
  if (pos < text.size() && (text[pos] == pd_ || text[pos] == ',')) ++pos;
  skip_blanks();
  if (pos + 2 < text.size() && text[pos] == '1' && (text[pos + 1] == 'H' || text[pos + 1] == 'h')) rd_ = text[pos + 2];
  // Equal delimiters could not tell the end of a field from the end of a list, and a blank one
  // would be skipped as filler, so both fall back together.
  if (pd_ == rd_ || pd_ == ' ' || rd_ == ' ') {
    pd_ = ',';
    rd_ = ';';
  }
}

void IgesFile::read_directory() {
  const int base = d_offset();
  entries_.reserve(size_t(d_ / 2));
  // An entry takes two records and is known by the odd number of its first; an unpaired last
  // record is ignored.
  for (int r = 1; r + 1 <= d_; r += 2) {
    const std::string a = record(base + r);
    const std::string b = record(base + r + 1);
    // Field k covers eight columns from 8(k-1)+1, so field 5 is columns 33 to 40.
    auto field = [](const std::string& line, int k) { return iges_field(std::string_view(line).substr(size_t(8 * (k - 1)), 8)); };
    IgesDirectoryEntry e;
    e.sequence = r;
    e.type = field(a, 1);
    e.param_pointer = field(a, 2);
    e.structure = field(a, 3);
    e.level = field(a, 5);
    e.matrix = field(a, 7);
    e.status = field(a, 9);
    e.param_lines = field(b, 4);
    e.form = field(b, 5);
    e.subscript = b.substr(64, 8);
    e.d_letter = a[72] == 'D';
    entries_.push_back(std::move(e));
    // Reading stops at the first entry without its D in column 73, since the pairing of the
    // records after it can no longer be relied on.
    if (!entries_.back().d_letter) {
      directory_fault_ = r;
      refusal_ = 2017;
      return;
    }
  }
}

// Sequence 5 maps to index 2; even numbers name the second record of an entry and give null.
const IgesDirectoryEntry* IgesFile::entry(int sequence) const {
  if (sequence < 1 || sequence % 2 == 0) return nullptr;
  const size_t i = size_t(sequence - 1) / 2;
  return i < entries_.size() ? &entries_[i] : nullptr;
}

bool IgesFile::parameters(int sequence, IgesParams& params) const {
  const IgesDirectoryEntry* e = entry(sequence);
  params = IgesParams();
  if (!e) {
    params.error = "no directory entry " + std::to_string(sequence);
    return false;
  }
  return parameters_at(e->param_pointer, params);
}

namespace {

// One parameter list from `get` (the next character, or -1 at the end of the
// records it may read), up to the record delimiter.
// The characters of records first to last (from 1), `columns` of each, a
// short record read as blanks; then -1.
class RecordCursor {
 public:
  // Starting one record early with the column at its end makes the first call load record `first`.
  // The cursor does not check `last` against the record count, and it keeps references, so both
  // containers must outlive it.
  RecordCursor(const std::string& bytes, const std::vector<std::pair<uint32_t, uint32_t>>& records, int first,
               int last, int columns)
      : bytes_(bytes), records_(records), rec_(first - 1), last_(last), columns_(columns), col_(columns) {}
  int operator()() {
    for (;;) {
      if (col_ < columns_) {
        // Going through unsigned char keeps a byte such as 0xFF from being mistaken for the end
        // mark -1.
        const int c = uint32_t(col_) < len_ ? static_cast<unsigned char>(line_[col_]) : ' ';
        ++col_;
        return c;
      }
      if (++rec_ > last_) return -1;
      const auto [off, l] = records_[size_t(rec_ - 1)];
      line_ = bytes_.data() + off;
      len_ = std::min<uint32_t>(l, uint32_t(columns_));
      col_ = 0;
    }
  }

 private:
  const std::string& bytes_;
  const std::vector<std::pair<uint32_t, uint32_t>>& records_;
  int rec_, last_, columns_, col_;
  const char* line_ = nullptr;
  uint32_t len_ = 0;
};

// The first field becomes the type and the rest fill values and strings from index 0:
// "110,1.,2D0;" gives type 110 and values 1 and 2. On failure params keeps the fields read before
// the fault.
template <class Get>
bool read_parameter_list(Get&& get, char pd, char rd, IgesParams& params) {
  std::string field;
  bool first = true;
  for (;;) {
    field.clear();
    std::string hollerith;
    bool is_string = false;
    int c = get();
    while (c == ' ') c = get();
    // Digits followed by "H" open a Hollerith string of that many characters.
    while (c >= '0' && c <= '9') {
      field += char(c);
      c = get();
    }
    // Nine digits at most keep std::stol within a 32-bit long. The characters are taken by count,
    // so "3Ha,b" yields "a,b" without ending the field at the comma.
    if ((c == 'H' || c == 'h') && !field.empty() && field.size() <= 9) {
      const long n = std::stol(field);
      for (long i = 0; i < n; ++i) {
        const int h = get();
        if (h < 0) {
          params.error = "string cut off by the end of the parameter section";
          return false;
        }
        hollerith += char(h);
      }
      is_string = true;
      field.clear();
      c = get();
    }
    while (c >= 0 && c != static_cast<unsigned char>(pd) && c != static_cast<unsigned char>(rd)) {
      if (c != ' ' && !is_string) field += char(c);
      c = get();
    }
    if (c < 0) {
      params.error = "parameter list without its terminator";
      return false;
    }
    bool ok = true;
    const double v = is_string ? 0.0 : iges_number(field, &ok);
    if (!ok) {
      params.error = "not a number: " + field.substr(0, 20);
      return false;
    }
    if (first) {
      // The bound keeps the conversion to int defined; a larger number gives type 0.
      params.type = int(std::fabs(v) <= 1e9 ? v : 0);
      first = false;
    } else {
      // Both vectors grow together, so one index serves both: a string has the value 0 and a
      // number has an empty string.
      params.values.push_back(v);
      params.strings.push_back(std::move(hollerith));
    }
    if (c == static_cast<unsigned char>(rd)) return true;
  }
}

}  // namespace

bool IgesFile::parameters_at(int p_line, IgesParams& params) const {
  params = IgesParams();
  if (p_line < 1 || p_line > p_) {
    params.error = "parameter pointer " + std::to_string(p_line) + " outside the parameter section";
    return false;
  }
  // Columns 1-64 of the P records, ending with the section.
  return read_parameter_list(RecordCursor(bytes_, records_, p_offset() + p_line, p_offset() + p_, kParamColumns),
                             pd_, rd_, params);
}

// Reads a list that stands alone, without sections or directory, so the delimiters are fixed. The
// temporary file can go at the end because params holds copies. Empty input returns false with no
// message.
bool IgesFile::hand_over_parameters(std::string bytes, IgesParams& params) {
  IgesFile f;
  f.bytes_ = std::move(bytes);
  f.split_records();
  params = IgesParams();
  if (f.records_.empty()) return false;
  // All 80 columns of every record, from the first.
  return read_parameter_list(RecordCursor(f.bytes_, f.records_, 1, int(f.records_.size()), kColumns), ',', ';',
                             params);
}

}  // namespace cad_io
