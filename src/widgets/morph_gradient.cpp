/*
 * Fills a picture with a linear gradient between two 0x00BBGGRR colours. make_gradient has
 * plan_gradient work out the ramp length, the steps per column and row and the colour swaps;
 * gradient_ramp then builds the colour list, and each pixel takes the entry its position steps to.
 * Steps are whole numbers scaled by 1000. translate_color stands apart and resolves OLE colours to
 * the same 0x00BBGGRR form.
 */
#include "widgets/morph_gradient.h"

#include <QColor>
#include <algorithm>
#include <cmath>

#include "platform/palette.h"

namespace widgets {

namespace {

// Nearest whole number, halves to even (the default rounding mode).
double round_even(double v) { return std::nearbyint(v); }

}  // namespace

// Both sizes must be at least 1, which make_gradient checks first. For 400 by 30 at 90 degrees,
// phi, quadrant and t are 0, n is 30, s is 0 and c is 1000, so each row moves one ramp entry.
GradientPlan plan_gradient(int width, int height, float angle, bool middle_out) {
  GradientPlan p;
  // At 180 degrees middle-out, this swap and the quadrant swap are both set and cancel out in
  // make_gradient.
  p.swap_middle_out = middle_out && angle >= 91.0f && angle <= 270.0f;
  double turned = round_even(90.0 - double(angle));
  if (!std::isfinite(turned)) turned = 0.0;
  p.phi = int(std::fmod(turned, 360.0));
  // fmod keeps the sign: an angle of 180 gives -90 here and becomes 270.
  if (p.phi < 0) p.phi += 360;
  p.quadrant = p.phi / 90;
  p.t = p.phi % 90;
  const bool even = p.quadrant % 2 == 0;
  const double r = even ? double(width) / double(height) : double(height) / double(width);
  const float d = float(std::atan(r) * 57.2957763671875);
  const float e = float((90.0 - std::abs(double(p.t) - double(d))) * 0.01745329238474369);
  const int64_t sq = int64_t(width) * width + int64_t(height) * height;
  p.n = std::max(1, int(round_even(std::sqrt(double(sq)) * std::sin(double(e)))));
  p.swap_quadrant = p.quadrant > 1;
  const float tr = float(double(p.t) * 0.01745329238474369);
  const double along = even ? double(tr) : 1.5707963705062866 - double(tr);
  p.s = int(round_even(std::sin(along) * 1000.0));
  p.c = int(round_even(std::cos(along) * 1000.0));
  return p;
}

std::vector<uint32_t> gradient_ramp(uint32_t a, uint32_t b, int n, bool middle_out) {
  const int ar = int(a & 0xFF), ag = int((a >> 8) & 0xFF), ab = int((a >> 16) & 0xFF);
  const int br = int(b & 0xFF), bg = int((b >> 8) & 0xFF), bb = int((b >> 16) & 0xFF);
  std::vector<uint32_t> ramp(size_t(std::max(n, 1)));
  auto pixel = [](int r, int g, int bl) { return (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(bl & 0xFF); };
  if (n <= 1) {
    ramp[0] = pixel(ar / 2 + br / 2, ag / 2 + bg / 2, ab / 2 + bb / 2);
  } else {
    for (int j = 0; j < n; ++j)
      ramp[size_t(j)] = pixel(ar + ((br - ar) * j) / (n - 1), ag + ((bg - ag) * j) / (n - 1), ab + ((bb - ab) * j) / (n - 1));
  }
  if (!middle_out || n <= 1) return ramp;
  std::vector<uint32_t> order;
  order.reserve(ramp.size());
  // For n of 5 the order is 0, 2, 4, 3, 1, so colour b lands in the middle.
  for (int j = 0; j < n; j += 2) order.push_back(ramp[size_t(j)]);
  for (int j = (n - 1) % 2 == 1 ? n - 1 : n - 2; j >= 1; j -= 2) order.push_back(ramp[size_t(j)]);
  return order;
}

void make_gradient(int width, int height, uint32_t a, uint32_t b, float angle, bool middle_out, QImage& out) {
  if (width < 1 || height < 1) return;
  const GradientPlan p = plan_gradient(width, height, angle, middle_out);
  if (p.swap_middle_out) std::swap(a, b);
  if (p.swap_quadrant) std::swap(a, b);
  std::vector<uint32_t> ramp = gradient_ramp(a, b, p.n, middle_out);
  for (uint32_t& px : ramp) px |= 0xFF000000u;
  if (out.size() != QSize(width, height) || out.format() != QImage::Format_RGB32)
    out = QImage(width, height, QImage::Format_RGB32);
  const int last = p.n - 1;
  const bool bottom_up = p.quadrant % 2 == 0;  // row counter 0 is the bottom row
  for (int r = 0; r < height; ++r) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(bottom_up ? height - 1 - r : r));
    const int row_part = p.c * r;
    for (int k = 0; k < width; ++k) {
      // Rounded steps can add up past the end of the ramp, hence the clamp.
      const int i = std::clamp((p.s * k + row_part) / 1000, 0, last);
      line[k] = ramp[size_t(i)];
    }
  }
}

uint32_t translate_color(int32_t ole) {
  const uint32_t u = uint32_t(ole);
  // Translated colours have a zero top byte, so 0xFFFFFFFF cannot be mistaken for one. 0x8000000F
  // asks for system colour 15.
  switch (u >> 24) {
    case 0x00:
    case 0x02: return u & 0x00FFFFFFu;
    case 0x80: {
      const uint32_t index = u & 0x00FFFFFFu;
      if (index > 30) return 0xFFFFFFFFu;
      const QColor c = platform::system_colour(int(index));
      return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
    }
    default: return 0xFFFFFFFFu;
  }
}

}  // namespace widgets
