#pragma once
// Undo and search of the last chained curve. The chain file encadena.dos
// keeps its entries in chain order; the order numbers record the order in
// which the curves were added, so the largest one marks the curve added
// last wherever it sits in the chain.
//
// Relies on the chain file and curvas.par of the curve model, and on the
// single-curve drawing of the view.

namespace commands {

// Removes the curve added last: its entry goes, the later entries move up
// one record, both header counts drop by one, its in-chain flag is cleared
// and it is drawn again (colour 4 when it is the current curve, else 10).
void anulalast();
// int_settings[kPickedElement] := the record of the entry added last, 0 when no entry
// has a positive order number; with no chain only a message.
void buscalast();

}  // namespace commands
