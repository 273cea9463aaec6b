#pragma once
// VDA-FS statements out of card images. A statement is
//   name = KEYWORD / p1, p2, ...
// on one card, continued on the next cards while a card ends with "," (or
// with the "/" of its head, when no parameter follows it there); a ";"
// after the last parameter ends the statement.
// Columns 73 to 80 hold the sequence field and are dropped; cards of 72 or
// fewer columns, blank cards and any line end are accepted, and so are cards
// written back to back without line ends (a line of whole 80- or 72-column
// records is cut into them; lines are then counted as records). The cards that
// follow a HEADER statement are its free text and are skipped, up to the
// count it gives or the first statement card, whichever comes first. Letters
// are upper-cased. Knows nothing of what the statements describe.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "cad_io/lines.h"
#include "runtime/memory.h"

namespace cad_io {

// A message by text number, with the statement and line it concerns.
struct VdaMessage {
  int text = 0;
  std::string statement;  // the statement's name
  int64_t line = 0;
};

// A HEADER whose count runs past a statement card (which is read as one) or
// past the end of the file.
inline constexpr int kVdaHeaderShort = 8300;
inline constexpr int kVdaHeaderPastEnd = 8301;

// One statement: views into the text of the statement list holding it.
struct VdaStatement {
  std::string_view name;     // text before "=", trimmed
  std::string_view keyword;  // text between "=" and "/", trimmed
  std::string_view params;   // text after "/", continuation cards appended
  int64_t line = 0;          // line of the statement's first card
  bool complete = true;      // false: the file ended inside the statement
};

// The statements of a file. Their names and keywords lie end to end in one
// buffer, their parameters in another (each followed by a '\0', so that a
// scan of them needs no bound check), and each has a small fixed entry
// beside: a million statements take three blocks of memory instead of one or
// more each, and give them up at once. A pass over the keywords alone reads
// only the names' and keywords' buffer.
class VdaStatements {
 public:
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.size() == 0; }
  // The bytes of all names and keywords together.
  size_t head_bytes() const { return heads_.size(); }
  VdaStatement operator[](size_t i) const {
    const Entry& e = entries_[i];
    // Each statement's parameters are followed by a '\0' of their own.
    const size_t end = (i + 1 < entries_.size() ? entries_[i + 1].params : params_.size()) - 1;
    const std::string_view head(heads_.data() + e.head, size_t(e.name) + e.keyword);
    return {head.substr(0, e.name), head.substr(e.name), std::string_view(params_.data() + e.params, end - e.params),
            e.line, e.complete != 0};
  }
  // Room for the statements of a file of `bytes`, taken once before reading:
  // their texts never outgrow the file, and a statement takes a card of 80
  // columns or a line near that (shorter lines grow the list from there).
  // Room not used is never touched.
  void reserve_for_file(int64_t bytes);
  // A statement onto the end, as given (the tokenizer upper-cases a card
  // before it cuts it up); its parameters may still grow by
  // append_params_upper.
  void add(std::string_view name, std::string_view keyword, std::string_view params, int64_t line);
  // The last statement's parameters so far.
  std::string_view last_params() const {
    const size_t from = entries_.back().params;
    return std::string_view(params_.data() + from, params_.size() - 1 - from);
  }
  // Text onto the last statement's parameters, upper-cased.
  void append_params_upper(std::string_view more);
  void mark_incomplete() { entries_.back().complete = false; }
  // The blocks back to the system, at once (a moved-from list may keep them).
  void give_up() {
    heads_.give_up();
    params_.give_up();
    entries_.give_up();
  }
  // The same, their pages written kept for rt::reuse_kept_pages (which the
  // caller then releases).
  void give_up_for_reuse() {
    heads_.give_up_for_reuse();
    params_.give_up_for_reuse();
    entries_.give_up_for_reuse();
  }

  class iterator {
   public:
    iterator(const VdaStatements* list, size_t at) : list_(list), at_(at) {}
    VdaStatement operator*() const { return (*list_)[at_]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const iterator& o) const { return at_ != o.at_; }

   private:
    const VdaStatements* list_;
    size_t at_;
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

 private:
  // 24 bytes: a million statements touch 8 MB fewer fresh pages than with
  // a word for each field.
  struct Entry {
    uint64_t params;  // parameters from here on in params_, up to the next statement's
    int64_t line;
    // Name and keyword from here on in heads_, which never outgrows the
    // file: 40 bits hold a terabyte.
    uint64_t head : 40;
    uint64_t name : 8, keyword : 8;  // lengths: both lie on one card of 72 columns
    uint64_t complete : 1;
  };
  static_assert(sizeof(Entry) == 24);
  // Values that grow without a zero fill first, in pages of their own:
  // room reserved is touched only as values are written into it, and the
  // pages written may be kept for the tables a read fills next.
  template <class T>
  class Run {
    static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes");

   public:
    Run() = default;
    ~Run() { give_up(); }
    // A moved-from run is empty, with no room.
    Run(Run&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)),
          capacity_(std::exchange(o.capacity_, 0)) {}
    Run& operator=(Run&& o) noexcept {
      if (this != &o) {
        give_up();
        data_ = std::exchange(o.data_, nullptr);
        size_ = std::exchange(o.size_, 0);
        capacity_ = std::exchange(o.capacity_, 0);
      }
      return *this;
    }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    const T& operator[](size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }
    void reserve(size_t n);
    // n more values at the end, for the caller to write.
    T* extend(size_t n) {
      if (size_ + n > capacity_) [[unlikely]]
        reserve(std::max(size_ + n, 2 * capacity_));
      ahead_.before_writing(data_, (size_ + n) * sizeof(T), capacity_ * sizeof(T));
      T* const p = data_ + size_;
      size_ += n;
      return p;
    }
    void drop_last() { --size_; }
    void give_up() {
      rt::give_back_pages(data_, capacity_ * sizeof(T));
      data_ = nullptr;
      size_ = capacity_ = 0;
    }
    // The same, the pages written kept for rt::reuse_kept_pages.
    void give_up_for_reuse() {
      rt::keep_pages(data_, capacity_ * sizeof(T), size_ * sizeof(T));
      data_ = nullptr;
      size_ = capacity_ = 0;
    }

   private:
    T* data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
    // The file's text fills the pages one after the other.
    rt::PagesAhead ahead_;
  };
  Run<char> heads_, params_;
  Run<Entry> entries_;
};

class VdaTokenizer {
 public:
  explicit VdaTokenizer(LineReader& in) : in_(in) {}
  // The next statement onto `out`; false at the end of the file or after a
  // card longer than 80 columns that is no run of whole records (error() then
  // says which line).
  bool next(VdaStatements& out);
  // The number of non-blank cards read so far (0: the file is empty).
  int64_t cards() const { return cards_; }
  // Non-empty when reading stopped on a card that is no VDA-FS card.
  const std::string& error() const { return error_; }
  int64_t error_line() const { return error_line_; }
  // What the reading noted without stopping: headers whose count does not
  // match their free text.
  const std::vector<VdaMessage>& notes() const { return notes_; }

 private:
  // The next non-blank card, columns 1 to 72 trimmed, as read.
  bool card(std::string_view& text);
  // The next record as it stands in the file, at most 80 columns.
  bool record(std::string_view& text);
  // Past the free text of a HEADER statement on `line`.
  void skip_header(std::string_view name, std::string_view params, int64_t line);
  LineReader& in_;
  std::string_view run_;  // records of a line without line ends still to hand out
  size_t run_width_ = 80;
  int64_t record_ = 0;    // number of the record last handed out, from 1
  int64_t cards_ = 0;
  std::string pending_;   // a statement card read ahead, as read
  bool has_pending_ = false;
  int64_t pending_line_ = 0;
  std::string error_;
  int64_t error_line_ = 0;
  std::vector<VdaMessage> notes_;
  char upper_[72];  // the statement card being cut up, upper-cased
};

// The fields of a parameter text, split at "," and trimmed of blanks.
void split_fields(std::string_view params, std::vector<std::string_view>& fields);
// A number field: "." decimal separator, optional sign, E or D exponent,
// an empty field reads 0. False for anything else.
bool parse_number(std::string_view field, double& value);
// Every field of a parameter text as a number, in one pass, when each is a
// plain decimal; false when any field needs split_fields and parse_number.
bool parse_plain_numbers(std::string_view params, std::vector<double>& values);
// A card that opens a statement: "NAME = KEYWORD/...", a name without
// blanks and a keyword of letters (or "NAME = KEYWORD" alone, as BEGINSET).
// Free text may hold an "=" but is no such card.
bool is_statement_card(std::string_view card);

// The numbers of one statement at a time, in room kept from one statement
// to the next: a reading writes them without a zero fill first or a growth
// check per number.
class VdaNumbers {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const double& operator[](size_t i) const { return room_[i]; }
  const double* begin() const { return room_.data(); }
  const double* end() const { return room_.data() + size_; }
  void clear() { size_ = 0; }
  void push_back(double v) {
    room(size_ + 1)[size_] = v;
    ++size_;
  }

 private:
  friend bool parse_plain_numbers(const VdaStatement& statement, VdaNumbers& values);
  // At least n values from the first on; the room never shrinks.
  double* room(size_t n) {
    if (room_.size() < n) [[unlikely]]
      room_.resize(std::max(n, 2 * room_.size()));
    return room_.data();
  }
  std::vector<double> room_;
  size_t size_ = 0;
};
// The same for a statement's parameters, read where the statement list
// keeps them (followed by a '\0') instead of from a copy.
bool parse_plain_numbers(const VdaStatement& statement, VdaNumbers& values);

namespace trim_detail {
// Per byte: 1, dropped at the start (a blank); 2, dropped at the end (a
// blank or a '\0'). One look-up a byte instead of two or three tests.
inline constexpr auto kDropped = [] {
  std::array<uint8_t, 256> t{};
  t[uint8_t(' ')] = t[uint8_t('\t')] = 3;
  t[0] = 2;
  return t;
}();
}  // namespace trim_detail

// The name part of a field, trimmed. Inline: it runs on every field of a file.
inline std::string_view trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (trim_detail::kDropped[uint8_t(s[a])] & 1)) ++a;
  while (b > a && (trim_detail::kDropped[uint8_t(s[b - 1])] & 2)) --b;
  return std::string_view(s.data() + a, b - a);
}

}  // namespace cad_io
