#include "measurement/dmis.h"
#include "measurement/cards.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace measurement {

using rt::Bytes;

namespace {

// The lines of a text, ended by CR LF, LF or CR; a form feed counts as text.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    out.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

bool has(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

void keep_first(DmisFault& f, int line, const char* what) {
  if (f.line == 0) {
    f.line = line;
    f.what = what;
  }
}

// A statement of the read refused: the first is kept as the fault, every
// one is listed with the text that says why.
void refuse(DmisOutput& out, int line, const char* what, int text) {
  keep_first(out.fault, line, what);
  out.refused.push_back({line, text});
}

// The text after `open` up to the next ")"; false when there is none.
bool label_after(std::string_view s, std::string_view open, Bytes& label) {
  const size_t a = s.find(open);
  if (a == std::string_view::npos) return false;
  const size_t b = s.find(')', a + open.size());
  if (b == std::string_view::npos) return false;
  label = Bytes(s.substr(a + open.size(), b - a - open.size()));
  return true;
}

// The leading number of a field: sign, digits, one ".", an exponent. Blanks
// before it are skipped. False when the field starts with no number or with
// one no real holds ("inf", "nan", 1e400): such a field is no value.
bool leading_number(std::string_view s, double& v) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::string t;
  size_t j = i;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) t += s[j++];
  bool digits = false, point = false;
  while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || (s[j] == '.' && !point))) {
    if (s[j] == '.') point = true;
    else digits = true;
    t += s[j++];
  }
  if (!digits) return false;
  if (j < s.size() && (s[j] == 'E' || s[j] == 'e')) {
    size_t k = j + 1;
    std::string e = "e";
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) e += s[k++];
    const size_t d = k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') e += s[k++];
    if (k > d) t += e;
  }
  v = std::strtod(t.c_str(), nullptr);
  return std::isfinite(v);
}

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 mul(double s, const Vec3& a) { return {s * a[0], s * a[1], s * a[2]}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }
Vec3 unit(const Vec3& a) {
  const double n = norm(a);
  return n > 1e-50 ? mul(1.0 / n, a) : Vec3{0, 0, 0};
}

// Whether what the program makes of a feature stays finite: the distance of
// its measured centre from the nominal one, its nominal circle and that
// circle's power-basis coefficients. Values near the largest real overflow
// on the way.
bool feature_finite(const DmisFeature& f) {
  const Vec3 d = sub(f.measured_centre(), f.centre());
  if (!std::isfinite(norm(d)) || !std::isfinite(f.radius())) return false;
  for (const auto& p : nominal_circle(f.centre(), f.normal(), f.radius(), nullptr))
    for (size_t a = 0; a < 3; ++a)
      for (double c : {p[0][a], 3 * (p[1][a] - p[0][a]), 3 * (p[0][a] - 2 * p[1][a] + p[2][a]),
                       -p[0][a] + 3 * p[1][a] - 3 * p[2][a] + p[3][a]})
        if (!std::isfinite(c)) return false;
  return true;
}

}  // namespace

DmisOutput read_dmis_output(std::string_view text) {
  DmisOutput out;
  const std::vector<std::string_view> lines = lines_of(text);
  struct Nominal {
    std::array<double, 11> values{};
    bool refused = false;
  };
  std::map<Bytes, Nominal> nominals;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int line_no = int(i) + 1;
    Bytes s = rt::trim(lines[i]);
    if (s.empty()) continue;
    if (s.back() == '$') {
      s.pop_back();
      if (i + 1 >= lines.size()) {
        refuse(out, line_no, "$", kDmisUnreadable);
        break;
      }
      s += rt::trim(lines[++i]);
    }
    const bool nominal = has(s, "F("), measured = has(s, "FA(");
    if (!(nominal || measured) || !has(s, "FEAT/")) continue;
    const bool slot = has(s, "FEAT/CPARLN");
    if (!slot && !has(s, "FEAT/CIRCLE")) continue;
    Bytes label;
    if (!label_after(s, measured ? "FA(" : "F(", label)) {
      refuse(out, line_no, ")", kDmisUnreadable);
      continue;
    }
    const size_t cart = s.find("CART,");
    if (cart == Bytes::npos) {
      // A polar statement: its numbers are no centre and normal.
      refuse(out, line_no, "CART", kDmisUnreadable);
      continue;
    }
    std::array<double, 11> values{};
    std::string_view rest = std::string_view(s).substr(cart + 5);
    const int wanted = slot ? 11 : 7;
    bool taken = true;
    for (int k = 0; k < wanted && taken; ++k) {
      taken = leading_number(rest, values[size_t(k)]);
      const size_t comma = rest.find(',');
      // With no comma left the rest stays, so the last number repeats.
      if (comma != std::string_view::npos) rest = rest.substr(comma + 1);
    }
    if (!taken) {
      // A nominal refused leaves its label without one: the measured
      // feature of that label is refused with it, not built from zeros.
      if (nominal) nominals[label].refused = true;
      refuse(out, line_no, "value", kDmisNotAValue);
      continue;
    }
    if (nominal) nominals[label] = {values, false};
    if (!measured) continue;
    DmisFeature f;
    f.label = label;
    f.slot = slot;
    f.line = line_no;
    f.measured = values;
    const auto n = nominals.find(label);
    if (n != nominals.end() && n->second.refused) {
      refuse(out, line_no, "nominal", kDmisNominalRefused);
      continue;
    }
    if (n != nominals.end()) {
      f.nominal = n->second.values;
      f.matched = true;
    }
    if (!feature_finite(f)) {
      refuse(out, line_no, "value", kDmisNotAValue);
      continue;
    }
    out.features.push_back(std::move(f));
  }
  return out;
}

std::vector<std::array<Vec3, 4>> nominal_circle(const Vec3& centre, const Vec3& normal, double r, double* weight) {
  std::vector<std::array<Vec3, 4>> out;
  for (double v : {centre[0], centre[1], centre[2], normal[0], normal[1], normal[2], r})
    if (!std::isfinite(v)) return out;
  const Vec3 n = unit(normal);
  if (norm(n) == 0) return out;
  // A reference direction well away from the normal: the diagonal, else the
  // axis the normal leans on least.
  Vec3 d{1, 1, 1};
  if (norm(cross(n, unit(d))) < 0.1) {
    const double a[3] = {std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])};
    const int k = a[0] <= a[1] && a[0] <= a[2] ? 0 : (a[1] <= a[2] ? 1 : 2);
    d = {0, 0, 0};
    d[size_t(k)] = 1;
  }
  const Vec3 u = unit(cross(n, d)), v = unit(cross(n, u));
  auto at = [&](double t) { return add(centre, mul(r, add(mul(std::cos(t), u), mul(std::sin(t), v)))); };
  double w = 0;
  for (int s = 0; s < 4; ++s) {
    const double t0 = s * 90.0 * 3.14159265 / 180, t1 = (s + 1) * 90.0 * 3.14159265 / 180;
    const Vec3 p0 = at(t0), p1 = at(t1), pm = at((t0 + t1) / 2);
    Vec3 a = unit(cross(n, sub(p0, centre))), b = unit(cross(n, sub(p1, centre)));
    if (dot(sub(p1, p0), a) < 0) a = mul(-1, a);
    if (dot(sub(p0, p1), b) < 0) b = mul(-1, b);
    int k = 0;
    for (int c = 1; c < 3; ++c)
      if (std::fabs(a[size_t(c)] - b[size_t(c)]) > std::fabs(a[size_t(k)] - b[size_t(k)])) k = c;
    Vec3 q;
    const double dk = a[size_t(k)] - b[size_t(k)];
    if (std::fabs(dk) > 0.001) q = add(p0, mul((p1[size_t(k)] - p0[size_t(k)]) / dk, a));
    else q = mul(0.5, add(p0, p1));
    for (int c = 0; c < 3; ++c) {
      const double den = 6 * q[size_t(c)] - 3 * p0[size_t(c)] - 3 * p1[size_t(c)];
      if (std::fabs(den) > 0.001) {
        w = (8 * pm[size_t(c)] - 4 * p0[size_t(c)] - 4 * p1[size_t(c)]) / den;
        break;
      }
    }
    out.push_back({p0, add(p0, mul(w, sub(q, p0))), add(p1, mul(w, sub(q, p1))), p1});
  }
  if (weight) *weight = w;
  return out;
}

namespace {

Bytes card_number(int& counter) {
  char number[16];
  std::snprintf(number, sizeof number, "%08d", (++counter % 10000000) * 10);
  return number;
}

}  // namespace

void append_cards(std::vector<Bytes>& out, std::string_view content, int& counter) {
  do {
    const size_t take = card_cut(content);
    Bytes card(content.substr(0, take));
    card.resize(kCardColumns, ' ');
    out.push_back(card + card_number(counter));
    content.remove_prefix(take);
  } while (!content.empty());
}

DmisPointCards dmis_points_to_cards(std::string_view text, const DmisPointTexts& texts) {
  DmisPointCards out;
  const std::vector<std::string_view> lines = lines_of(text);
  int first_counter = 121, second_counter = 121;
  Bytes nominal;
  constexpr std::string_view kPoint = "FEAT/POINT,CART";
  for (size_t i = 0; i < lines.size(); ++i) {
    const int line_no = int(i) + 1;
    const std::string_view as_read = lines[i];
    const bool measured = as_read.rfind("FA(", 0) == 0;
    if (!(measured || as_read.rfind("F(", 0) == 0) || !has(as_read, kPoint)) continue;
    Bytes label;
    if (!label_after(as_read, measured ? "FA(" : "F(", label)) {
      keep_first(out.fault, line_no, ")");
      continue;
    }
    Bytes s(as_read);
    const size_t join = s.find(",$");
    if (join != Bytes::npos) {
      if (i + 1 >= lines.size()) {
        keep_first(out.fault, line_no, "$");
        break;
      }
      s = s.substr(0, join + 1) + rt::ltrim(lines[++i]);
    }
    // x, y and z as written, each up to its comma.
    size_t p = s.find(kPoint) + kPoint.size() + 1;
    Bytes coordinates;
    bool whole = p <= s.size();
    bool numbers = true;
    for (int k = 0; k < 3 && whole; ++k) {
      const size_t comma = s.find(',', p);
      if (comma == Bytes::npos) {
        whole = false;
        break;
      }
      // Copied as written, so it must be a finite number as written.
      numbers = numbers && coordinate_of(std::string_view(s).substr(p, comma - p)).has_value();
      coordinates += s.substr(p, comma - p) + (k < 2 ? "," : ";");
      p = comma + 1;
    }
    if (!whole || !numbers) {
      keep_first(out.fault, line_no, whole ? "number" : ",");
      continue;
    }
    if (!measured) {
      nominal = coordinates;
      continue;
    }
    append_cards(out.first, label + texts.nominal_tag + nominal, first_counter);
    append_cards(out.second, label + texts.measured_tag + coordinates, second_counter);
  }
  // The closing lines as the texts give them, no blanks added.
  for (const Bytes& c : texts.first_closing) out.first.push_back(c + card_number(first_counter));
  for (const Bytes& c : texts.second_closing) out.second.push_back(c + card_number(second_counter));
  return out;
}

}  // namespace measurement
