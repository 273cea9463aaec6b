#pragma once
// Curve chaining (command 139). The chain lives in encadena.dos,
// 8-byte ChainRecords (records.h): record 1 the header (entry_count,
// change_count), records 2 .. entry_count + 1 the entries from the chain
// start to its end (order_number 0 = empty slot; curve_number signed as
// picking carries it; direction 1 start to end, -1 reversed).

#include <array>

#include "frame/working_files.h"

namespace geometry {

inline constexpr frame::TempFile kChainPath{"encadena.dos"};
// Opens the chain for random access on file `number`. Any open creates the
// file, so each lists it for deletion at exit.
void open_chain(int number);
// Two curve ends join when they are closer than this.
inline constexpr double kChainTouch = 0.05;

// The start and end point (x y z in 1..3) of a chained curve: from
// curve_end_table fields 9..11 and 15..17 for a registered curve (k > 0),
// fields 1..3 and 4..6 of curve |k| otherwise.
std::array<double, 4> chain_start(int k);
std::array<double, 4> chain_end(int k);

// Adds chain_candidate (or, when it is 0, every free curve in turn) at the
// chain end or start it touches (ends closer than 0.05), marking, drawing and
// reporting each curve it adds, until nothing more joins or the chain closes.
// Errors under "buscacurvas ".
void buscacurvas();

}  // namespace geometry
