#pragma once
// Curve chaining (command 139). The chain lives in c:\K_T_R\temp\encadena.dos,
// 8-byte ChainRecords (records.h): record 1 the header (entry_count,
// change_count), records 2 .. entry_count + 1 the entries from the chain
// start to its end (order_number 0 = empty slot; curve_number signed as
// picking carries it; direction 1 start to end, -1 reversed).

namespace geometry {

inline constexpr const char* kChainPath = "c:\\K_T_R\\temp\\encadena.dos";

// Adds chain_candidate (or, when it is 0, every free curve in turn) at the
// chain end or start it touches (ends closer than 0.05), marking, drawing and
// reporting each curve it adds, until nothing more joins or the chain closes.
// Errors under "buscacurvas ".
void buscacurvas();

}  // namespace geometry
