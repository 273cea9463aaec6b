#include "machining/path_checks.h"

#include <algorithm>
#include <vector>

#include "forms/forms.h"
#include "frame/texts.h"
#include "geometry/segments.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/elements.h"

namespace machining {

namespace {
constexpr int kIndexFile = 343, kPointFile = 342;

struct Element {
  machining::ToolPathIndexRecord index;
  std::vector<int> records;
};

Element read_element(int element) {
  rt::FileTable& f = rt::files();
  Element e;
  f.close(kIndexFile);
  f.open_random(kIndexFile, machining::kToolPathIndexFile, machining::kToolPathSlot);
  e.index = view::read_tool_path_index(kIndexFile, element);
  f.close(kIndexFile);
  for (int r = e.index.first_record; r >= 1 && r <= e.index.last_record; ++r) e.records.push_back(r);
  return e;
}
}  // namespace

bool curvademec(int element) {
  rt::Trap t("curvademec ");
  Element e;
  if (!t([&] { e = read_element(element); })) return false;
  std::vector<machining::ToolPathRecord> points;
  t([&] {
    rt::FileTable& f = rt::files();
    f.close(kPointFile);
    f.open_random(kPointFile, machining::kToolPathPointsFile, machining::kToolPathSlot);
    for (int r : e.records) {
      const machining::ToolPathRecord p = view::read_tool_path_point(kPointFile, r);
      if (!removed_point(p)) points.push_back(p);
    }
    f.close(kPointFile);
  });
  if (points.size() < 2) return false;
  geometry::CurveSegments curve;
  for (size_t i = 1; i < points.size(); ++i) {
    const auto& a = points[i - 1];
    const auto& b = points[i];
    curve.push_back({{a.x, a.y, a.z}, {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z}});
  }
  bool stored = false;
  t([&] { stored = geometry::store_segments(curve); });
  return stored;
}

void inviertemec(int element) {
  rt::Trap t("inviertemec ");
  Element e;
  if (!t([&] { e = read_element(element); })) return;
  t([&] {
    rt::FileTable& f = rt::files();
    f.close(kPointFile);
    f.open_random(kPointFile, machining::kToolPathPointsFile, machining::kToolPathSlot);
    std::vector<rt::Bytes> recs;
    for (int r : e.records) recs.push_back(f.get(kPointFile, r));
    std::reverse(recs.begin(), recs.end());
    for (size_t i = 0; i < recs.size(); ++i) f.put(kPointFile, e.records[i], recs[i]);
    f.close(kPointFile);
  });
}

}  // namespace machining
