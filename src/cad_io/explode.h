#pragma once
// Cutting curves into curves of their own: exploding a curve into its
// segments and splitting a curve at a parameter.

namespace cad_io {

// Explodes the curve picked_curve: clears its pick mark; a curve of one
// segment only gets text 4318; otherwise each segment is stored and
// registered as a new curve.
void aceptar_explota_curva();

// Cuts curve |edited_curve| at picked_curve_parameter (strictly between 0
// and 1, over the parameter ranges of its segments) into two new curves,
// stored and registered; hides the source curve when hide_source_curve is 1.
void trocea_curva();

}  // namespace cad_io
