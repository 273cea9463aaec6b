// Garbled outside files through their readers: menu-activation presets of
// any shape and chain files whose counts disagree with their records. Run
// under the sanitizer build as well. Cases that once failed stay below.

#include <gtest/gtest.h>

#include <random>

#include "app/presets.h"
#include "commands/chain.h"
#include "commands_fixture.h"
#include "geometry/chaining.h"
#include "geometry/records.h"
#include "geometry/store.h"

namespace {

std::string random_text(std::mt19937& gen, size_t max_lines) {
  std::uniform_int_distribution<size_t> lines(0, max_lines), width(0, 120);
  std::uniform_int_distribution<int> byte(1, 255), pick(0, 9);
  std::string s;
  const size_t n = lines(gen);
  for (size_t i = 0; i < n; ++i) {
    if (pick(gen) == 0) s += "OCULTO";
    for (size_t w = width(gen); w > 0; --w) {
      char c = char(byte(gen));
      if (c != '\r' && c != '\n') s += c;
    }
    s += "\r\n";
  }
  return s;
}

}  // namespace

TEST_F(CommandsTest, GarbledPresetsReplaceTheProfileWhollyOrNotAtAll) {
  std::mt19937 gen(12);
  const std::string tad = "c:\\K_T_R\\data\\menuacti.tad";
  const std::string preset = "c:\\K_T_R\\data\\menuacti.tot";
  for (int round = 0; round < 150; ++round) {
    const std::string before = drive.read(tad);
    const std::string text = random_text(gen, round % 3 == 0 ? 400 : 60);
    {
      std::ofstream out(drive.host(preset), std::ios::binary | std::ios::trunc);
      out << text;
    }
    const size_t reports = error_reports().size();
    app::opcion1();
    const std::string after = drive.read(tad);
    if (after != before) {
      EXPECT_GE(after.size(), 648u) << round;
    }
    EXPECT_LE(error_reports().size(), reports + 1) << round;
  }
}

TEST_F(CommandsTest, GarbledChainFilesAreUndoneWithinTheirRecords) {
  auto& g = geometry::model();
  g.curve_table_width = 15, g.curve_real_width = 10, g.curve_state_width = 26, g.curve_end_width = 26;
  geometry::set_curve_rows(40);
  g.curve_count = 40;
  std::mt19937 gen(5);
  std::uniform_int_distribution<int> count(0, 12), order(-3, 20), curve(-40, 40), records(0, 8);
  for (int round = 0; round < 200; ++round) {
    drive.remove(geometry::kChainPath);
    const int n = records(gen);
    std::string bytes;
    for (int r = 0; r < n; ++r) {
      geometry::ChainRecord rec{int16_t(r == 0 ? count(gen) : order(gen)), r == 0 ? count(gen) : curve(gen), 1};
      bytes += geometry::chain_layout.encode(rec);
    }
    {
      std::ofstream out(drive.host(geometry::kChainPath), std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    commands::anulalast();
    commands::buscalast();
    // Nothing is written past the records the file held (a missing header
    // reads as no chain).
    EXPECT_LE(drive.read(geometry::kChainPath).size(), std::max<size_t>(bytes.size(), 8)) << round;
  }
}
