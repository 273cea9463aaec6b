#pragma once
// Machining jobs as the command execution starts them. The tool-path
// generation itself is not built yet: a job here only prepares its pass
// values and reports that it did not run.

namespace machining {

// The job driver: current_command 39 and 45 run one operation with the
// current tool values, -67 the operations of operac.dat. Sets job_stopped
// to 1 when the job did not run to its end; result is 0.
void opciones_mecanizado(int& result);

// Reverses the direction of curve `curve` for the machining: the tool goes
// to the other side of the contour.
void invcurv(int curve);

}  // namespace machining
