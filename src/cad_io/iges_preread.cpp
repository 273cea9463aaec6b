/*
 * Parses the bytes, then walks the directory once, turning each entry into a work entry and
 * marking by sequence number the entities that belong to others. The selection list is built after
 * the walk, because an entry can mark one that came before it. A refused file keeps its work list
 * but gets no listed rows.
 */
#include "cad_io/iges_preread.h"

#include <algorithm>
#include <cstdint>

namespace cad_io {

namespace {

bool never_listed(int type) { return type == 124 || type == 314 || type == 406; }

// Field of a work-list line: a sign character, the digits, one blank.
std::string work_field(int v) {
  std::string s = v < 0 ? "-" : " ";
  // Widened to 64 bits so that the lowest int can be negated.
  s += std::to_string(v < 0 ? -int64_t(v) : int64_t(v));
  return s + " ";
}

}  // namespace

IgesPreRead iges_preread(std::string bytes, int app_mode) {
  IgesPreRead pre;
  pre.file = IgesFile::parse(std::move(bytes));
  const IgesFile& f = pre.file;
  pre.refusal = f.refusal();
  // Marks for every sequence number the directory can hold.
  pre.marks.assign(size_t(std::max(f.directory_count(), 0)) + 2, 0);
  // Pointers come from the file as doubles, so the range test comes before any indexing; written
  // negated, it also drops a NaN. Value 0 stores the entity's own number, so pointer 7 sets
  // marks[7] to 7.
  auto mark = [&](double pointer, int value) {
    if (!(pointer >= 1 && pointer <= f.directory_count())) return;
    const int ptr = int(pointer + 0.5);
    pre.marks[size_t(ptr)] = value == 0 ? ptr : value;
  };
  for (const IgesDirectoryEntry& e : f.entries()) {
    IgesWorkEntry w;
    w.type = e.type;
    w.first_record = e.param_pointer + f.p_offset();
    w.last_record = e.param_pointer + e.param_lines - 1 + f.p_offset();
    w.sequence = e.sequence;
    w.matrix = e.matrix;
    w.level = e.level;
    w.subscript = e.subscript;
    pre.work.push_back(w);
    const bool own = direct_mode_without_surfaces(app_mode);
    IgesParams p;
    switch (e.type) {
      case 102:
        if (f.parameters(e.sequence, p) && p.has(1)) {
          // The member count in the file is capped by the parameters read; a count of 3 marks
          // values 2, 3 and 4.
          const double n = std::min<double>(p.values[1], double(p.count()) - 1);
          for (size_t i = 2; double(i) <= n + 1; ++i) mark(p.values[i], -1);
        }
        break;
      case 118:
        if (own) mark(e.sequence, 0);
        if (f.parameters(e.sequence, p)) {
          if (p.has(1)) mark(p.values[1], -1);
          if (p.has(2)) mark(p.values[2], -1);
        }
        break;
      case 142:
        if (f.parameters(e.sequence, p))
          for (size_t i = 2; i <= 4; ++i)
            if (p.has(i)) mark(p.values[i], 0);
        break;
      case 114:
      case 128:
        if (own) mark(e.sequence, 0);
        break;
      case 144:
        if (own) mark(e.sequence, 0);
        if (f.parameters(e.sequence, p)) {
          if (p.has(1)) mark(p.values[1], 0);
          if (p.has(4)) mark(p.values[4], 0);
          // With a count of 2 the loop visits values 5 and 6, and has(i) stops it early when the
          // file holds fewer.
          const double n2 = p.has(3) ? std::min<double>(p.values[3], double(p.count())) : 0;
          for (size_t i = 5; double(i) <= 4 + n2 && p.has(i); ++i) mark(p.values[i], 0);
        }
        break;
      default:
        break;
    }
  }
  if (pre.refusal == 0)
    for (size_t i = 0; i < pre.work.size(); ++i)
      if (!never_listed(pre.work[i].type) && pre.marks[size_t(pre.work[i].sequence)] == 0)
        pre.listed.push_back(int(i));
  return pre;
}

std::string iges_work_list_text(const IgesPreRead& pre) {
  std::string out;
  for (const IgesWorkEntry& w : pre.work) {
    out += work_field(w.type) + work_field(w.first_record) + work_field(w.last_record) + work_field(w.sequence) +
           work_field(w.matrix) + work_field(w.level) + w.subscript + "\r\n";
  }
  return out;
}

}  // namespace cad_io
