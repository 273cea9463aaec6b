#pragma once
// Hints to the operating system about the program's memory.
//
// Large pages are not asked for: a read's record block in 2 MB pages was
// slower to fill and several times slower to write to its file.
// Nor for the curve tables: their fields a read never writes became resident
// too (about 100 MB more for a million curves) and the read was slower, for
// an eighth fewer faults.

namespace rt {

// Hands the whole free pages of the heap back to the system: a million
// small texts given up at once (a read's statements) otherwise stay counted
// against the program until something reuses them.
void give_back_free_memory();

}  // namespace rt
