#pragma once
// The relation parameters of the inspection workbooks (customer menu item
// 4): first and last column, first and last row of the block the cell
// listing reads, and the column the filling adds to a field's index, edited
// in the data-entry form beside the template list. A typed value takes
// effect at once, in every application.

#include "runtime/text.h"

namespace measurement {

// Fills the data-entry form with the five values and shows it, modeless.
void parametros_relaciones_trevo();

// What a change of box i (0 to 4) stores: the leading number of the text,
// rounded half to even; a value beyond 32 bits keeps the previous one.
void relation_box_changed(int index, const rt::Bytes& text);

}  // namespace measurement
