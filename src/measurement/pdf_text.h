#pragma once
// The text of a PDF measuring report (one report line per text line, as
// pdftotext gives it) checked for lines of an unexpected shape and turned
// into a feature table: rows "Pnt. Sup.;name;axis;0;0;value;0;0;0;".
// Keywords come from the text tables by number; the boxes the user sees are
// calls of the hooks, so the passes run alone (tests, fuzzers).
//
// Empty lines and form feeds (pdftotext ends each page with them) are
// passed over; every read of a following line stops at the end of the text.

#include <functional>
#include <string_view>
#include <vector>

#include "runtime/text.h"

namespace measurement {

struct PdfTextHooks {
  // The text of a record of the text table.
  std::function<rt::Bytes(int)> text;
  // The check pass shows a line (an input box; the answer is not used).
  std::function<void(const rt::Bytes& line)> show;
  // The conversion asks for an element name; returns the answer.
  std::function<rt::Bytes(const rt::Bytes& prompt, const rt::Bytes& proposed)> ask;
  // A table header of unknown layout (message 709).
  std::function<void()> unknown_layout;
};

// The lines of a text: CR LF, LF or CR end a line, form feeds are dropped.
std::vector<rt::Bytes> pdf_text_lines(std::string_view text);

// The check pass over every line.
void check_pdf_text(const std::vector<rt::Bytes>& lines, const PdfTextHooks& hooks);

// The conversion pass: the feature table's lines, header (texts 698-699)
// first. A value written as a number no real holds ("1E999", "NaN") gives
// no row; the lines it came from go to `refused_lines`.
std::vector<rt::Bytes> convert_pdf_text(const std::vector<rt::Bytes>& lines, const PdfTextHooks& hooks,
                                        std::vector<int>* refused_lines = nullptr);

// Whether a text can be a report's text at all: it holds a line that is not
// blank and no NUL byte (which a PDF's text never holds).
bool could_be_report_text(std::string_view text);

// Customer menu item 1: asks for the text and the feature table, runs both
// passes, writes the table (to a temporary renamed when complete) and makes
// it the current report; the end message (714). A text that is no report or
// gives no row writes nothing and says so; rows refused are told by line.
void organiza_txt_de_pdf();

}  // namespace measurement
