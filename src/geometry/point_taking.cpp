/*
 * Turns one pick into its effect on shared state, chosen by the armed command, and tells the
 * caller which mark to draw. Tangent picks normalise the last evaluated derivative, so the curve
 * must have been evaluated at the pick beforehand. Chain picks append to the model's list, and the
 * remaining commands store a point, empty a result file or only report a mark. File and
 * point-storing steps run under the trap one by one.
 */
#include "geometry/point_taking.h"

#include <cmath>
#include <string>

#include "frame/command_codes.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/evaluation.h"
#include "frame/working_files.h"
#include "geometry/messages.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/registration.h"
#include "geometry/vec3.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

namespace geometry {

namespace {
constexpr int kResultFile = 88;
}  // namespace

bool takes_points(int command) {
  switch (command) {
    case cmd::kPoints:
    case cmd::kLinesThroughPoints:
    case cmd::kCurveThroughPoints:
    case cmd::kCurveThroughPoles:
    case cmd::kSystemBy3Points:
    case cmd::kPointsOnCurve:
    case cmd::kSplitPickPoint:
    case cmd::kStartTangent:
    case cmd::kEndTangent:
    case cmd::kSmoothingFirstLimit:
    case cmd::kSmoothingSecondLimit:
    case cmd::kSurfacePointsByHand: return true;
    default:
      return false;
  }
}

void add_picked_point(const std::array<double, 4>& p) {
  Model& g = model();
  // Points are counted from 1, so the next one needs index count + 1 and a size of count + 2. With
  // count 0 and an empty array, the resize gives indexes 0 to 100 and the point lands at 1.
  if (g.picked_points.size() < size_t(g.picked_point_count + 2)) g.picked_points.resize(g.picked_point_count + 101);
  g.picked_points.at(size_t(++g.picked_point_count)) = p;
}

PickMark take_point(int command, double px, double py, double pz) {
  rt::Trap t("coger_punto ");
  Model& g = model();
  Numerics& nm = numerics();
  if (command == cmd::kStartTangent || command == cmd::kEndTangent) {
    auto& tangent = command == cmd::kStartTangent ? nm.start_tangent : nm.end_tangent;
    tangent = last_derivative();
    const double L = norm(tangent);
    // Negated so that a NaN length is turned away too, before the division.
    if (!(L > 0.0001)) return PickMark::None;
    for (int k = 1; k <= 3; ++k) tangent[size_t(k)] /= L;
    return command == cmd::kStartTangent ? PickMark::StartTangent : PickMark::EndTangent;
  }
  switch (command) {
    case cmd::kSmoothingFirstLimit: case cmd::kSmoothingSecondLimit:
      return PickMark::Repaint;
    case cmd::kSplitPickPoint:
      return PickMark::Point;
    case cmd::kLinesThroughPoints:
    case cmd::kCurveThroughPoints:
    case cmd::kCurveThroughPoles:
    case cmd::kSystemBy3Points: {
      // The chain has room for 1000 points; a further pick is refused.
      if (g.picked_point_count >= kMaxPickedPoints || g.picked_point_count + 1 >= int(g.picked_points.size())) {
        t([&] { frame::tell(1919); });
        return PickMark::None;
      }
      // The check above already requires a free slot, so the array does not grow here.
      add_picked_point({0.0, px, py, pz});
      return PickMark::Point;
    }
    case cmd::kPoints: {
      std::string name;
      // crea_punto picks its branch by the global current command, not by `command`, so the two
      // must agree for the point to be stored. The name it fills in is dropped.
      t([&] { crea_punto(px, py, pz, 0, 0, 0, 0, 0, 0, 0, 0, name); });
      return PickMark::Point;
    }
    case cmd::kPointsOnCurve: case cmd::kSurfacePointsByHand: {
      rt::FileTable& f = rt::files();
      t([&] { f.close(kResultFile); });
      // Opening for output truncates the file, and closing it at once leaves it empty.
      t([&] { f.open_output(kResultFile, kResultPath); });
      frame::list_for_deletion(kResultPath);
      t([&] { f.close(kResultFile); });
      return PickMark::SurfacePoint;
    }
    default:
      return PickMark::None;
  }
}

}  // namespace geometry
