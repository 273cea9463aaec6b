#pragma once
// VDA-FS 2.0 output as card images: statement text in columns 1 to 72,
// blank-padded, the sequence number (counter x 10, eight digits) in columns
// 73 to 80, CR LF ends. Curves are numbered CRV1, CRV2, ..., points PNT1,
// surfaces SRF1, curves on surfaces CNS1 and faces FCE1 within one file.
// The output is buffered and written when the writer finishes; nothing here
// knows the geometry store.
//
//   VdaWriter w(cards);           // header, closing and end cards
//   w.header();
//   w.curve(segments);            // every segment's coefficients
//   w.point(x, y, z);
//   std::string s = w.surface(patches);             // SURF
//   std::string k = w.cons(s, w.curve(loop), uv);   // CONS
//   w.face(s, {{{k, 0, 1}}});                       // FACE of its loops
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

// A surface of ns x nt patches: the parameter values along s (ns + 1) and
// t (nt + 1), and the patches with s running fastest, each with its orders
// and its coefficients (axis, i, j), j fastest, of u^i v^j.
struct VdaPatch {
  int ku = 0, kv = 0;
  std::vector<double> coef;
};
struct VdaSurface {
  std::vector<double> s, t;
  std::vector<VdaPatch> patches;
};

// A member of a face's loop: its CONS and the stretch of it that bounds.
struct VdaLoopMember {
  std::string cons;
  double from = 0, to = 1;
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
  // A CURVE over the parameter values 0, 1, ... n, or over `params` (n + 1
  // of them) when given; returns its name.
  std::string curve(const std::vector<VdaSegment>& segments, const std::vector<double>& params = {});
  void point(double x, double y, double z);
  // A SURF; returns its name.
  std::string surface(const VdaSurface& s);
  // A CONS on `surface` over `curve`: its parameter-plane segments, u in
  // coef[0] and v in coef[1]; returns its name.
  std::string cons(const std::string& surface, const std::string& curve, const std::vector<VdaSegment>& uv);
  // A FACE of `surface` bounded by its loops.
  void face(const std::string& surface, const std::vector<std::vector<VdaLoopMember>>& loops);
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
  int curves_ = 0, points_ = 0, surfaces_ = 0, cons_ = 0, faces_ = 0;
};

// A coefficient as the writer puts it on a card.
std::string vda_number(double value);

}  // namespace cad_io
