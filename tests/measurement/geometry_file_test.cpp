// Geometry files: the store and the curve tables saved and loaded back, the
// layout read by an independent reader (Python struct), and files that are
// no geometry files refused before anything changes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../geometry/geo_fixture.h"
#include "cad_io/file_menu.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "geometry/store.h"
#include "measurement/geometry_file.h"

namespace {

std::vector<double> reals_of(const std::string& bytes) {
  std::vector<double> v(bytes.size() / 8);
  if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * 8);
  return v;
}

class GeometryFile : public GeoTest {
 protected:
  // Two curves in the store: a straight line and a two-segment cubic.
  void two_curves() {
    ASSERT_GT(add_curve({{{0, 0, 0}, {10, 0, 0}}}), 0);
    ASSERT_GT(add_curve({{{0, 0, 0}, {1, 2, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 3, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}}}), 0);
  }
  std::string host(const char* p) { return drive.host(p).string(); }
  static constexpr const char* kFile = "c:\\K_T_R\\temp\\part.geo";
};

TEST_F(GeometryFile, AnEmptyStoreSavesSixRecords) {
  ASSERT_TRUE(started);
  geometry::Model& g = geometry::model();
  g.geo_last_record = 0;
  g.curve_count = 0;
  g.store_curve_count = 0;
  measurement::write_geometry_file(kFile);
  EXPECT_EQ(reals_of(drive.read(kFile)), (std::vector<double>{0, 0, 15, 10, 26, 26}));
  const measurement::GeometryLoad r = measurement::read_geometry_file(kFile);
  EXPECT_TRUE(r.error.empty());
  EXPECT_EQ(g.geo_last_record, 0);
  EXPECT_EQ(g.curve_count, 0);
}

TEST_F(GeometryFile, SavedGeometryComesBackAndPythonReadsTheSameRecords) {
  ASSERT_TRUE(started);
  two_curves();
  geometry::Model& g = geometry::model();
  g.curve_table.at(12, 1) = 7;  // a drawing mark, cleared by the load
  const int last = g.geo_last_record, count = g.curve_count;
  std::vector<double> store;
  for (int r = 2; r <= last; ++r) store.push_back(geometry::geo_get(r));
  const auto table = g.curve_table;
  const auto reals = g.curve_real_table;
  const auto ends = g.curve_end_table;

  // An older, longer file of that name leaves no tail behind.
  drive.write_text(kFile, std::string(100000, 'x'));
  measurement::write_geometry_file(kFile);
  const std::string bytes = drive.read(kFile);
  EXPECT_EQ(bytes.size(), size_t(8 * (last + 6 + count * (15 + 10 + 26 + 26))));

  // Python's struct: record 1 is L, then the store, the counts and widths.
  const std::string script =
      "import struct,sys\n"
      "b=open(sys.argv[1],'rb').read()\n"
      "v=struct.unpack('<%dd'%(len(b)//8),b)\n"
      "L=int(v[0]);print(L);print(' '.join(repr(x) for x in v[1:L]));print(' '.join(repr(x) for x in v[L:L+6]))\n";
  const std::string py = drive.host("c:\\K_T_R\\temp\\read.py").string();
  std::ofstream(py) << script;
  FILE* p = popen((std::string(MEASUREMENT_PYTHON) + " " + py + " " + host(kFile)).c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[1 << 16];
  std::string out;
  while (fgets(buf, sizeof buf, p)) out += buf;
  ASSERT_EQ(pclose(p), 0);
  std::istringstream in(out);
  int py_last = 0;
  in >> py_last;
  EXPECT_EQ(py_last, last);
  for (double v : store) {
    double w = 0;
    in >> w;
    EXPECT_EQ(w, v);
  }
  double counts[6];
  for (double& c : counts) in >> c;
  EXPECT_EQ(counts[0], count);
  EXPECT_EQ(counts[2], 15);
  EXPECT_EQ(counts[5], 26);

  // A later run: the tables emptied, the store overwritten, then the load.
  g.curve_count = 0;
  g.curve_table.resize(15, 0);
  for (int r = 2; r <= last; ++r) geometry::geo_put(r, -1);
  const measurement::GeometryLoad r = measurement::read_geometry_file(kFile);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.width_changes, 0);
  EXPECT_EQ(g.curve_count, count);
  EXPECT_EQ(g.geometry_loaded, 1);
  for (int k = 2; k <= last; ++k) EXPECT_EQ(geometry::geo_get(k), store[size_t(k - 2)]) << k;
  for (int c = 1; c <= count; ++c) {
    for (int f = 1; f <= 15; ++f)
      EXPECT_EQ(g.curve_table.at(f, c), f == 12 || f == 13 ? 0 : table.at(f, c)) << f << "," << c;
    for (int f = 1; f <= 10; ++f) EXPECT_EQ(g.curve_real_table.at(f, c), reals.at(f, c));
    for (int f = 1; f <= 26; ++f) EXPECT_EQ(g.curve_end_table.at(f, c), ends.at(f, c));
  }
  // The loaded curves are registered: curvas.par holds a record per curve.
  EXPECT_GE(drive.read(geometry::kCurveParametersPath).size(), size_t(count) * 152);
}

// Files that are no geometry files: nothing changes, the refusal names the
// file and the record.
TEST_F(GeometryFile, ForeignFilesAreRefusedBeforeAnythingChanges) {
  ASSERT_TRUE(started);
  two_curves();
  geometry::Model& g = geometry::model();
  const int last = g.geo_last_record, count = g.curve_count;
  const double first = geometry::geo_get(2);
  auto reals = [](std::vector<double> v) {
    std::string b(v.size() * 8, '\0');
    std::memcpy(b.data(), v.data(), b.size());
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    int record;
  };
  const Case cases[] = {
      {"empty", "", 1},
      {"text", std::string("not a geometry file").append(45, ' '), 1},
      {"record 1 past the end", reals({50, 0, 0, 15, 10, 26, 26}), 1},
      {"a width of 0", reals({1, 0, 0, 0, 10, 26, 26}), 4},
      {"a fractional count", reals({1, 0.5, 0, 15, 10, 26, 26}), 2},
      {"tables past the end", reals({1, 3, 0, 15, 10, 26, 26}), 8},
  };
  for (const Case& c : cases) {
    std::ofstream(host(kFile), std::ios::binary) << c.bytes;
    const measurement::GeometryLoad r = measurement::read_geometry_file(kFile);
    EXPECT_NE(r.error.find("part.geo"), std::string::npos) << c.what;
    const std::string at = frame::text(6911) + std::to_string(c.record);
    EXPECT_EQ(r.error.substr(r.error.size() - at.size()), at) << c.what << ": " << r.error;
    EXPECT_EQ(g.geo_last_record, last) << c.what;
    EXPECT_EQ(g.curve_count, count) << c.what;
    EXPECT_EQ(geometry::geo_get(2), first) << c.what;
  }
  // Through the menu: one message, and the missing file creates nothing.
  const size_t before = drive.boxes().count();
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\missing.geo"));
  cad_io::leevda_Click(15);
  EXPECT_EQ(g.curve_count, count);
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\missing.geo"));
  int messages = 0;
  for (size_t i = before; i < drive.boxes().count(); ++i)
    messages += drive.boxes().asked(i).kind == platform::ScriptedDialogs::Record::kMessage;
  EXPECT_EQ(messages, 1);
}

// A name typed without an extension is saved with the filter's ".geo", so
// that the load's own filter shows it; a name with one keeps it.
TEST_F(GeometryFile, SavingThroughTheMenuAddsTheExtensionOfItsFilter) {
  ASSERT_TRUE(started);
  two_curves();
  geometry::Model& g = geometry::model();
  const int count = g.curve_count;
  for (const auto& [typed, written] : {std::pair{"c:\\K_T_R\\temp\\part", "c:\\K_T_R\\temp\\part.geo"},
                                       {"c:\\K_T_R\\temp\\v1.2\\part", "c:\\K_T_R\\temp\\v1.2\\part.geo"},
                                       {"c:\\K_T_R\\temp\\part.old", "c:\\K_T_R\\temp\\part.old"}}) {
    SCOPED_TRACE(typed);
    std::filesystem::create_directories(drive.host("c:\\K_T_R\\temp\\v1.2"));
    drive.boxes().queue(rt::Bytes(typed));
    cad_io::leevda_Click(14);
    ASSERT_TRUE(drive.exists(written));
    EXPECT_FALSE(std::string(typed) != written && drive.exists(typed));
  }
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\part.geo"));
  cad_io::leevda_Click(15);
  EXPECT_EQ(g.curve_count, count);
  EXPECT_EQ(drive.boxes().asked(drive.boxes().count() - 1).file.filter, frame::text(798, 799));
}

// File item 15 in another process: geo-dump loads the saved file and draws
// the two curves from it; a file that is none is refused.
TEST_F(GeometryFile, GeoDumpLoadsASavedFile) {
  ASSERT_TRUE(started);
  two_curves();
  measurement::write_geometry_file(kFile);
  auto dump = [](const std::string& file, std::string& out) {
    FILE* p = popen((std::string(GEO_DUMP) + " --geo " + file + " 2>&1").c_str(), "r");
    char buf[1 << 16];
    while (fgets(buf, sizeof buf, p)) out += buf;
    return pclose(p);
  };
  std::string out;
  ASSERT_EQ(dump(host(kFile), out), 0) << out;
  size_t curves = 0;
  for (size_t at = out.find("\"kind\":\"curve\""); at != std::string::npos; at = out.find("\"kind\":\"curve\"", at + 1))
    ++curves;
  EXPECT_EQ(curves, 2u) << out;
  EXPECT_NE(out.find("\"at_parameter\":[[0,0,0]"), std::string::npos) << out;
  std::ofstream(host("c:\\K_T_R\\temp\\junk.geo"), std::ios::binary) << std::string(64, 'j');
  std::string refused;
  EXPECT_NE(dump(host("c:\\K_T_R\\temp\\junk.geo"), refused), 0) << refused;
}

TEST_F(GeometryFile, OtherWidthsAreTakenWithAMessageEach) {
  ASSERT_TRUE(started);
  geometry::Model& g = geometry::model();
  g.geo_last_record = 1;
  // L = 1, one curve, widths 16, 10, 26 and 27: two differ.
  std::vector<double> v{1, 1, 1, 16, 10, 26, 27};
  v.resize(v.size() + 16 + 10 + 26 + 27, 2.0);
  std::string b(v.size() * 8, '\0');
  std::memcpy(b.data(), v.data(), b.size());
  std::ofstream(host(kFile), std::ios::binary) << b;
  const measurement::GeometryLoad r = measurement::read_geometry_file(kFile);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.width_changes, 2);
  EXPECT_EQ(g.curve_table_width, 16);
  EXPECT_EQ(g.curve_end_width, 27);
  EXPECT_EQ(g.curve_table.at(16, 1), 2);
  EXPECT_EQ(g.curve_table.at(12, 1), 0);
}

}  // namespace
