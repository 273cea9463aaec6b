#pragma once
// Machining jobs as the command execution starts them: the contour of the
// current curve, moved across by the tool radius (or by each operation of
// the process list) to the tool's side, appended as a tool path.

namespace rt {
class Trap;
}

namespace machining {

// The contour of a job as the tool-path generation reads it: its segments
// and grid the first time, its contour points whenever they are not current
// and always in the zone mode (command 45). False when no contour point
// came out.
bool extract_contour(rt::Trap& t, int curve);

// The job driver: current_command 39 and 45 run one operation with the
// current tool values, -67 the operations of operac.dat. Sets job_stopped
// to 1 when the job did not run to its end; result is 0.
void opciones_mecanizado(int& result);

// Reverses the running direction of contour curve |curve| (command 53):
// the tool goes to the other side, the curve's sampled lists, ends, stretch
// and element pair are turned round, curv1.1mm gets the list of the new
// side and the contour counts as not prepared. `curve` becomes |curve|. A
// curve without a point list, or with data that cannot be reversed, is
// refused with a message naming the file and record, and nothing changes.
void invcurv(int& curve);

}  // namespace machining
