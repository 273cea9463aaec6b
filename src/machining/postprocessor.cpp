#include "machining/postprocessor.h"

namespace machining {

void pospro() {}

}  // namespace machining
