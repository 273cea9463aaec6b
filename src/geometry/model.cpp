#include "geometry/model.h"

namespace geometry {

Model& model() {
  static Model m;
  return m;
}

}  // namespace geometry
