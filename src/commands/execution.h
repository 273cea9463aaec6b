#pragma once
// The command execution: `tratamiento` runs, in one call, every command that
// needs no further pick (standard views, redraw, regeneration and step
// rotations, machining parameters, process lists and job runs, drawing of
// machining information, the chain reset, the portion of a curve and the
// curve-correction actions). It reads current_command and view_command; a
// view code in view_command runs without disturbing the armed command.
//
// Relies on the view model (view/projection.h, view/painting.h), the tool
// and job state of machining/, the correction panel of correction/ and the
// curve model of geometry/.

#include <optional>

#include "runtime/text.h"

namespace rt {
class Trap;
}

namespace commands {

void tratamiento();

// True for the view codes that the execution carries out itself.
bool is_execution_view_command(int code);

// Clears the drawing surface to its back colour.
void clear_surface();
// Puts view_centre_point in the middle of the surface; the scales stay.
void centre_view();
// Makes what the last repaint drew fill the surface (origin to its middle,
// scales from its size, capped at view_max_scale, the smaller scale kept for
// both). A repaint that drew nothing leaves the view as it is: false then.
bool fit_view();
// The fit, then a clear and a full repaint.
void fit_and_repaint();
// Makes the next repaint draw every curve afresh, into an emptied point cache.
void reset_curve_drawings();

// A machining job (machining::opciones_mecanizado) run under `t`: a working
// file it cannot write stops it with one message, the job marked stopped
// and the tool path's counts of elements and records as it found them.
void run_machining_job(rt::Trap& t, int& result);

// Asks a value in an input box with `prompt` and `current` as the default
// answer. Cancel or an empty answer gives nothing; text that is not one
// number, or a negative value when `allow_negative` is false, is refused
// with a message and gives nothing.
std::optional<double> ask_value(const rt::Bytes& prompt, double current, bool allow_negative = true);

}  // namespace commands
