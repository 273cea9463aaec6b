#pragma once
// The IGES tokenizer: an IGES file's bytes in, its sections, directory
// entries and parameter lists out. It knows nothing of the geometry store.
//
// Records are 80 columns. On disk a record ends with CR LF, LF, CR or
// nothing; the file is split at whatever line ends it has (none: every 80
// bytes), so the same content gives the same records whichever way it was
// stored. The terminate record is found by scanning back from the end over
// padding (blank, NUL or end-of-file bytes). Its counts place the sections;
// they are checked against the records the file really holds before anything
// is sized from them.
//
// A parameter list is read from columns 1 to 64 of consecutive P records,
// from the entity's pointer up to the record delimiter, never beyond the P
// section. Delimiters are "," and ";" unless the global section declares
// others; Hollerith strings (nHxxx) may hold delimiters and run across
// records; numbers take "E" or "D" exponents; an empty field reads 0.
//
//   IgesFile f = IgesFile::parse(bytes);
//   if (f.refusal()) report(text(f.refusal()));
//   IgesParams p;
//   if (!f.parameters(7, p)) report(p.error);   // entity at directory line 7

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cad_io {

// The fields of one directory entry (two records).
struct IgesDirectoryEntry {
  int sequence = 0;        // the number of its first record within D: 1, 3, 5 ...
  int type = 0;            // first record, columns 1-8
  int param_pointer = 0;   // 9-16
  int structure = 0;       // 17-24
  int level = 0;           // 33-40
  int matrix = 0;          // 49-56
  int status = 0;          // 65-72, as the number it spells
  int param_lines = 0;     // second record, 25-32
  int form = 0;            // second record, 33-40
  std::string subscript;   // second record, 65-72, as it stands
  bool d_letter = true;    // column 73 of the first record is "D"
};

// One entity's parameters after its type: values from index 1. A Hollerith
// string reads 0 as a value and keeps its text in `strings`.
struct IgesParams {
  int type = 0;
  std::vector<double> values{0.0};
  std::vector<std::string> strings{std::string()};
  std::string error;  // why the list could not be read

  size_t count() const { return values.size() - 1; }
  bool has(size_t i) const { return i >= 1 && i < values.size(); }
  // Value i; a missing one raises IgesFormatError.
  double at(size_t i) const;
  // Value i as a whole number (nearest, halves to even); a missing one or
  // one outside 32 bits raises IgesFormatError.
  int whole(size_t i) const;
  // The whole part (floor), as counts and orders are taken.
  int floor_of(size_t i) const;
};

// A parameter list shorter than its counts, or a count beyond what the file
// can hold.
struct IgesFormatError {
  std::string what;
};

class IgesFile {
 public:
  // Never throws; a file that cannot be read says why in refusal().
  static IgesFile parse(std::string bytes);

  // 0, or the number of the text that refuses the file: 2012 no terminate
  // record, 2013 no "S" count, 2014 no "D" count, 2015 no "P" count, 2016 no
  // "T" after the counts; 2017 a directory record without "D" (entries
  // before it stay readable, see directory_fault()).
  int refusal() const { return refusal_; }
  // 0 when every directory entry was read, else the sequence number of the
  // entry whose record lacks the "D".
  int directory_fault() const { return directory_fault_; }

  // The record length the file was stored with: 82 (CR LF), 81 (LF or CR)
  // or 80 (no line ends).
  int record_length() const { return record_length_; }
  int record_count() const { return int(records_.size()); }
  // Columns 1-80 of record r (from 1), blank-padded; empty past the end.
  std::string record(int r) const;
  char column(int r, int c) const;

  int directory_count() const { return d_; }
  int d_offset() const { return s_ + g_; }
  int p_offset() const { return s_ + g_ + d_; }
  char parameter_delimiter() const { return pd_; }

  // The directory entries read, in file order.
  const std::vector<IgesDirectoryEntry>& entries() const { return entries_; }
  // The entry with this sequence number, or null when there is none.
  const IgesDirectoryEntry* entry(int sequence) const;

  // Reads the parameters of the entry with this sequence number. False, with
  // params.error set, when the entry does not exist or its list is cut off.
  bool parameters(int sequence, IgesParams& params) const;
  // The same from a P line number (1-based within the P section).
  bool parameters_at(int p_line, IgesParams& params) const;
  // The parameter list of bare parameter data: 80-column records without
  // section letters, sequence numbers or directory, read from the first
  // record over all 80 columns, with the standard delimiters.
  static bool hand_over_parameters(std::string bytes, IgesParams& params);

 private:
  void split_records();
  void find_sections();
  void read_global();
  void read_directory();

  std::string bytes_;
  // Offset and length of each record's text within bytes_.
  std::vector<std::pair<uint32_t, uint32_t>> records_;
  int record_length_ = 80;
  int refusal_ = 0;
  int directory_fault_ = 0;
  int s_ = 0, g_ = 0, d_ = 0, p_ = 0;
  char pd_ = ',', rd_ = ';';
  std::vector<IgesDirectoryEntry> entries_;
};

// The number of an 8-column field of an IGES record: blanks skipped, "D" or
// "E" exponents, rounded to the nearest whole number; 0 for none or for a
// value beyond 32 bits.
int iges_field(std::string_view text);
// A number of a parameter field: the leading number, "D" read as "E".
double iges_number(std::string_view text, bool* ok = nullptr);

}  // namespace cad_io
