// report-gen rtf [--lines N] [--language 1|2] [--lf] [--seed S] OUT
//
// Writes a CMM inspection report saved as RTF, laid out as the reports the
// templates application reads: a part line, then dimension blocks (a
// dimension line with its units, or a dimension line and a units line of its
// own), each with its column head and one row per axis with a deviation bar.
// Spanish (1) or English (2, the default) words; accented names written as
// RTF escapes; lines end with "\par" and CR LF (LF alone with --lf). N is the
// number of lines wanted (at least one block). For tests and benchmarks.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

int usage() {
  std::fprintf(stderr, "usage: report-gen rtf [--lines N] [--language 1|2] [--lf] [--seed S] OUT\n");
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

}  // namespace

int main(int argc, char** argv) {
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
