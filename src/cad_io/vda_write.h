#pragma once
// VDA-FS 2.0 output as card images: statement text in columns 1 to 72,
// blank-padded, the sequence number (counter x 10, eight digits) in columns
// 73 to 80, CR LF ends. Curves are numbered CRV1, CRV2, ... and points
// PNT1, PNT2, ... within one file. The output is buffered and written when
// the writer finishes; nothing here knows the geometry store.
//
//   VdaWriter w(cards);           // header, closing and end cards
//   w.header();
//   w.curve(segments);            // every segment's coefficients
//   w.point(x, y, z);
//   w.finish();                   // closing cards; w.text() is the file

#include <array>
#include <string>
#include <vector>

namespace cad_io {

// One polynomial segment: per axis its power-basis coefficients.
struct VdaSegment {
  std::array<std::vector<double>, 3> coef;
  int order() const { return int(coef[0].size()); }
};

// Installation cards: the header's last card (80 columns with its own
// sequence field) and the two closing statements (72 columns).
struct VdaCards {
  std::string header_last = "ORVASK   = BEGINSET";
  std::string closing = "ORVASK   = ENDSET";
  std::string end = "ORVASK   = END";
};

class VdaWriter {
 public:
  explicit VdaWriter(VdaCards cards = {}) : cards_(std::move(cards)) {}
  void header();
  void curve(const std::vector<VdaSegment>& segments);
  void point(double x, double y, double z);
  void finish();
  const std::string& text() const { return out_; }
  int counter() const { return counter_; }

 private:
  void card();
  void append(const std::string& item, size_t limit);
  VdaCards cards_;
  std::string out_;
  std::string buffer_;
  int counter_ = 121;
  int curves_ = 0, points_ = 0;
};

// A coefficient as the writer puts it on a card.
std::string vda_number(double value);

}  // namespace cad_io
