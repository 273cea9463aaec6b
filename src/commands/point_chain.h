#pragma once
// The point taking of a picked world point under a point-taking command:
// the point goes to the chain or the tangents, and its mark is drawn. The
// pick dispatcher hands it over after its snaps.

#include <array>

namespace commands {

void take_chain_point(double wx, double wy, double wz);
// False while the armed command takes no points (the option states of the
// curve creation).
bool chain_takes_points();

// Hides the marks of the chain: both tangents and the square of the last
// taken point.
void hide_chain_marks();

// The mark of an end tangent (Line1 item 1 start, 2 end): from picked point
// `point` over 200 model units along the tangent.
void draw_tangent_mark(int item, int point, const std::array<double, 4>& tangent);

}  // namespace commands
