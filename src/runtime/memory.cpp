#include "runtime/memory.h"

#include <malloc.h>

namespace rt {

void give_back_free_memory() { malloc_trim(0); }

}  // namespace rt
