#pragma once
// The display's two-colour linear gradients, computed as the display has
// always computed them (whole-number ramp positions scaled by 1000, singles
// where they were singles, halves rounded to even), into a QImage; and the
// translation of the display's OLE colours into RGB.
//
//   QImage back;
//   make_gradient(400, 30, 0x000000, 0xC0C0C0, 90.0f, true, back);

#include <QImage>
#include <cstdint>
#include <vector>

namespace widgets {

// The arithmetic of one gradient before any pixel is written.
struct GradientPlan {
  int phi = 0;       // direction from the vertical, 0 to 359 degrees
  int quadrant = 0;  // phi \ 90
  int t = 0;         // degrees into the quadrant
  int n = 0;         // length of the colour ramp
  int s = 0, c = 0;  // the ramp step per column and per row, times 1000
  bool swap_middle_out = false;  // colours swapped for a middle-out angle of 91 to 270
  bool swap_quadrant = false;    // colours swapped again in quadrants 2 and 3
};
GradientPlan plan_gradient(int width, int height, float angle, bool middle_out);

// The ramp from colour a to colour b (0x00BBGGRR) of n entries as pixels
// 0x00RRGGBB, in the order the pixels use it (middle-out: even entries up,
// odd entries down).
std::vector<uint32_t> gradient_ramp(uint32_t a, uint32_t b, int n, bool middle_out);

// Fills out (32-bit RGB, top row first) with the gradient of a and b at the
// angle in degrees; does nothing, leaving out as it was, when a size is
// below 1.
void make_gradient(int width, int height, uint32_t a, uint32_t b, float angle, bool middle_out, QImage& out);

// An OLE colour (0x00BBGGRR, or a system colour code with the top bit set)
// as 0x00BBGGRR; 0xFFFFFFFF (-1) when it cannot be translated.
uint32_t translate_color(int32_t ole);
// 0x00BBGGRR as an opaque QRgb.
inline QRgb bgr_to_qrgb(uint32_t bgr) {
  return 0xFF000000u | ((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu);
}

}  // namespace widgets
