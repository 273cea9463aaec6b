#include "video/sequence_list.h"

#include <cmath>
#include <sstream>

namespace video {

namespace {
// More rows than any list holds: a count beyond it is a damaged file.
constexpr int kMaxRows = 100000;
}  // namespace

// texts: 1258 1260
SequenceListRead read_sequence_list(const std::string& content, const std::vector<SequenceListWords>& languages) {
  SequenceListRead out;
  std::vector<Bytes> lines;
  {
    std::istringstream in(content);
    std::string l;
    // The line end's CR and the blanks go, also a CR the blanks hid, so that
    // a value reads the same once written back.
    while (std::getline(in, l)) {
      Bytes t = l;
      for (size_t before = t.size() + 1; t.size() != before;) {
        before = t.size();
        t = rt::trim(t.substr(0, t.find_last_not_of('\r') + 1));
      }
      lines.push_back(std::move(t));
    }
  }
  const auto fail = [&](int line, int record) {
    out.rows.clear();
    out.error_line = line;
    out.error_text = record;
    return out;
  };
  const SequenceListWords* words = nullptr;
  for (const auto& w : languages)
    if (!lines.empty() && !w.title.empty() && lines[0] == w.title) words = &w;
  if (!words) return fail(1, 1258);
  if (lines.size() < 3 || lines[2] != words->heading) return fail(3, 1260);
  size_t at = 5;
  const auto item = [&](SequenceItem& it) {
    if (at + 4 > lines.size()) return false;
    it = {lines[at], lines[at + 1], lines[at + 2], lines[at + 3]};
    at += 4;
    return true;
  };
  while (at < lines.size()) {
    // Blank lines after the last row end the list.
    bool rest_blank = true;
    for (size_t k = at; k < lines.size(); ++k) rest_blank = rest_blank && lines[k].empty();
    if (rest_blank) break;
    SequenceRow row;
    const size_t row_line = at + 1;
    if (!item(row.item)) return fail(static_cast<int>(row_line), 1258);
    if (!words->marker.empty() && row.item.start.find(words->marker) != Bytes::npos) {
      const double count = rt::read_number(row.item.end);
      if (count < 0 || count > kMaxRows || count != std::floor(count)) return fail(static_cast<int>(row_line + 1), 1258);
      for (int k = 0; k < static_cast<int>(count); ++k) {
        SequenceItem s;
        if (!item(s)) return fail(static_cast<int>(at + 1), 1258);
        row.list.push_back(std::move(s));
      }
    }
    out.rows.push_back(std::move(row));
    if (out.rows.size() > kMaxRows) return fail(static_cast<int>(at), 1258);
  }
  return out;
}

std::string write_sequence_list(const std::vector<SequenceRow>& rows, const SequenceListWords& words) {
  std::string out = words.title + "\r\n\r\n" + words.heading + "\r\n\r\n\r\n";
  const auto item = [&](const SequenceItem& s) {
    for (const Bytes* t : {&s.start, &s.end, &s.film, &s.name}) out += *t + "\r\n";
  };
  for (const auto& r : rows) {
    item(r.item);
    for (const auto& s : r.list) item(s);
  }
  return out;
}

}  // namespace video
