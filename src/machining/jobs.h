#pragma once
// Machining jobs as the command execution starts them: the contour of the
// current curve, moved across by the tool radius (or by each operation of
// the process list) to the tool's side, appended as a tool path.

#include <optional>
#include <vector>

#include "runtime/text.h"

namespace rt {
class Trap;
}

namespace machining {

// The contour of a job as the tool-path generation reads it: its segments
// and grid the first time, its contour points whenever they are not current
// and always in the zone mode (command 45). False when no contour point
// came out.
bool extract_contour(rt::Trap& t, int curve);

// What makes a prepared contour one the generation cannot take: 0 when it
// can, else the text that ends the message naming the curve. The point
// lines of paradib.num are read as the generation reads them, and what they
// read as is kept for it.
int contour_refusal(double radius);

// The job driver: current_command 39 runs one operation with the current
// tool values, -67 the operations of operac.dat, 45 a re-pass of the zones
// in force with a smaller tool that it asks for. Every element starts with
// ten program head lines. Sets job_stopped to 1 when the job did not run to
// its end; result is 0.
void opciones_mecanizado(int& result);

// One operation with the current tool on the zone already set
// (zone_start_point ..), as one element.
void machine_zone(int& result);

// The program head of an element for an offset radius.
std::vector<rt::Bytes> element_header_lines(double offset_radius);

// A typed re-pass diameter: "," read as ".", leading blanks skipped; none
// when the answer does not begin with a number.
std::optional<double> repass_diameter(const rt::Bytes& answer);

// Reverses the running direction of contour curve |curve| (command 53):
// the tool goes to the other side, the curve's sampled lists, ends, stretch
// and element pair are turned round, curv1.1mm gets the list of the new
// side and the contour counts as not prepared. `curve` becomes |curve|. A
// curve without a point list, or with data that cannot be reversed, is
// refused with a message naming the file and record, and nothing changes.
void invcurv(int& curve);

}  // namespace machining
