/*
 * Puts cell comments into a saved .xlsx by editing the parts of its zip container in memory and
 * writing the container anew. add_notes loads the file into a Package, follows the relationships
 * from the package root to the workbook part, and add_sheet_notes then extends the comments and
 * drawing parts of a sheet with the links that lead to them. Package hands out a part's text,
 * takes back changed text, and shows earlier changes to later reads, so one sheet's edits build on
 * those before. The file on disk stays as it was until save, which runs last; a failure raises an
 * error through refuse.
 */
#include "platform/spreadsheet/xlsx_notes.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "runtime/errors.h"

namespace platform::xlsx {
namespace {

// Callers use this as a guard and go on without an else branch: get, for instance, dereferences
// its iterator right after the check. It therefore must not return.
[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  rt::raise(rt::kApplicationError, "cannot put the comments into \"" + path + "\": " + why);
}

// ---- the zip container -------------------------------------------------------

uint32_t get16(const std::string& s, size_t at) {
  // The zip format stores numbers with the low byte first: the bytes 34 12 read as 0x1234. The
  // step through uint8_t stops a byte above 0x7F from being sign-extended where char is signed.
  // Nothing is checked here, so at + 1 must lie inside s.
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8;
}
uint32_t get32(const std::string& s, size_t at) { return get16(s, at) | get16(s, at + 2) << 16; }
void put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
// Low half first, the mirror of get32: 0x04034b50 goes out as the bytes 50 4B 03 04.
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// One part of the container, with the fields its directory record holds. An untouched part is just
// a position in the old bytes (data, packed_size); a replaced one carries its own text and packed
// form, and data then means nothing.
struct Entry {
  std::string name;
  uint32_t made_by = 20, needed = 20, flags = 0, method = 0, time = 0, date = 0, crc = 0;
  uint32_t packed_size = 0, size = 0, internal_attr = 0, external_attr = 0;
  size_t data = 0;          // offset of the packed bytes in the old file
  std::string new_text;     // replaced or added part
  std::string new_packed;   // the same, deflated
  bool replaced = false;
};

// The whole file is held in bytes_, which does not change after construction, so the offsets in
// the entries stay valid until save copies from them. Entries keep the order of the old directory,
// and new parts go to the end.
class Package {
 public:
  Package(std::string path) : path_(std::move(path)) {
    std::ifstream in(path_, std::ios::binary);
    if (!in) refuse(path_, "it cannot be read");
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    read_directory();
  }

  bool has(const std::string& name) const { return index_.count(name) != 0; }

  // Gives the unpacked text of a part, by value: a change to it reaches the package through put. A
  // part that is absent, damaged or packed by a method other than 0 (stored) or 8 (deflate) raises
  // an error.
  std::string get(const std::string& name) const {
    auto it = index_.find(name);
    if (it == index_.end()) refuse(path_, "it has no part " + name);
    const Entry& e = entries_[it->second];
    if (e.replaced) return e.new_text;  // a part changed for an earlier sheet
    if (e.method == 0) return bytes_.substr(e.data, e.packed_size);
    if (e.method != 8) refuse(path_, "part " + name + " is packed in an unknown way");
    std::string out(e.size, '\0');
    z_stream z{};
    // Negative window bits ask for a bare deflate stream; zip parts have no zlib header or
    // checksum around them.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) refuse(path_, "no inflater");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes_.data() + e.data));
    z.avail_in = e.packed_size;
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // The output buffer has exactly the size the directory states, so one call must reach the end
    // of the stream. A stream that is longer, shorter or broken fails the check below. inflateEnd
    // comes before that check because refuse throws.
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END || z.total_out != e.size) refuse(path_, "part " + name + " is damaged");
    return out;
  }

  // Replaces a part or adds a new one. Size and checksum describe the unpacked text, packed_size
  // the deflated form; both forms are kept, the text for a later get and the packed bytes for
  // save.
  void put(const std::string& name, const std::string& text) {
    auto it = index_.find(name);
    if (it == index_.end()) {
      // The number of entries before the push is the position the new entry gets.
      index_[name] = entries_.size();
      entries_.push_back({});
      entries_.back().name = name;
      it = index_.find(name);
    }
    Entry& e = entries_[it->second];
    e.replaced = true;
    e.method = 8;
    e.flags &= ~uint32_t(8);  // sizes stand in the local header
    e.size = uint32_t(text.size());
    e.crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
    e.new_packed = deflate_raw(text);
    e.new_text = text;
    e.packed_size = uint32_t(e.new_packed.size());
  }

  // Writes the package beside the file and puts it in the file's place.
  void save() const {
    // Two buffers grow side by side: out takes a header and the packed bytes of each part,
    // directory takes the matching record. The directory follows the parts in the file, and its
    // record needs the offset noted before the part's header is written.
    std::string out;
    std::string directory;
    for (const Entry& e : entries_) {
      const uint32_t offset = uint32_t(out.size());
      // Flag bit 3 says that checksum and sizes follow the packed data in a separate record. That
      // record is not copied here and the values stand in the header, so the bit is cleared for
      // untouched parts too.
      const uint32_t flags = e.flags & ~uint32_t(8);
      put32(out, 0x04034b50);
      put16(out, e.needed);
      put16(out, flags);
      put16(out, e.method);
      put16(out, e.time);
      put16(out, e.date);
      put32(out, e.crc);
      put32(out, e.packed_size);
      put32(out, e.size);
      put16(out, uint32_t(e.name.size()));
      put16(out, 0);
      out += e.name;
      // Untouched parts are copied in packed form, without unpacking and packing them again.
      if (e.replaced)
        out += e.new_packed;
      else
        out.append(bytes_, e.data, e.packed_size);
      put32(directory, 0x02014b50);
      put16(directory, e.made_by);
      put16(directory, e.needed);
      put16(directory, flags);
      put16(directory, e.method);
      put16(directory, e.time);
      put16(directory, e.date);
      put32(directory, e.crc);
      put32(directory, e.packed_size);
      put32(directory, e.size);
      put16(directory, uint32_t(e.name.size()));
      put16(directory, 0);
      put16(directory, 0);
      put16(directory, 0);
      put16(directory, e.internal_attr);
      put32(directory, e.external_attr);
      put32(directory, offset);
      directory += e.name;
    }
    // The container's plain fields hold 32-bit offsets and a 16-bit count, and their highest
    // values mark the Zip64 form, which is not written. The offsets narrowed above count only once
    // this test has passed; nothing is on disk yet.
    if (out.size() + directory.size() >= 0xFFFFFFFFu || entries_.size() >= 0xFFFF)
      refuse(path_, "the workbook grows too large for its container");
    const uint32_t directory_at = uint32_t(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, uint32_t(entries_.size()));
    put16(out, uint32_t(entries_.size()));
    put32(out, uint32_t(directory.size()));
    put32(out, directory_at);
    put16(out, 0);

    // The new file lies in the same folder, so the rename stays within one file system and the old
    // workbook is intact until then.
    const std::string part = path_ + ".part";
    {
      std::ofstream f(part, std::ios::binary | std::ios::trunc);
      f.write(out.data(), std::streamsize(out.size()));
      // Buffered bytes may fail to reach the disk as late as the close, so the stream is tested
      // after it.
      f.close();
      if (!f) {
        std::error_code ec;
        std::filesystem::remove(part, ec);
        refuse(path_, "it cannot be written");
      }
    }
    std::error_code ec;
    std::filesystem::rename(part, path_, ec);
    if (ec) {
      std::filesystem::remove(part, ec);
      refuse(path_, "it cannot be replaced");
    }
  }

 private:
  // Fills entries_ and index_ from the directory at the end of the file. It checks that the packed
  // bytes of each part lie inside the file, so get and save can copy them without testing again.
  void read_directory() {
    const std::string& s = bytes_;
    if (s.size() < 22) refuse(path_, "it is not a workbook");
    size_t end = std::string::npos;
    // The end record has 22 fixed bytes and may be followed by a note of up to 65535 bytes, so the
    // search need not go further back. In a file of 100000 bytes it stops at 34443.
    const size_t lowest = s.size() > 22 + 65535 ? s.size() - 22 - 65535 : 0;
    // The test compares before it decrements, so the body runs from size - 22 down to lowest
    // itself, and the unsigned counter cannot wrap inside the body. For a file of 22 bytes it runs
    // once, with at = 0.
    for (size_t at = s.size() - 22 + 1; at-- > lowest;)
      if (get32(s, at) == 0x06054b50) {
        end = at;
        break;
      }
    if (end == std::string::npos) refuse(path_, "it is not a workbook");
    const uint32_t count = get16(s, end + 10);
    size_t at = get32(s, end + 16);
    // These values say that the real ones stand in a Zip64 record, which is not read here.
    if (count == 0xFFFF || at == 0xFFFFFFFFu) refuse(path_, "its container is too large");
    for (uint32_t i = 0; i < count; ++i) {
      if (at + 46 > s.size() || get32(s, at) != 0x02014b50) refuse(path_, "its directory is damaged");
      Entry e;
      e.made_by = get16(s, at + 4);
      e.needed = get16(s, at + 6);
      e.flags = get16(s, at + 8);
      e.method = get16(s, at + 10);
      e.time = get16(s, at + 12);
      e.date = get16(s, at + 14);
      e.crc = get32(s, at + 16);
      e.packed_size = get32(s, at + 20);
      e.size = get32(s, at + 24);
      const uint32_t name_len = get16(s, at + 28), extra_len = get16(s, at + 30), note_len = get16(s, at + 32);
      e.internal_attr = get16(s, at + 36);
      e.external_attr = get32(s, at + 38);
      const size_t local = get32(s, at + 42);
      if (at + 46 + name_len > s.size()) refuse(path_, "its directory is damaged");
      e.name = s.substr(at + 46, name_len);
      if (e.flags & 1) refuse(path_, "it is encrypted");
      if (local + 30 > s.size() || get32(s, local) != 0x04034b50) refuse(path_, "part " + e.name + " is damaged");
      // The lengths of name and extra field are taken from the local header, since its extra field
      // may differ in length from the one in the directory.
      e.data = local + 30 + get16(s, local + 26) + get16(s, local + 28);
      if (e.data + e.packed_size > s.size()) refuse(path_, "part " + e.name + " is damaged");
      index_[e.name] = entries_.size();
      entries_.push_back(std::move(e));
      at += 46 + name_len + extra_len + note_len;
    }
  }

  // Packs text as a bare deflate stream, the form get unpacks. deflateBound gives room for the
  // worst case, so a single call with Z_FINISH completes, and the buffer is then cut to what was
  // produced.
  std::string deflate_raw(const std::string& text) const {
    z_stream z{};
    // Level 1: the parts are large and plain, the gain of higher levels small.
    if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) refuse(path_, "no deflater");
    std::string out(deflateBound(&z, uLong(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) refuse(path_, "no deflater");
    return out;
  }

  std::string path_;
  std::string bytes_;
  std::vector<Entry> entries_;
  // Part name to position in entries_. Positions stay right when put makes the vector grow, where
  // pointers would not.
  std::map<std::string, size_t> index_;
};

// ---- the parts ----------------------------------------------------------------

// The value of attribute `name` in the tag that starts at `tag`, unescaped
// only for the entities a relationship target can hold.
std::optional<std::string> attribute(const std::string& xml, size_t tag, const std::string& name) {
  const size_t close = xml.find('>', tag);
  for (size_t at = xml.find(name + "=\"", tag); at != std::string::npos && at < close;
       at = xml.find(name + "=\"", at + 1)) {
    const char before = xml[at - 1];
    // The name must follow white space, or it is the tail of a longer one: a search for id would
    // otherwise stop at r:id="rId3".
    if (before != ' ' && before != '\t' && before != '\n' && before != '\r') continue;
    const size_t from = at + name.size() + 2;
    std::string v = xml.substr(from, xml.find('"', from) - from);
    for (auto [entity, ch] : {std::pair{"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}}) {
      // The search goes on behind the character just put in, so "&amp;amp;" becomes "&amp;" in
      // this pass and not "&".
      for (size_t p = v.find(entity); p != std::string::npos; p = v.find(entity, p + 1))
        v.replace(p, std::string(entity).size(), 1, ch);
    }
    return v;
  }
  return std::nullopt;
}

// Every tag named `name` (not a longer name beginning with it).
std::vector<size_t> tags(const std::string& xml, const std::string& name) {
  std::vector<size_t> out;
  const std::string open = "<" + name;
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    // The character after the name decides: "sheet" finds <sheet name=...> but not <sheets> or
    // <sheetView>. The results are the offsets of the "<", in document order.
    const char next = at + open.size() < xml.size() ? xml[at + open.size()] : '>';
    if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' || next == '\r') out.push_back(at);
  }
  return out;
}

struct Relationship {
  std::string id, type, target;
};

// A missing attribute is given as an empty text, so the callers' comparisons need no separate case
// for it.
std::vector<Relationship> relationships(const std::string& xml) {
  std::vector<Relationship> out;
  for (size_t at : tags(xml, "Relationship"))
    out.push_back({attribute(xml, at, "Id").value_or(""), attribute(xml, at, "Type").value_or(""),
                   attribute(xml, at, "Target").value_or("")});
  return out;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A relationship's target as a part name, from the folder of its source.
std::string resolve(const std::string& folder, const std::string& target) {
  // A leading slash counts from the root of the package; part names in the container are without
  // it.
  if (!target.empty() && target.front() == '/') return target.substr(1);
  std::vector<std::string> parts;
  std::string path = folder.empty() ? target : folder + "/" + target;
  std::stringstream in(path);
  for (std::string p; std::getline(in, p, '/');) {
    // From the folder xl/worksheets, "../comments1.xml" drops worksheets and gives
    // xl/comments1.xml. A ".." at the root has nothing to drop and is skipped.
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!p.empty() && p != ".") {
      parts.push_back(p);
    }
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

std::string folder_of(const std::string& part) {
  const size_t cut = part.rfind('/');
  return cut == std::string::npos ? std::string() : part.substr(0, cut);
}

// The relationships of a part stand in a _rels folder beside it: xl/worksheets/sheet1.xml has
// xl/worksheets/_rels/sheet1.xml.rels.
std::string rels_of(const std::string& part) {
  const size_t cut = part.rfind('/');
  return cut == std::string::npos ? "_rels/" + part + ".rels"
                                  : part.substr(0, cut) + "/_rels/" + part.substr(cut + 1) + ".rels";
}

// Text for element content: the markup characters escaped, control
// characters XML cannot hold left out.
void escape_into(std::string& out, const std::string& text) {
  // Other bytes pass unchanged, including those above 0x7F, so the text must already be in the
  // encoding of the part. A carriage return is written as a reference because an XML reader turns
  // a bare one into a line feed.
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#13;"; break;
      default:
        if (uint8_t(ch) >= 0x20 || ch == '\t' || ch == '\n') out += ch;
    }
  }
}

std::string cell_name(int row, int column) {
  std::string letters;
  // Letters count A to Z as 1 to 26 with no zero, hence the c - 1. Column 28 gives B (27 % 26 =
  // 1), then c = 1 gives A: "AB". Row and column count from 1.
  for (int c = column; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
  return letters + std::to_string(row);
}

const char* const kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kCommentsType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
const char* const kVmlType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing";
const char* const kNoteShapeType =
    "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
    "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>";

// A part name "<stem>N<ext>" not used yet.
std::string free_name(const Package& p, const std::string& stem, const std::string& ext) {
  // Parts added for an earlier sheet count as used, because put enters them in the package before
  // the next sheet asks for a name.
  for (int n = 1;; ++n)
    if (!p.has(stem + std::to_string(n) + ext)) return stem + std::to_string(n) + ext;
}

// Adds what as the last child of the element that closing ends, changing xml in place; path and
// part serve the error text. An element written in the short form, such as <authors/>, has no
// closing tag and must be opened up first.
void insert_before_last(std::string& xml, const std::string& closing, const std::string& what,
                        const std::string& path, const std::string& part) {
  const size_t at = xml.rfind(closing);
  if (at == std::string::npos) refuse(path, "part " + part + " has no " + closing);
  xml.insert(at, what);
}

void add_sheet_notes(Package& p, const std::string& path, const std::string& workbook, const SheetNotes& s,
                     int& shape_id) {
  if (s.notes.empty()) return;
  const std::string book = p.get(workbook);
  const auto sheets = tags(book, "sheet");
  if (s.sheet < 0 || s.sheet >= int(sheets.size())) refuse(path, "it has no sheet " + std::to_string(s.sheet + 1));
  // The sheet list gives just a relationship id; the workbook's relationships turn it into the
  // name of the worksheet part.
  const std::string id = attribute(book, sheets[size_t(s.sheet)], "r:id").value_or("");
  std::string sheet_part;
  for (const auto& r : relationships(p.get(rels_of(workbook))))
    if (r.id == id) sheet_part = resolve(folder_of(workbook), r.target);
  if (sheet_part.empty() || !p.has(sheet_part)) refuse(path, "its sheet " + std::to_string(s.sheet + 1) + " is missing");

  const std::string sheet_rels = rels_of(sheet_part);
  // A sheet without relationships starts with an empty list, written with a separate closing tag
  // because relate inserts before it.
  std::string rels = p.has(sheet_rels) ? p.get(sheet_rels)
                                        : std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
                                                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                                      "relationships\"></Relationships>");
  std::string comments_part, vml_part;
  for (const auto& r : relationships(rels)) {
    if (ends_with(r.type, "/comments")) comments_part = resolve(folder_of(sheet_part), r.target);
    if (ends_with(r.type, "/vmlDrawing")) vml_part = resolve(folder_of(sheet_part), r.target);
  }
  std::string types = p.get("[Content_Types].xml");
  bool rels_changed = false;
  // Links a part to the sheet in the local rels text, which goes back into the package at the end.
  // The target starts from the package root, so no path relative to the sheet is needed.
  auto relate = [&](const std::string& rel_id, const char* type, const std::string& part) {
    std::string target = "/" + part;
    std::string line = "<Relationship Id=\"" + rel_id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
    insert_before_last(rels, "</Relationships>", line, path, sheet_rels);
    rels_changed = true;
  };

  // The comments part: its texts, each under one author without a name.
  std::string comments;
  std::string author = "0";
  if (comments_part.empty() || !p.has(comments_part)) {
    comments_part = free_name(p, "xl/comments", ".xml");
    relate("rIdKtrNotes" + std::to_string(s.sheet), kCommentsType, "" + comments_part);
    insert_before_last(types, "</Types>",
                       "<Override PartName=\"/" + comments_part +
                           "\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml\"/>",
                       path, "[Content_Types].xml");
    comments =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<comments "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors><author></author></authors>"
        "<commentList></commentList></comments>";
  } else {
    comments = p.get(comments_part);
    // Author ids are positions in the list from 0, so the present count is the id of the author
    // appended below: with two authors, 0 and 1, the new one is 2. Existing comments keep their
    // ids.
    author = std::to_string(tags(comments, "author").size());
    const size_t empty_list = comments.find("<authors/>");
    if (empty_list != std::string::npos)
      comments.replace(empty_list, 10, "<authors><author></author></authors>");
    else
      insert_before_last(comments, "</authors>", "<author></author>", path, comments_part);
    const size_t empty_notes = comments.find("<commentList/>");
    if (empty_notes != std::string::npos) comments.replace(empty_notes, 14, "<commentList></commentList>");
  }
  std::string notes;
  // A rough size per note, to save reallocations; longer texts still fit, as the string grows.
  notes.reserve(s.notes.size() * 120);
  for (const Note& n : s.notes) {
    notes += "<comment ref=\"" + cell_name(n.row, n.column) + "\" authorId=\"" + author +
             "\"><text><r><t xml:space=\"preserve\">";
    escape_into(notes, n.text);
    notes += "</t></r></text></comment>";
  }
  insert_before_last(comments, "</commentList>", notes, path, comments_part);
  p.put(comments_part, comments);

  // The drawing that places each note beside its cell, hidden.
  std::string vml;
  if (vml_part.empty() || !p.has(vml_part)) {
    vml_part = free_name(p, "xl/drawings/vmlDrawing", ".vml");
    const std::string rel_id = "rIdKtrVml" + std::to_string(s.sheet);
    relate(rel_id, kVmlType, vml_part);
    insert_before_last(types, "</Types>",
                       "<Override PartName=\"/" + vml_part +
                           "\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>",
                       path, "[Content_Types].xml");
    vml = "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
          "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">" +
          std::string(kNoteShapeType) + "</xml>";
    // The sheet names its drawing where the schema's order puts it.
    std::string ws = p.get(sheet_part);
    // The element declares the r prefix itself and so does not depend on what the worksheet's root
    // declares.
    const std::string element =
        "<legacyDrawing xmlns:r=\"" + std::string(kRelationships) + "\" r:id=\"" + rel_id + "\"/>";
    size_t at = std::string::npos;
    // These elements must come after legacyDrawing in a worksheet, so it goes before the first of
    // them present: with tableParts at 900 and extLst at 1200 it goes in at 900. With none of them
    // it becomes the last child of the worksheet.
    for (const char* later : {"legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls", "webPublishItems",
                              "tableParts", "extLst"}) {
      const auto found = tags(ws, later);
      if (!found.empty() && found.front() < at) at = found.front();
    }
    if (at == std::string::npos) at = ws.rfind("</worksheet>");
    if (at == std::string::npos) refuse(path, "part " + sheet_part + " has no </worksheet>");
    ws.insert(at, element);
    p.put(sheet_part, ws);
  } else {
    vml = p.get(vml_part);
    // The quotes belong to the search: they match the definition id="_x0000_t202" but not a
    // shape's reference "#_x0000_t202". The new shapes refer to that definition, so it is added
    // right after the root tag when absent.
    if (vml.find("\"_x0000_t202\"") == std::string::npos) {
      const size_t root_end = vml.find('>', vml.find("<xml"));
      if (root_end == std::string::npos) refuse(path, "part " + vml_part + " is damaged");
      vml.insert(root_end + 1, kNoteShapeType);
    }
  }
  std::string shapes;
  shapes.reserve(s.notes.size() * 420);
  for (const Note& n : s.notes) {
    // The drawing counts rows and columns from 0. For a note on B3, r = 2 and c = 1, and the
    // anchor becomes "2, 15, 2, 2, 4, 15, 5, 16": the box starts in the column right of the cell,
    // at its row, and ends two columns and three rows further on.
    const int r = n.row - 1, c = n.column - 1;
    shapes += "<v:shape id=\"_x0000_s" + std::to_string(++shape_id) +
              "\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:108pt;"
              "height:59.25pt;z-index:1;visibility:hidden\" fillcolor=\"#ffffe1\" o:insetmode=\"auto\">"
              "<v:fill color2=\"#ffffe1\"/><v:shadow color=\"black\" obscured=\"t\"/><v:path o:connecttype=\"none\"/>"
              "<v:textbox style=\"mso-direction-alt:auto\"><div style=\"text-align:left\"></div></v:textbox>"
              "<x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>" +
              std::to_string(c + 1) + ", 15, " + std::to_string(r) + ", 2, " + std::to_string(c + 3) + ", 15, " +
              std::to_string(r + 3) + ", 16</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>" + std::to_string(r) +
              "</x:Row><x:Column>" + std::to_string(c) + "</x:Column></x:ClientData></v:shape>";
  }
  insert_before_last(vml, "</xml>", shapes, path, vml_part);
  p.put(vml_part, vml);
  // When the sheet already had both parts no link was added, and its relationships stay as they
  // are.
  if (rels_changed) p.put(sheet_rels, rels);
  p.put("[Content_Types].xml", types);
}

}  // namespace

// With no notes at all the file is not even opened. Otherwise the sheets are handled in one
// package and saved once, so an error in a later sheet leaves the file without the notes of the
// earlier ones too.
void add_notes(const std::string& path, const std::vector<SheetNotes>& sheets) {
  bool any = false;
  for (const auto& s : sheets) any = any || !s.notes.empty();
  if (!any) return;
  Package p(path);
  std::string workbook;
  for (const auto& r : relationships(p.get("_rels/.rels")))
    if (ends_with(r.type, "/officeDocument")) workbook = resolve("", r.target);
  if (workbook.empty() || !p.has(workbook)) refuse(path, "it has no workbook part");
  // Shape numbers above those an office gives its own notes.
  int shape_id = 100000;
  for (const auto& s : sheets) add_sheet_notes(p, path, workbook, s, shape_id);
  p.save();
}

}  // namespace platform::xlsx
