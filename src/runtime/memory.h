#pragma once
// Hints to the operating system about large working buffers.

#include <cstddef>

namespace rt {

// Asks for the whole 2 MB pages inside [data, data + bytes): a buffer of a
// hundred megabytes filled once (an import's records) otherwise costs a page
// fault every 4 KB. Only a hint; nothing changes if the system declines.
void prefer_large_pages(void* data, size_t bytes);

// Hands the whole free pages of the heap back to the system: a million
// small texts given up at once (a read's statements) otherwise stay counted
// against the program until something reuses them.
void give_back_free_memory();

}  // namespace rt
