/*
 * Turns the text of the sequence and alias lists into rows and pairs, builds the sequence text
 * again, and cuts pasted text into cells, all on bytes in memory. The list readers split the
 * content into lines first; the sequence reader then walks them with one running index, from which
 * the line numbers of its refusals follow. Its layout must stay in step with the writer's: five
 * leading lines, four lines per row, and after a marked row as many four-line blocks as its second
 * cell counts.
 */
#include "measurement/list_files.h"

#include <cmath>

#include "runtime/errors.h"

namespace measurement {

namespace {

// Lines as the run time reads them: CR LF, LF or CR end a line.
std::vector<Bytes> split_lines(std::string_view content) {
  std::vector<Bytes> lines;
  size_t at = 0;
  // A line end at the very end adds no empty line: "a", LF, LF, "b", LF gives "a", an empty line
  // and "b".
  while (at < content.size()) {
    const size_t end = content.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      lines.emplace_back(content.substr(at));
      break;
    }
    lines.emplace_back(content.substr(at, end - at));
    at = end + 1;
    // Taking the LF together with its CR keeps one line per CR LF; otherwise later line numbers
    // and the four-line rows would shift.
    if (content[end] == '\r' && at < content.size() && content[at] == '\n') ++at;
  }
  return lines;
}

// A count read from a text: rounded, or -1 when it is no count at all.
long rounded_count(const Bytes& text, long limit) {
  const double v = safe_number(text).value_or(-1.0);
  if (!std::isfinite(v) || v < -0.5 || v > double(limit) + 0.5) return -1;
  return std::lround(v);
}

}  // namespace

std::optional<double> safe_number(std::string_view text) {
  try {
    const double v = rt::read_number(text);
    if (std::isfinite(v)) return v;
  } catch (const rt::Error&) {
  }
  return std::nullopt;
}

// A trimmed cell of five characters or fewer carries no number and gives 0; unreadable text or a
// magnitude above a million gives -1, which also keeps the conversion to int in range.
int combined_group_of(const Bytes& first_cell) {
  const Bytes t = rt::trim(first_cell);
  const double v = t.size() > 5 ? safe_number(std::string_view(t).substr(5)).value_or(-1.0) : 0.0;
  if (!std::isfinite(v) || std::fabs(v) > 1e6) return -1;
  return int(std::lround(v));
}

SequenceFile read_sequence_file(std::string_view content, const SequenceWords& words) {
  SequenceFile out;
  const std::vector<Bytes> lines = split_lines(content);
  auto fail = [&](int text, size_t line) {
    out.rows.clear();
    out.groups.clear();
    out.partial_cells = 0;
    out.error_text = text;
    out.error_line = int(line);
    return out;
  };
  // texts: 1258 1260
  if (lines.empty() || rt::trim(lines[0]) != words.title) return fail(1258, 1);
  if (lines.size() < 3 || rt::trim(lines[2]) != words.heading) return fail(1260, 3);
  size_t at = 5;  // lines 4 and 5 carry nothing
  while (at < lines.size()) {
    SequenceCells row;
    int cells = 0;
    while (cells < 4 && at < lines.size()) row[size_t(cells++)] = rt::trim(lines[at++]);
    if (cells < 4) {
      out.partial = row;
      out.partial_cells = cells;
      break;
    }
    const bool combined = !words.marker.empty() && row[0].find(words.marker) != Bytes::npos;
    out.rows.push_back(row);
    if (!combined) continue;
    // The index is already past the fourth cell here: the first row fills indexes 5 to 8, so it
    // stands at 9, and 9 - 3 = 6 is that row's first line counted from 1.
    const size_t row_line = at - 3;  // the line of the row's first cell
    if (out.groups.size() >= size_t(kMaxCombinedGroups)) return fail(kSequenceTooManyText, row_line);
    const long n = rounded_count(row[1], kMaxGroupMembers);
    if (n < 0) return fail(kSequenceTooManyText, row_line + 1);
    // A count of 0 still adds an empty group below, so the groups stay matched to the combined
    // rows by order.
    std::vector<SequenceCells> members(static_cast<size_t>(n));
    for (auto& m : members)
      for (auto& cell : m) {
        if (at >= lines.size()) return fail(kSequenceCutText, at + 1);
        cell = rt::trim(lines[at++]);
      }
    out.groups.push_back(std::move(members));
  }
  return out;
}

SequenceFile read_sequence_file(std::string_view content, const std::vector<SequenceWords>& languages) {
  if (languages.empty()) return read_sequence_file(content, SequenceWords{});
  const size_t end = content.find_first_of("\r\n");
  const Bytes first = rt::trim(Bytes(content.substr(0, end)));
  // An empty title is passed over, since it would match a file whose first line is blank.
  for (const SequenceWords& w : languages)
    if (!w.title.empty() && w.title == first) return read_sequence_file(content, w);
  return read_sequence_file(content, languages.front());
}

// The members are looked up by row index, plain rows included, whereas the reader's groups hold
// entries for combined rows alone; a caller must spread them out before passing them here.
std::string write_sequence_file(const std::vector<SequenceCells>& rows,
                                const std::vector<std::vector<SequenceCells>>& members, const SequenceWords& words) {
  std::string out = words.title + "\r\n\r\n" + words.heading + "\r\n\r\n\r\n";
  auto put = [&](const SequenceCells& c) {
    for (const Bytes& t : c) out += t + "\r\n";
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    put(rows[i]);
    if (words.marker.empty() || rows[i][0].find(words.marker) == Bytes::npos) continue;
    // As many member blocks as the row's count, which is what the reader
    // takes: members the group does not hold are written empty.
    const long n = rounded_count(rows[i][1], kMaxGroupMembers);
    for (long k = 0; k < n; ++k)
      put(i < members.size() && size_t(k) < members[i].size() ? members[i][size_t(k)] : SequenceCells{});
  }
  return out;
}

std::vector<std::pair<Bytes, Bytes>> read_alias_list(std::string_view content) {
  std::vector<std::pair<Bytes, Bytes>> out;
  for (const Bytes& raw : split_lines(content)) {
    const Bytes line = rt::trim(raw);
    if (line.empty()) continue;
    // Two blanks between the words make the alternative start with a blank, so such a line is
    // dropped further down.
    size_t sep = line.find(' ');
    if (sep == Bytes::npos) sep = line.find('\t');
    if (sep == Bytes::npos) continue;
    Bytes alternative = line.substr(sep + 1);
    if (alternative.find(' ') != Bytes::npos) continue;
    out.emplace_back(line.substr(0, sep), std::move(alternative));
  }
  return out;
}

std::vector<Bytes> paste_pieces(const Bytes& clipboard) {
  // Blanks only: a TAB at either end is an empty cell.
  const auto skip_blanks = [](const Bytes& t, size_t at) {
    while (at < t.size() && t[at] == ' ') ++at;
    return at;
  };
  size_t end = clipboard.size();
  while (end > 0 && clipboard[end - 1] == ' ') --end;
  size_t at = skip_blanks(clipboard.substr(0, end), 0);
  const Bytes s = clipboard.substr(0, end);
  std::vector<Bytes> pieces;
  // The test comes last so that an empty text still gives its one empty cell, while a line break
  // at the very end adds none.
  do {
    const size_t brk = s.find_first_of("\t\r\n", at);
    if (brk == Bytes::npos) {
      pieces.push_back(s.substr(at));
      break;
    }
    pieces.push_back(s.substr(at, brk - at));
    at = brk + (s.compare(brk, 2, "\r\n") == 0 ? 2 : 1);
    at = skip_blanks(s, at);
  } while (at < s.size());
  return pieces;
}

}  // namespace measurement
