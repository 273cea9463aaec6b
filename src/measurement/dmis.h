#pragma once
// DMIS output as the measurement exchange reads it, without the program
// around it: the statements of a file (lines trimmed, a "$" joining one
// continuation line), the measured circles and slots paired with their
// nominal features, the nominal circle as four cubic Bezier pieces, and the
// measured point statements as VDA-FS point cards of 72 columns and an
// eight-digit number. Knows only the run time, so the fuzzers take it alone.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/text.h"

namespace measurement {

using Vec3 = std::array<double, 3>;

// The first statement of a file that could not be taken: its line, counted
// from 1, and what was wrong (0 when all were taken).
struct DmisFault {
  int line = 0;
  rt::Bytes what;
};

// A measured circle or slot: its own label, the numbers after "CART," of
// its statement and of the nominal feature of the same label (zeros when
// the file gives none before it).
struct DmisFeature {
  rt::Bytes label;
  bool slot = false;
  int line = 0;
  // False when no nominal feature of its label came before it.
  bool matched = false;
  std::array<double, 11> nominal{}, measured{};
  Vec3 centre() const { return {nominal[0], nominal[1], nominal[2]}; }
  Vec3 normal() const { return {nominal[3], nominal[4], nominal[5]}; }
  Vec3 measured_centre() const { return {measured[0], measured[1], measured[2]}; }
  Vec3 measured_normal() const { return {measured[3], measured[4], measured[5]}; }
  // Half the diameter: number 7 of a circle, number 10 of a slot.
  double radius() const { return (slot ? nominal[9] : nominal[6]) / 2; }
};

// Why a statement was refused, by text number.
inline constexpr int kDmisNotAValue = 8351;       // a number no real holds, or none where one is due
inline constexpr int kDmisNominalRefused = 8352;  // a measured feature whose nominal was refused
inline constexpr int kDmisUnreadable = 8353;      // not cartesian, no ")" to its label, "$" on the last line
struct DmisRefusal {
  int line = 0;
  int text = 0;
};

struct DmisOutput {
  std::vector<DmisFeature> features;
  DmisFault fault;
  std::vector<DmisRefusal> refused;
};

// Reads the circles and slots of a DMIS output text. A statement that is
// not in cartesian form, misses the ")" of its label, continues past the
// end of the file or holds a parameter that is no finite number is passed
// over; so is a measured feature whose nominal was, or whose distance or
// circle would not be finite. Each is listed in `refused`, the first kept in
// `fault`.
DmisOutput read_dmis_output(std::string_view text);

// The nominal circle around `centre` in the plane normal to `normal`, radius
// r, from 0 to 360 degrees in four pieces of four Bezier poles each; `weight`
// the inner poles' factor of the last piece (0.55228 for 90 degrees). Empty
// when the normal is zero or a value is not finite.
std::vector<std::array<Vec3, 4>> nominal_circle(const Vec3& centre, const Vec3& normal, double r, double* weight);

// The cards of the point files: for each measured point statement
// (FA(label)=FEAT/POINT,CART,...) one card in each file, the nominal
// coordinates of the latest nominal statement in the first, the measured in
// the second (a statement whose x, y or z is not a finite number as written
// is passed over and named in `fault`); then each file's two closing lines, each its texts as given
// (no blanks added) and the number. Numbers run from 00001220 in steps of
// 10; content longer than 72 columns goes on over further cards (cards.h).
struct DmisPointTexts {
  rt::Bytes nominal_tag, measured_tag;                   // 741, 743
  rt::Bytes first_closing[2], second_closing[2];         // 744-745, 4955-4956; 746-747, 4957-4958
};
struct DmisPointCards {
  std::vector<rt::Bytes> first, second;  // lines without their end
  DmisFault fault;
};
DmisPointCards dmis_points_to_cards(std::string_view text, const DmisPointTexts& texts);

// One card: content padded to 72 columns and the number counter x 10 in
// eight digits; longer content continues on further cards (card_cut), each
// numbered.
void append_cards(std::vector<rt::Bytes>& out, std::string_view content, int& counter);

}  // namespace measurement
