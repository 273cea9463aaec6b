// report-gen rtf [--lines N] [--language 1|2] [--lf] [--seed S] OUT
//
// Writes a CMM inspection report saved as RTF, laid out as the reports the
// templates application reads: a part line, then dimension blocks (a
// dimension line with its units, or a dimension line and a units line of its
// own), each with its column head and one row per axis with a deviation bar.
// Spanish (1) or English (2, the default) words; accented names written as
// RTF escapes; lines end with "\par" and CR LF (LF alone with --lf). N is the
// number of lines wanted (at least one block). For tests and benchmarks.
//
// report-gen metrolog [--features N] [--chars K] [--language 1|2|3] [--lf]
//                     [--long-names] [--seed S] OUT
// report-gen tutor [--features N] [--chars K] [--lf] [--long-names] [--seed S] OUT
// report-gen batch metrolog|tutor --reports M --features N [--chars K]
//                  [--assignments A] [--seed S] DIR
//
// metrolog: a ";"-separated result report: a title line (Spanish 1,
// Portuguese 2, English 3, the default) and one line per characteristic:
// the element kind, the name, the characteristic and six values, with odd
// blanks after some ";". tutor: "#" feature headers ("# NAME KIND Ref. Sys
// n") each opening a block with a column-title line and one value line per
// characteristic, a blank line after each block. N features of K
// characteristics (at most 7); names with Windows-1252 letters (and 120
// characters long with --long-names); lines end with CR LF (LF with --lf).
// batch: M such reports report1... in DIR, and DIR/assignments.jsonl with A
// assignments (the first A characteristics of the first report, measured
// value, side by side) in report-dump's format.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <cmath>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: report-gen rtf [--lines N] [--language 1|2] [--lf] [--seed S] OUT\n"
               "       report-gen metrolog [--features N] [--chars K] [--language 1|2|3] [--lf] [--long-names] "
               "[--seed S] OUT\n"
               "       report-gen tutor [--features N] [--chars K] [--lf] [--long-names] [--seed S] OUT\n"
               "       report-gen batch metrolog|tutor --reports M --features N [--chars K] [--assignments A] "
               "[--seed S] DIR\n");
  return 2;
}

std::string at(std::string line, size_t pos, const std::string& text) {
  if (line.size() < pos - 1) line.resize(pos - 1, ' ');
  return line.replace(pos - 1, text.size(), text);
}

std::string fixed(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.4f", v);
  return b;
}


// ---- Metrolog and Tutor reports ----

struct Cmm {
  bool tutor = false;
  long features = 100;
  int chars = 3;
  int language = 3;
  bool lf = false, long_names = false;
  uint64_t seed = 1;
};

struct Random {
  uint64_t seed;
  double next() {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return double((seed >> 33) % 100000) / 100000.0;
  }
};

// A feature: its kind (Metrolog word, Tutor word), name and characteristics.
struct Feature {
  std::string kind, name;
  std::vector<std::string> chars;
};

Feature feature_of(const Cmm& c, long n) {
  static const char* const kPoint[] = {"X", "Y", "Z", "N.D.", "X", "Y", "Z"};
  static const char* const kCircle[] = {"X", "Y", "Z", "DIAM", "RAD", "E.F.", "X"};
  static const char* const kPlane[] = {"XOY", "YOZ", "ZOX", "DIST", "E.F.", "XOY", "DIST"};
  static const char* const kTutorPoint[] = {"X", "Y", "Z", "X", "Y", "Z", "X"};
  static const char* const kTutorCircle[] = {"X", "Y", "Z", "D", "X", "Y", "Z"};
  static const char* const kTutorPlane[] = {"DS", "AXY", "AXZ", "AYZ", "DS", "AXY", "AXZ"};
  Feature f;
  const int kind = int(n % 3);
  const char* const* chars = nullptr;
  if (c.tutor) {
    static const char* const kWords[] = {"PICK", "CIRCLE", "PLANE"};
    f.kind = kWords[kind];
    chars = kind == 0 ? kTutorPoint : kind == 1 ? kTutorCircle : kTutorPlane;
  } else {
    static const char* const kWords[3][3] = {{"Punto", "C\xEDrculo", "Plano"},
                                             {"Ponto", "Ret\xE2ngulo", "Plano"},
                                             {"Point", "Circle", "Plane"}};
    f.kind = kWords[c.language - 1][kind];
    chars = kind == 0 ? kPoint : kind == 1 ? kCircle : kPlane;
  }
  static const char* const kNames[] = {"PT", "C\xCDRC", "PLANO\xD1"};
  f.name = kNames[kind] + std::to_string(n);
  if (c.long_names) f.name += "_" + std::string(120 - f.name.size() - 1, 'L');
  for (int k = 0; k < c.chars; ++k) f.chars.push_back(chars[k]);
  return f;
}

std::string number(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}

std::string cmm_report(const Cmm& c, uint64_t seed) {
  const std::string end = c.lf ? "\n" : "\r\n";
  Random rnd{seed};
  std::string text;
  if (c.tutor) {
    text += "TUTOR RESULTS  PART-1  18/12/2026" + end + end;
  } else {
    static const char* const kTitle[] = {"Elemento;Nom. Elem.;Car.;Med.;Nom.;Desv.;Tol-;Tol+;FueraTol;",
                                         "Elemento;Nome da Car.;Car.;Med.;Nom.;Desv.;Tol-;Tol+;ForaTol;",
                                         "Element;Feat. Name;Char.;Meas.;Nom.;Dev.;Tol-;Tol+;OutTol;"};
    text += kTitle[c.language - 1] + end;
  }
  for (long n = 1; n <= c.features; ++n) {
    const Feature f = feature_of(c, n);
    if (c.tutor) {
      text += "# " + f.name + " " + f.kind + " Ref. Sys " + std::to_string(1 + n % 2) + end;
      text += "      MED.      TEO.      DEV      TOL+      TOL-" + end;
    }
    for (const std::string& ch : f.chars) {
      const double nominal = 10.0 * double(n % 97) + 1.0, tol = 0.05, dev = (rnd.next() - 0.5) * 0.2;
      const double out = std::abs(dev) > tol ? std::abs(dev) - tol : 0.0;
      if (c.tutor) {
        text += ch + "  " + number(nominal + dev) + "  " + number(nominal) + "  " + number(dev) + "  " + number(tol) +
                "  " + number(-tol) + (out > 0 ? "  ***" : "") + end;
      } else {
        // Odd blanks after some separators, as the software pads its fields.
        const std::string pad = rnd.next() < 0.3 ? "  " : "";
        text += f.kind + ";" + pad + f.name + ";" + ch + ";" + pad + number(nominal + dev) + ";" + number(nominal) +
                ";" + pad + number(dev) + ";" + number(-tol) + ";" + number(tol) + ";" + number(out) + ";" + end;
      }
    }
    if (c.tutor) text += end;
  }
  return text;
}

bool write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  return bool(f);
}

int cmm_main(int argc, char** argv) {
  std::string command = argv[1];
  Cmm c;
  int first = 2;
  if (command == "batch") {
    if (argc < 4) return usage();
    command = argv[2];
    first = 3;
  }
  if (command != "metrolog" && command != "tutor") return usage();
  c.tutor = command == "tutor";
  long reports = 0, assignments = 0;
  std::string out;
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    const bool v = i + 1 < argc;
    if (a == "--features" && v) c.features = std::atol(argv[++i]);
    else if (a == "--chars" && v) c.chars = std::atoi(argv[++i]);
    else if (a == "--language" && v) c.language = std::atoi(argv[++i]);
    else if (a == "--seed" && v) c.seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--reports" && v) reports = std::atol(argv[++i]);
    else if (a == "--assignments" && v) assignments = std::atol(argv[++i]);
    else if (a == "--lf") c.lf = true;
    else if (a == "--long-names") c.long_names = true;
    else if (a.rfind("--", 0) == 0) return usage();
    else out = a;
  }
  if (out.empty() || c.chars < 1 || c.chars > 7 || c.language < 1 || c.language > 3 || c.features < 0) return usage();
  const std::string ext = c.tutor ? ".MEA" : ".TXT";
  if (std::string(argv[1]) != "batch") return write_file(out, cmm_report(c, c.seed)) ? 0 : 1;
  if (reports < 1) return usage();
  for (long r = 1; r <= reports; ++r)
    if (!write_file(out + "/report" + std::to_string(r) + ext, cmm_report(c, c.seed + uint64_t(r)))) return 1;
  // The first A characteristics of the features, their measured values side
  // by side, one sheet row each.
  std::string lines;
  long made = 0;
  for (long n = 1; n <= c.features && made < assignments; ++n) {
    const Feature f = feature_of(c, n);
    for (size_t k = 0; k < f.chars.size() && made < assignments; ++k) {
      // A feature's repeated characteristic is found at its last line.
      bool later = false;
      for (size_t j = k + 1; j < f.chars.size(); ++j) later = later || f.chars[j] == f.chars[k];
      if (later) continue;
      const std::string label = c.tutor ? "# " + f.name + " " + f.kind : f.name;
      std::string json_label;
      for (unsigned char ch : label) {
        if (ch < 0x80) json_label += char(ch);
        else {  // code page 1252 letters of the names, as UTF-8
          json_label += char(0xC0 | (ch >> 6));
          json_label += char(0x80 | (ch & 0x3F));
        }
      }
      lines += "{\"sheet_col\":1,\"sheet_row\":" + std::to_string(made + 1) +
               ",\"horizontal\":0,\"sign_mode\":0,\"span\":0,\"label\":\"" + json_label + "\",\"value_text\":\"" +
               f.chars[k] + "\",\"column_header\":\"MED\"}\n";
      ++made;
    }
  }
  return write_file(out + "/assignments.jsonl", lines) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) != "rtf") return cmm_main(argc, argv);
  if (argc < 3 || std::string(argv[1]) != "rtf") return usage();
  long lines = 100;
  int language = 2;
  bool lf = false;
  uint64_t seed = 1;
  std::string out;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--lines" && i + 1 < argc) lines = std::atol(argv[++i]);
    else if (a == "--language" && i + 1 < argc) language = std::atoi(argv[++i]);
    else if (a == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--lf") lf = true;
    else if (a.rfind("--", 0) == 0) return usage();
    else out = a;
  }
  if (out.empty() || (language != 1 && language != 2)) return usage();
  const bool es = language == 1;
  const std::string end = lf ? "\\par\n" : "\\par\r\n";
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return double((seed >> 33) % 100000) / 100000.0;
  };

  std::string head;
  for (auto [pos, word] : {std::pair<size_t, const char*>{1, es ? "EJE" : "AX"}, {8, "NOMINAL"}, {20, "+TOL"},
                           {29, "-TOL"}, {38, es ? "MED" : "MEAS"}, {47, es ? "DESV" : "DEV"},
                           {56, es ? "FUERATOL" : "OUTTOL"}})
    head = at(head, pos, word);

  std::string text = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}" + std::string(lf ? "\n" : "\r\n");
  text += "\\f0\\fs16 " + std::string(es ? "PART NUMBER=PIEZA-1    DATE=18/12/2026" : "PART NUMBER=PART-1    DATE=12/18/2026") + end;
  long written = 2;
  for (long n = 1; written < lines || n == 1; ++n) {
    const bool circle = n % 2 == 0;
    if (circle) {
      text += "DIM " + std::string(es ? "DIAM" : "DIA") + std::to_string(n) + "= " +
              (es ? "DI\\'c1METRO DE CIRC C\\'cdR" : "DIAMETER OF CIRCLE CIR") + std::to_string(n) + end;
      text += std::string(es ? "UNIDADES=MM" : "UNITS=MM") + end;
      written += 2;
    } else {
      text += "DIM " + std::string(es ? "UBI" : "LOC") + std::to_string(n) + "= " +
              (es ? "UBICACI\\'d3N DE PUNTO P\\'cdN" : "LOCATION OF POINT PNT") + std::to_string(n) + "  " +
              (es ? "UNIDADES=MM" : "UNITS=MM") + end;
      ++written;
    }
    text += head + end;
    ++written;
    static const char* const kCircleAxes[] = {"D", "X", "Y"};
    static const char* const kPointAxes[] = {"X", "Y", "Z"};
    for (const char* axis : circle ? kCircleAxes : kPointAxes) {
      const double nominal = 10.0 * double(n % 97) + 1.0, tol = 0.05, dev = (next() - 0.5) * 0.2;
      const double out_tol = std::abs(dev) > tol ? std::abs(dev) - tol : 0.0;
      std::string row = at(at(at(at(at(at(at({}, 1, axis), 8, fixed(nominal)), 20, fixed(tol)), 29, fixed(-tol)), 38,
                                  fixed(nominal + dev)),
                               47, fixed(dev)),
                            56, fixed(out_tol));
      row += out_tol > 0 ? "  ------->" : (dev < 0 ? "  ---#----" : "  ----#---");
      text += row + end;
      ++written;
    }
  }
  text += "END OF MEASUREMENT FOR" + end + "}" + (lf ? "\n" : "\r\n");
  std::ofstream f(out, std::ios::binary);
  f << text;
  return f ? 0 : 1;
}
