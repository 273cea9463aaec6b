#pragma once
// VDA-FS text of trimmed faces for the edge-point tests and benchmarks:
// 72-column cards with sequence numbers, square faces bounded by four
// straight curves.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace vda_faces {

inline std::string num(double v) {
  char b[40];
  if (v == std::floor(v) && std::fabs(v) < 1e9) std::snprintf(b, sizeof b, "%.0f.", v);
  else std::snprintf(b, sizeof b, "%.12g", v);
  return b;
}

// Statements "NAME    = BODY" as 72-column cards with sequence numbers.
inline std::string vda_file(const std::vector<std::string>& statements) {
  std::vector<std::string> all = {"TESTFILE= HEADER / 1", "MADE BY THE EDGE-POINT TESTS"};
  all.push_back("SET1    = BEGINSET");
  all.insert(all.end(), statements.begin(), statements.end());
  all.push_back("SET1    = ENDSET");
  all.push_back("TESTFILE= END");
  std::string out;
  int seq = 0;
  auto card = [&](const std::string& text) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "%08d", (++seq) * 10);
    out += text + std::string(72 - text.size(), ' ') + tail + "\n";
  };
  for (const std::string& s : all) {
    std::string rest = s;
    bool first = true;
    while (!rest.empty()) {
      const size_t room = first ? 72 : 71;
      if (rest.size() <= room) {
        card(first ? rest : " " + rest);
        break;
      }
      size_t cut = rest.rfind(',', room - 1);
      cut = cut == std::string::npos ? room : cut + 1;
      card(first ? rest.substr(0, cut) : " " + rest.substr(0, cut));
      rest = rest.substr(cut);
      first = false;
    }
  }
  return out;
}

inline std::string name8(const std::string& n) { return n + std::string(8 - n.size(), ' ') + "= "; }

// A square face of side L with corner (x0, y0) in the plane z = z0, its
// boundary four straight curves (0,0)-(L,0)-(L,L)-(0,L) from the corner.
inline std::vector<std::string> square_face(int k, double x0, double y0, double z0, double l) {
  const std::string s = "S" + std::to_string(k), c = "C" + std::to_string(k), q = "K" + std::to_string(k),
                    f = "F" + std::to_string(k);
  auto list = [](std::initializer_list<double> v) {
    std::string out;
    for (double d : v) out += (out.empty() ? "" : ",") + num(d);
    return out;
  };
  return {
      name8(s) + "SURF/1,1,0.,1.,0.,1.,2,2," + list({x0, l, 0, 0, y0, 0, l, 0, z0, 0, 0, 0}),
      name8(c) + "CURVE/4,0.,1.,2.,3.,4.," + list({2, x0, l, y0, 0, z0, 0, 2, x0 + l, 0, y0, l, z0, 0, 2, x0 + l, -l,
                                                   y0 + l, 0, z0, 0, 2, x0, 0, y0 + l, -l, z0, 0}),
      name8(q) + "CONS/" + s + "," + c + ",0.,4.,4,0.,1.,2.,3.,4.," +
          list({2, 0, 1, 0, 0, 2, 1, 0, 0, 1, 2, 1, -1, 1, 0, 2, 0, 0, 1, -1}),
      name8(f) + "FACE/" + s + ",1,1," + q + ",0.,4.",
  };
}

}  // namespace vda_faces

namespace vda_faces {

// A segment of a trimming curve: its power coefficients in its parameter
// 0..1, in space (x, y, z) and on the surface (u, v), each of one order.
struct TrimSegment {
  std::vector<double> x, y, z, u, v;
};

// A face on the surface "S<k>" = `surf` (the text after "SURF/"), bounded
// by one loop of `segments` in order.
inline std::vector<std::string> trimmed_face(int k, const std::string& surf, const std::vector<TrimSegment>& segments) {
  const std::string s = "S" + std::to_string(k), c = "C" + std::to_string(k), q = "K" + std::to_string(k),
                    f = "F" + std::to_string(k);
  auto list = [](const std::vector<double>& v) {
    std::string out;
    for (double d : v) out += "," + num(d);
    return out;
  };
  const size_t n = segments.size();
  std::string params;
  for (size_t i = 0; i <= n; ++i) params += "," + num(double(i));
  std::string curve = name8(c) + "CURVE/" + std::to_string(n) + params, cons = name8(q) + "CONS/" + s + "," + c +
                                                                                 ",0.," + num(double(n)) + "," +
                                                                                 std::to_string(n) + params;
  for (const TrimSegment& g : segments) {
    curve += "," + std::to_string(g.x.size()) + list(g.x) + list(g.y) + list(g.z);
    cons += "," + std::to_string(g.u.size()) + list(g.u) + list(g.v);
  }
  return {name8(s) + "SURF/" + surf, curve, cons, name8(f) + "FACE/" + s + ",1,1," + q + ",0.," + num(double(n))};
}

}  // namespace vda_faces
