#include "cad_io/vda_write.h"

#include <cstdio>

namespace cad_io {

namespace {

const char* const kHeader[21] = {
    "ORVASK = HEADER / 20",
    "************************************************************************",
    "VDAFS VERSION      : 2.0",
    "------------- DATA ABOUT SENDER ----------------------------------------",
    "SENDING COMPANY: ORVASK",
    "Sender'S NAME      : NONE",
    "TELEPHONE NO.      : NONE",
    "ADDRESS            :",
    "SENDING SYSTEM     : ORVASK CAD",
    "SENDING DATE       :",
    "FILE NAME          :",
    "------------- DATA ABOUT THE PART --------------------------------------",
    "PROJECT name       : NONE",
    "object Code        : NONE",
    "VARIANT            : NONE",
    "CONFIDENTIALITY    : NONE",
    "DATE EFFECTIVE     :",
    "------------- DATA ABOUT RECEIVER --------------------------------------",
    "COMPANY name       : NONE",
    "RECEIV. NAME/DEPT. : NONE",
    "************************************************************************",
};

std::string padded(std::string s) {
  if (s.size() < 72) s.resize(72, ' ');
  return s;
}

std::string whole(int v) { return std::to_string(v); }

// The sequence field: eight digits with leading zeros.
std::string sequence(long v) {
  char b[16];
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
  size_t end = s.size();
  while (end > dot + 1 + size_t(keep) && s[end - 1] == '0') --end;
  s.resize(end);
  if (s == "-0." || s == "-0.0") s.erase(0, 1);
  return s;
}

std::string vda_number(double value) {
  // Very large and very small values keep their digits in exponent form.
  const double a = value < 0 ? -value : value;
  if (a >= 1e12 || (a > 0 && a < 1e-4)) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.16E", value);
    return buf;
  }
  return fixed(value, 13, 0);
}

void VdaWriter::header() {
  for (int i = 0; i < 21; ++i) out_ += padded(kHeader[i]) + sequence(1000 + 10 * i) + "\r\n";
  out_ += cards_.header_last + "\r\n";
}

void VdaWriter::card() {
  ++counter_;
  out_ += padded(buffer_) + sequence(counter_ * 10L) + "\r\n";
  buffer_.clear();
}

void VdaWriter::append(const std::string& item, size_t limit) {
  // A value is never split: the card goes out first when it would not fit.
  if (!buffer_.empty() && buffer_.size() + item.size() > limit) card();
  buffer_ += item;
}

void VdaWriter::curve(const std::vector<VdaSegment>& segments) {
  const int n = int(segments.size());
  buffer_ = "CRV" + whole(++curves_) + " = CURVE/" + whole(n) + ",";
  for (int p = 0; p <= n; ++p) append(whole(p) + ".,", 72);
  if (!buffer_.empty()) card();
  for (int s = 0; s < n; ++s) {
    const VdaSegment& seg = segments[size_t(s)];
    append(whole(seg.order()) + ",", 72);
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < seg.order(); ++i) {
        const bool last = s == n - 1 && c == 2 && i == seg.order() - 1;
        append(vda_number(seg.coef[size_t(c)][size_t(i)]) + (last ? "" : ","), 72);
      }
  }
  if (!buffer_.empty()) card();
}

void VdaWriter::point(double x, double y, double z) {
  auto f = [](double v) {
    const double a = v < 0 ? -v : v;
    return a >= 1e12 || (a > 0 && a < 1e-4) ? vda_number(v) : fixed(v, 11, 1);
  };
  buffer_ = "PNT" + whole(++points_) + " = POINT/" + f(x) + "," + f(y) + "," + f(z);
  if (buffer_.size() > 72) {
    // Long coordinates continue on a second card after a ",".
    const std::string all = buffer_;
    buffer_.clear();
    const size_t first_comma = all.find('/');
    buffer_ = all.substr(0, first_comma + 1);
    for (const std::string& v : {f(x) + ",", f(y) + ",", f(z)}) append(v, 72);
  }
  card();
}

void VdaWriter::finish() {
  buffer_ = cards_.closing;
  card();
  buffer_ = cards_.end;
  card();
}

}  // namespace cad_io
