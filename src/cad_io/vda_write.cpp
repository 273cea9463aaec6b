/*
 * Builds the text of a VDA-FS file in memory. Each statement method composes its text in the
 * shared buffer_, append() breaks it between items, and card() pads it, numbers it and moves it to
 * out_. Since text is only ever added at the end, calls must come in file order: header(), then
 * the geometry, then finish(). A surface or curve goes before the CONS that refers to it, and the
 * CONS before its face, because the returned names are passed on as plain text and not checked.
 */
#include "cad_io/vda_write.h"

#include "cad_io/vda_header.h"

#include <algorithm>
#include <cstdio>

namespace cad_io {

namespace {


// Text of 72 characters or more comes back whole, not cut, so keeping within the width is up to
// append().
std::string padded(const std::string& s) {
  if (s.size() >= 72) return s;
  std::string card(72, ' ');
  std::copy(s.begin(), s.end(), card.begin());
  return card;
}

std::string whole_text(int v) { return std::to_string(v); }

// The sequence field: eight digits with leading zeros.
std::string sequence_number(long v) {
  char b[16];
  // The remainder keeps the field at eight digits: 1220 gives "00001220", and 100000000 starts
  // again at zeros.
  std::snprintf(b, sizeof b, "%08ld", v % 100000000);
  return b;
}

}  // namespace

// A number with at most `decimals` decimals, trailing zeros dropped down to
// `keep` of them ("12." or "12.0"); plain printf, fast on long curves.
static std::string fixed(double value, int decimals, int keep) {
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string s(buf, size_t(n > 0 ? n : 0));
  const size_t dot = s.find('.');
  if (dot == std::string::npos) return s + ".";
  // With 13 decimals, 12 is printed as "12.0000000000000"; keep 0 trims it to "12.", keep 1 to
  // "12.0". The point itself is never removed.
  size_t end = s.size();
  while (end > dot + 1 + size_t(keep) && s[end - 1] == '0') --end;
  s.resize(end);
  // Negative zero would otherwise keep its sign after trimming.
  if (s == "-0." || s == "-0.0") s.erase(0, 1);
  return s;
}

std::string vda_number(double value) {
  // Very large and very small values keep their digits in exponent form.
  const double a = value < 0 ? -value : value;
  // Fixed notation with 13 decimals would leave 0.00001234 only nine significant digits; the
  // exponent form carries 17, enough to restore a double exactly.
  if (a >= 1e12 || (a > 0 && a < 1e-4)) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.16E", value);
    return buf;
  }
  return fixed(value, 13, 0);
}

void VdaWriter::header() {
  // These cards take 1000 to 1200. The body counter starts at 121 and is raised before use, so the
  // first body card is 1220; header_last in between brings its own number.
  for (int i = 0; i < 21; ++i) out_ += padded(kVdaHeaderCards[i]) + sequence_number(1000 + 10 * i) + "\r\n";
  out_ += cards_.header_last + "\r\n";
}

void VdaWriter::card() {
  ++counter_;
  out_ += padded(buffer_) + sequence_number(counter_ * 10L) + "\r\n";
  buffer_.clear();
}

void VdaWriter::append(const std::string& item, size_t limit) {
  // A value is never split: the card goes out first when it would not fit.
  if (!buffer_.empty() && buffer_.size() + item.size() > limit) card();
  buffer_ += item;
}

std::string VdaWriter::curve(const std::vector<VdaSegment>& segments, const std::vector<double>& params) {
  const int n = int(segments.size());
  const std::string name = "CRV" + whole_text(++curves_);
  buffer_ = name + " = CURVE/" + whole_text(n) + ",";
  // A list of any other length is ignored without notice, and the parameters become 0 to n: two
  // segments give "0.,1.,2.,".
  if (params.size() == size_t(n) + 1) {
    for (double p : params) append(vda_number(p) + ",", 72);
  } else {
    for (int p = 0; p <= n; ++p) append(whole_text(p) + ".,", 72);
  }
  // Coefficients start on a fresh card here, while surface() and cons() let them run on.
  if (!buffer_.empty()) card();
  for (int s = 0; s < n; ++s) {
    const VdaSegment& seg = segments[size_t(s)];
    // The order comes from coef[0] alone, so the other axes must hold at least as many
    // coefficients.
    append(whole_text(seg.order()) + ",", 72);
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < seg.order(); ++i) {
        const bool last = s == n - 1 && c == 2 && i == seg.order() - 1;
        append(vda_number(seg.coef[size_t(c)][size_t(i)]) + (last ? "" : ","), 72);
      }
  }
  if (!buffer_.empty()) card();
  return name;
}

std::string VdaWriter::surface(const VdaSurface& s) {
  // The patch counts come from the parameter lists, but the loop below follows patches.size(); the
  // caller must supply ns x nt patches.
  const int ns = int(s.s.size()) - 1, nt = int(s.t.size()) - 1;
  const std::string name = "SRF" + whole_text(++surfaces_);
  buffer_ = name + " = SURF/" + whole_text(ns) + "," + whole_text(nt) + ",";
  for (const std::vector<double>* v : {&s.s, &s.t})
    for (double x : *v) append(vda_number(x) + ",", 72);
  for (size_t p = 0; p < s.patches.size(); ++p) {
    const VdaPatch& q = s.patches[p];
    append(whole_text(q.ku) + ",", 72);
    append(whole_text(q.kv) + ",", 72);
    // Per axis, v index outer and u index fastest, as the statement lists them.
    for (int a = 0; a < 3; ++a)
      for (int j = 0; j < q.kv; ++j)
        for (int i = 0; i < q.ku; ++i) {
          const bool last = p + 1 == s.patches.size() && a == 2 && j == q.kv - 1 && i == q.ku - 1;
          // Storage has j fastest while the output has i fastest, hence the computed index: with
          // ku = 4 and kv = 3, a = 1, i = 2, j = 1 reads element (4 + 2) * 3 + 1 = 19.
          append(vda_number(q.coef[size_t((a * q.ku + i) * q.kv + j)]) + (last ? "" : ","), 72);
        }
  }
  if (!buffer_.empty()) card();
  return name;
}

std::string VdaWriter::cons(const std::string& surface, const std::string& curve, const std::vector<VdaSegment>& uv) {
  const int n = int(uv.size());
  const std::string name = "CNS" + whole_text(++cons_);
  buffer_ = name + " = CONS/";
  // Three segments on SRF1 and CRV1 give "SRF1,CRV1,0.,3.,3,": the interval 0 to n, then the
  // segment count.
  for (const std::string& item : {surface + ",", curve + ",", std::string("0.,"), whole_text(n) + ".,", whole_text(n) + ","})
    append(item, 72);
  for (int p = 0; p <= n; ++p) append(whole_text(p) + ".,", 72);
  for (int s = 0; s < n; ++s) {
    const VdaSegment& seg = uv[size_t(s)];
    append(whole_text(seg.order()) + ",", 72);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < seg.order(); ++i) {
        const bool last = s == n - 1 && c == 1 && i == seg.order() - 1;
        append(vda_number(seg.coef[size_t(c)][size_t(i)]) + (last ? "" : ","), 72);
      }
  }
  if (!buffer_.empty()) card();
  return name;
}

void VdaWriter::face(const std::string& surface, const std::vector<std::vector<VdaLoopMember>>& loops) {
  // Collecting the items first lets the comma depend on position alone. One loop with one member
  // gives 1, 1, CNS1, 0., 1.
  std::vector<std::string> items{whole_text(int(loops.size()))};
  for (const auto& loop : loops) {
    items.push_back(whole_text(int(loop.size())));
    for (const VdaLoopMember& m : loop) {
      items.push_back(m.cons);
      items.push_back(vda_number(m.from));
      items.push_back(vda_number(m.to));
    }
  }
  // Every card but the last ends on a comma: that is what continues it.
  buffer_ = "FCE" + whole_text(++faces_) + " = FACE/" + surface + ",";
  for (size_t k = 0; k < items.size(); ++k) append(items[k] + (k + 1 < items.size() ? "," : ""), 72);
  card();
}

void VdaWriter::point(double x, double y, double z) {
  auto f = [](double v) {
    const double a = v < 0 ? -v : v;
    return a >= 1e12 || (a > 0 && a < 1e-4) ? vda_number(v) : fixed(v, 11, 1);
  };
  buffer_ = "PNT" + whole_text(++points_) + " = POINT/" + f(x) + "," + f(y) + "," + f(z);
  if (buffer_.size() > 72) {
    // Long coordinates continue on a second card after a ",".
    const std::string all = buffer_;
    buffer_.clear();
    // The cut falls just after the slash, so the name and keyword stay and the coordinates are
    // appended again one by one.
    const size_t first_comma = all.find('/');
    buffer_ = all.substr(0, first_comma + 1);
    for (const std::string& v : {f(x) + ",", f(y) + ",", f(z)}) append(v, 72);
  }
  card();
}

void VdaWriter::finish() {
  // This replaces whatever buffer_ holds; nothing is lost, as each statement method has already
  // sent its last card.
  buffer_ = cards_.closing;
  card();
  buffer_ = cards_.end;
  card();
}

}  // namespace cad_io
