#pragma once
// Machining jobs as the command execution starts them: the contour of the
// current curve, moved across by the tool radius (or by each operation of
// the process list) to the tool's side, appended as a tool path.

namespace machining {

// The job driver: current_command 39 and 45 run one operation with the
// current tool values, -67 the operations of operac.dat. Sets job_stopped
// to 1 when the job did not run to its end; result is 0.
void opciones_mecanizado(int& result);

// Reverses the direction of curve `curve` for the machining: the tool goes
// to the other side of the contour.
void invcurv(int curve);

}  // namespace machining
