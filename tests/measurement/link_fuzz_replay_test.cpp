// The inputs the fuzzers kept (and their seeds) go through the readers
// without a crash, with the properties the fuzz targets check.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "measurement/machine_config.h"
#include "measurement/metrolog_order.h"
#include "measurement/metrolog_results.h"
#include "measurement/parameter_set.h"
#include "measurement/probe_link.h"
#include "measurement/section_curves.h"

namespace {

// Replays stored inputs, one fixture subdirectory per reader, and checks properties that must hold
// for arbitrary bytes rather than exact results. Files are loaded whole in binary mode, so NULs
// and CR LF pairs reach the readers unchanged. A missing directory throws and fails the test,
// while an empty one leaves its loop with nothing to check.
std::vector<std::string> inputs(const char* reader) {
  std::vector<std::string> out;
  const std::filesystem::path dir = std::filesystem::path(MEASUREMENT_FIXTURES) / "fuzz" / reader;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    out.push_back(all.str());
  }
  return out;
}

TEST(FuzzReplay, KeptInputsPassEveryReader) {
  measurement::MetrologTexts texts;
  texts.deviation_keyword = "D.N.;";
  texts.statement[0] = texts.statement[1] = "=POINT/";
  for (const std::string& in : inputs("metrolog_results")) {
    const auto c = measurement::convert_metrolog_results(in, texts, 1);
    // Every header card is 80 columns, its number eight digits.
    const std::string& out = c.output[0];
    for (size_t line = 0, pos = 0; line < 21; ++line) {
      const size_t end = out.find("\r\n", pos);
      // Ends the whole test, because npos + 2 would wrap and restart the scan near the beginning.
      ASSERT_NE(end, std::string::npos);
      EXPECT_EQ(end - pos, 80u);
      // The digits fill offsets 72 to 79 of the card, so the first other character must be the CR
      // at offset 80.
      EXPECT_EQ(out.find_first_not_of("0123456789", pos + 72), end);
      pos = end + 2;
    }
  }
  for (const std::string& in : inputs("metrolog_order")) {
    const size_t nul = in.find('\0');
    // Without a NUL, substr(0, npos) gives the whole input to a and b stays empty.
    const std::string a = in.substr(0, nul), b = nul == std::string::npos ? "" : in.substr(nul + 1);
    (void)measurement::reorder_program(a, b);
    const auto r = measurement::reorder_report(b, a);
    EXPECT_GE(r.output.size(), r.leftovers.size());
  }
  for (const std::string& in : inputs("parameter_set")) {
    const auto r = measurement::parse_parameter_set(in);
    EXPECT_LE(r.bad_line, 14);
  }
  for (const std::string& in : inputs("machine_reply")) {
    const auto o = measurement::parse_orientations(in);
    EXPECT_EQ(o.rows.size(), o.offsets.size());
    EXPECT_LE(measurement::parse_machine_config(in).bad_line, 12);
  }
  for (const std::string& in : inputs("section_list")) {
    const auto e = measurement::read_section_element(in, "S1", "Elemento:", "con direcciones");
    // Nine values per line mean eight commas, so two lines need 16; an empty output passes as 0 =
    // 0.
    for (int app_mode : {2, 15})
      for (const std::string& f : measurement::section_files(e, app_mode, -1))
        EXPECT_EQ(std::count(f.begin(), f.end(), ','), 8 * std::count(f.begin(), f.end(), '\n'));
  }
}

}  // namespace
