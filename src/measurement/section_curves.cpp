#include "measurement/section_curves.h"

#include <cmath>

#include "forms/forms.h"
#include "frame/command_state.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "measurement/save_loop.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/state.h"
#include "view/zoom.h"

namespace measurement {

namespace {

// X, Y and Z of a point line: after the first, second and third ":".
std::array<double, 3> point_of(std::string line) {
  for (char& c : line)
    if (c == ',') c = '.';
  std::array<double, 3> p{};
  size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    at = line.find(':', at);
    if (at == std::string::npos) break;
    ++at;
    size_t start = line.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const size_t end = k < 2 ? line.find(' ', start) : std::string::npos;
    p[size_t(k)] = rt::read_number(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
  }
  return p;
}

}  // namespace

SectionElement read_section_element(std::string_view file, const rt::Bytes& name, const rt::Bytes& header_marker,
                                    const rt::Bytes& second_marker) {
  SectionElement e;
  size_t pos = 0;
  auto next_line = [&](std::string_view& l) {
    if (pos >= file.size()) return false;
    size_t end = file.find('\n', pos);
    if (end == std::string_view::npos) end = file.size();
    l = file.substr(pos, end - pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    pos = end + 1;
    return true;
  };
  std::string_view l;
  while (!e.found && next_line(l)) {
    if (header_marker.empty() || l.find(header_marker) == std::string_view::npos) continue;
    const size_t colon = l.find(':');
    if (colon == std::string_view::npos) continue;
    e.found = rt::trim(l.substr(colon + 1)) == name;
  }
  if (!e.found) return e;
  int list = 0;
  while (next_line(l)) {
    const bool point = l.find("x-") != std::string_view::npos;
    if (!point && list == 1) break;
    if (!second_marker.empty() && l.find(second_marker) != std::string_view::npos) {
      list = 1;
      e.complete = true;
      e.list[1].clear();
      continue;
    }
    if (!point) continue;
    const std::array<double, 3> p = point_of(std::string(l));
    e.list[list].push_back(p);
    for (int a = 0; a < 3; ++a) {
      e.min[size_t(a)] = std::min(e.min[size_t(a)], p[size_t(a)]);
      e.max[size_t(a)] = std::max(e.max[size_t(a)], p[size_t(a)]);
    }
  }
  return e;
}

std::array<std::string, 2> section_files(const SectionElement& e, int app_mode, double u_signed) {
  std::array<std::string, 2> out;
  const size_t n = e.list[1].size();
  auto point = [&](int r, size_t k) {
    std::array<double, 3> p = e.list[1][k];
    if (r == 1) {
      const std::array<double, 3> first = k < e.list[0].size() ? e.list[0][k] : std::array<double, 3>{};
      for (int a = 0; a < 3; ++a) p[size_t(a)] = first[size_t(a)] - p[size_t(a)];
    }
    return p;
  };
  auto num = [](double v) { return rt::trim(rt::print_number(v)); };
  for (int r = 1; r <= 2; ++r) {
    std::string& f = out[size_t(r - 1)];
    if (n == 0) continue;
    std::array<double, 3> prev = point(r, 0);
    int seg = 0;
    for (size_t k = 1; k < n; ++k) {
      const std::array<double, 3> cur = point(r, k);
      double d = std::sqrt((prev[0] - cur[0]) * (prev[0] - cur[0]) + (prev[1] - cur[1]) * (prev[1] - cur[1]) +
                           (prev[2] - cur[2]) * (prev[2] - cur[2]));
      if (d < 0.01 && r == 2 && app_mode != 15) {
        prev = cur;
        continue;
      }
      if (d < 0.01 && r == 1 && app_mode == 15) d = 1;
      if (d == 0) {
        prev = cur;
        continue;
      }
      const double tx = (prev[0] - cur[0]) / d, ty = (prev[1] - cur[1]) / d;
      // The unit vector of (t.y, -t.x, 0); no travel in XY gives (0, 0).
      const double len = std::hypot(tx, ty);
      const double nx = len < 1e-50 ? 0 : ty / len, ny = len < 1e-50 ? 0 : -tx / len;
      ++seg;
      for (const auto& p : {prev, cur})
        f += num(p[0]) + "," + num(p[1]) + "," + num(p[2]) + "," + std::to_string(seg) + "," + num(nx) + "," +
             num(ny) + ",0,0," + num(u_signed) + "\r\n";
      prev = cur;
    }
  }
  return out;
}

void cogesec(const rt::Bytes& name) {
  rt::Trap t("cogesec ");
  frame::State& s = frame::state();
  s.int_settings[frame::kCurrentCurve] = 0;
  rt::Bytes file;
  if (!t([&] { file = read_whole_file(kElementListPath); })) return;
  // texts: 4086 4087-4088 4089 4090 6978
  SectionElement e;
  if (!t([&] { e = read_section_element(file, name, frame::text(4086), frame::text(4089)); })) return;
  if (!e.found) {
    t([&] { frame::show_message(frame::text(4090)); });
    t([&] { view::painting(); });
    return;
  }
  if (!e.complete) {
    t([&] { frame::show_message(frame::text(6978) + name); });
    return;
  }
  const auto files = section_files(e, s.app_mode, geometry::model().contour_point_u_signed);
  for (int r = 0; r < 2; ++r) {
    t([&] { rt::replace_file(kSectionPaths[r], files[size_t(r)]); });
    t([&] { frame::show_message(frame::text(4087, 4088)); });
  }
  view::State& v = view::state();
  for (int a = 0; a < 3; ++a) v.view_centre_point[size_t(a) + 1] = (e.min[size_t(a)] + e.max[size_t(a)]) / 2;
  t([&] { view::painting(); });
  frame::command_state().current_command = 0;
}

void List1_DblClick() {
  rt::Trap t("List1_DblClick");
  rt::Bytes name;
  t([&] {
    QListWidget* l = forms::Vorlan().List1;
    if (l && l->currentItem()) name = rt::from_qstring(l->currentItem()->text());
  });
  cogesec(name);
  t([&] { view::encuadrar(); });
}

}  // namespace measurement
