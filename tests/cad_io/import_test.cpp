// The readers and writers inside the program: VDA-FS into the store and back
// out, NC programs into the tool path, the curve commands, and the menu
// entries with their dialogs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <QComboBox>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

#include "../geometry/geo_fixture.h"
#include "../view/view_fixture.h"
#include "cad_io/curve_commands.h"
#include "cad_io/file_menu.h"
#include "cad_io/tool_path_write.h"
#include "cad_io/vda_import.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "forms/forms.h"
#include "frame/kept_files.h"
#include "frame/working_files.h"
#include "geometry/records.h"
#include "machining/tool_path_records.h"
#include "runtime/memory.h"
#include "runtime/record.h"
#include "support/write_fault.h"

namespace {

using geometry::model;

class CadIo : public GeoTest {
 protected:
  CadIo() { cad_io::state() = {}; }
  static constexpr const char* kFile = "c:\\K_T_R\\temp\\part.vda";
  // Reads a VDA-FS text through the file menu's entry, the dialog answering kFile.
  void read_vda(const std::string& text) {
    drive.write_text(kFile, text);
    drive.boxes().queue(rt::Bytes(kFile));
    cad_io::gesvdb_new();
  }
  // The messages of a read of kFile whose store cannot grow (its disk full).
  std::vector<std::string> messages_of_read_on_full_disk() {
    const size_t from = drive.boxes().count();
    {
      testing_support::FileSizeLimit full(std::filesystem::file_size(drive.host(kStore)) + 8);
      drive.boxes().queue(rt::Bytes(kFile));
      cad_io::gesvdb_new();
    }
    return testing_support::messages_from(drive.boxes(), from);
  }
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& r : drive.boxes().records())
      if (r.kind == platform::ScriptedDialogs::Record::kMessage) out.push_back(r.message.text);
    return out;
  }
  // Segment coefficients of a stored curve.
  static cad_io::CurveSegments segments(int c) { return geometry::read_segments(model().curve_table.at(10, c)); }
};

const char* const kPart =
    "ORVASK = HEADER / 1\n"
    "free text\n"
    "C1 = CURVE / 2, 0., 1., 2.,\n"
    " 2, 0., 10., 0., 0., 0., 0.,\n"
    " 2, 10., 0., 0., 10., 0., 0.\n"
    "P1 = POINT / 1., 2.5, -3.\n"
    "K1 = CIRCLE / 0, 0, 0, 10, 1, 0, 0, 0, 1, 0, 0, 360\n"
    "BAD = CURVE / 1, 3., 3., 2, 0., 1., 0., 0., 0., 0.\n";

TEST_F(CadIo, VdaFileLandsInTheStoreInOneWriteAndIsRegistered) {
  ASSERT_TRUE(started);
  const int last = model().geo_last_record;
  read_vda(kPart);
  EXPECT_EQ(model().curve_count, 2);
  EXPECT_EQ(model().store_curve_count, 2);
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], 1);
  EXPECT_GT(model().geo_last_record, last);
  // The file holds what the memory image holds: one block written at its end.
  const std::vector<double> file = store_file();
  ASSERT_GE(int(file.size()) - 1, model().geo_last_record);
  const int b = model().curve_table.at(10, 1);
  EXPECT_EQ(file[size_t(b + 1)], 10);
  EXPECT_EQ(file[size_t(b + 15)], 2);
  // Registered: end points of the polyline and the circle.
  EXPECT_NEAR(model().curve_end_table.at(4, 1), 10, 1e-12);
  EXPECT_NEAR(model().curve_end_table.at(5, 1), 10, 1e-12);
  EXPECT_NEAR(model().curve_end_table.at(1, 2), 10, 1e-9);
  EXPECT_EQ(model().current_radius, 10);
  // Both rows have their record in curvas.par, in their own slot.
  const std::string par = drive.read(geometry::kCurveParametersPath);
  ASSERT_GE(par.size(), 2u * geometry::kCurveParameterSlot);
  for (int c : {1, 2}) {
    const auto rec = geometry::decode_curve_parameters(
        std::string_view(par).substr(size_t(c - 1) * geometry::kCurveParameterSlot, geometry::kCurveParameterSlot));
    EXPECT_EQ(rec.tail.block_count, c == 1 ? 2 : 4);
    EXPECT_EQ(rec.tail.registered, -1);
  }
  // One box names the bad statement and its line; the count is on lastcommand.
  const auto m = messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NE(m[0].find("BAD"), std::string::npos);
  EXPECT_NE(m[0].find("8"), std::string::npos);
  EXPECT_EQ(rt::from_qstring(forms::Vorlan().lastcommand->text()), frame::text(1507) + "3" + frame::text(1508));
  EXPECT_EQ(cad_io::state().curve_names[1], "C1");
}

// The entity list shows each listed entity's row, kind, entry, level, name
// and mark (curves a CONS takes over, CONS and a surface a face takes over
// are not listed, and leave gaps in the entries); a text set in a cell
// later, and a copy of the cell, keep it.
TEST_F(CadIo, TheEntityListShowsTheReadEntitiesAndTakesEdits) {
  ASSERT_TRUE(started);
  const std::string surf = "S1 = SURF / 1, 1, 0., 1., 0., 1.,\n 2, 2, 0., 1., 0., 0., 0., 0., 1., 0., 0., 0., 0., 0.\n";
  const auto curve = [](const char* name) { return std::string(name) + " = CURVE / 1, 0., 1., 2, 0., 1., 0., 0., 0., 0.\n"; };
  const auto cons = [](const char* name, const char* c) {
    return std::string(name) + " = CONS / S1, " + c + ", 0., 1., 1, 0., 1., 2, 0., 1., 0., 0.\n";
  };
  const struct {
    std::string file;
    std::vector<std::string> names, entries;
  } cases[] = {
      {kPart, {"C1", "K1", "BAD"}, {"1", "2", "3"}},
      {surf + curve("C1") + cons("K1", "C1") + curve("C2") + "F1 = FACE / S1, 1, 1, K1, 0., 1.\n" + curve("C3") +
           cons("K2", "C3") + curve("C4"),
       {"C2", "F1", "C4"},
       {"4", "5", "8"}},
  };
  forms::FlexGrid* grid = forms::misco().flex1;
  const auto cell = [&](int r, int c) { return grid->item(r, c) ? rt::from_qstring(grid->item(r, c)->text()) : "-"; };
  for (const auto& c : cases) {
    read_vda(c.file);
    ASSERT_EQ(grid->rowCount(), int(c.names.size()) + 2) << c.file;
    std::vector<std::string> names, entries;
    for (int r = 1; r <= grid->rowCount() - 2; ++r) {
      EXPECT_EQ(cell(r, 1), std::to_string(r));
      EXPECT_EQ(cell(r, 2), frame::text(1992));
      EXPECT_EQ(cell(r, 4), "0");
      EXPECT_EQ(cell(r, 6), "SI");
      names.push_back(cell(r, 5));
      entries.push_back(cell(r, 3));
    }
    EXPECT_EQ(names, c.names) << c.file;
    EXPECT_EQ(entries, c.entries) << c.file;
  }
  read_vda(kPart);
  grid->item(2, 6)->setText(QStringLiteral("NO"));
  EXPECT_EQ(cell(2, 6), "NO");
  grid->item(3, 3)->setText(QStringLiteral("9"));
  EXPECT_EQ(cell(3, 3), "9");
  EXPECT_EQ(cell(2, 3), "2");
  std::unique_ptr<QTableWidgetItem> copy(grid->item(1, 5)->clone());
  EXPECT_EQ(rt::from_qstring(copy->text()), "C1");
  EXPECT_EQ(rt::from_qstring(grid->item(1, 5)->data(Qt::EditRole).toString()), "C1");
}

// 64-bit FNV-1a, to pin the exact bytes a read leaves behind.
uint64_t fnv(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
  const auto* b = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}
template <class T>
uint64_t table_hash(const geometry::CurveTable<T>& t, int last) {
  uint64_t h = fnv(nullptr, 0);
  for (int c = 0; c <= last; ++c)
    for (int f = 0; f <= t.width(); ++f) h = fnv(&t.at(f, c), sizeof(T), h);
  return h;
}

// Curves of orders 1 to 7 over uneven parameters, circles (whole, partial,
// through 0 degrees) and points: the store file, curvas.par, puntos.par and
// the four curve tables after the read must not change by a single bit when
// the reading and registration are made faster.
TEST_F(CadIo, ReadLeavesExactlyTheSameBytesInStoreAndTables) {
  ASSERT_TRUE(started);
  read_vda(
      "H = HEADER / 1\n"
      "text\n"
      "C1 = CURVE / 3, -1.25, 0.3, 0.31, 7.,\n"
      " 4, 1.5, 2.25, -0.75, 0.125, -3.1, 0.7, 1.3, -0.2,\n"
      " 0.001, 0.3, -0.7, 0.11,\n"
      " 2, 3.625, 1.1, -2.95, 0.6, -0.8182, 0.5,\n"
      " 7, 4.72, -0.3, 0.02, 0.003, -0.0004, 0.00005, -0.000006,\n"
      " -2.4, 0.9, -0.1, 0.01, 0.2, -0.03, 0.004,\n"
      " -0.3182, 0.21, 0.017, -0.0019, 0.00023, 0.0, 1e-7\n"
      "P1 = POINT / 1.1, -2.2, 3.3333333\n"
      "C2 = CURVE / 2, 0., 1., 2., 3, 5.5, -2., 0.25,\n"
      " 1., 0., -0.5, 2.2, 1.1, 0.3,\n"
      " 1, 3.75, 0.5, 2.3\n"
      "K1 = CIRCLE / 1.5, -2.5, 0.75, 12.5, 1, 0, 0, 0, 0.6, 0.8, 0, 360\n"
      "K2 = CIRCLE / -4, 3, 2, 7.25, 0.8, 0.6, 0, -0.6, 0.8, 0, 30, 200\n"
      "P2 = POINT / -1e3, 0.5, 12345.678\n"
      "K3 = CIRCLE / 0, 0, -1, 3, 0, 1, 0, 0, 0, 1, 300, 45\n"
      "C3 = CURVE / 1, 2., 4., 5, 1., 2., -3., 0.5, 0.25,\n"
      " 0., 1., 0., 0., -1., 9., 0.5, 0.1, 0.01, 0.001\n"
      "P3 = POINT / 0, 0, 0\n");
  ASSERT_EQ(model().curve_count, 6);
  ASSERT_EQ(frame::state().int_settings[frame::kStoredPointCount], 3);
  const int n = model().curve_count;
  auto file = [&](const char* path) {
    const std::string b = drive.read(path);
    return fnv(b.data(), b.size());
  };
  const uint64_t got[] = {file(kStore), file(geometry::kCurveParametersPath), file(geometry::kStoredPointsPath),
                          table_hash(model().curve_table, n), table_hash(model().curve_real_table, n),
                          table_hash(model().curve_state_table, n), table_hash(model().curve_end_table, n)};
  const uint64_t want[] = {2360870253117180877ull,  11306279474504821916ull, 9309062347424630095ull,
                            4765774488233579048ull,  15064007614899709079ull, 13224509475093871426ull,
                            15669814969865734905ull};
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << "hash " << i;
}

// Rows that curves given up left behind hold their values still: a read
// into them clears what the registration leaves zero (flat curves' heights,
// closing, marks), as a read into rows the tables gain has zeros there.
TEST_F(CadIo, AReadOverRowsLeftByCurvesGivenUpClearsWhatTheyHeld) {
  ASSERT_TRUE(started);
  const std::string flat =
      "C1 = CURVE / 1, 0., 1., 2, 0., 1., 0., 1., 0., 0.\n"
      "C2 = CURVE / 1, 0., 1., 2, 5., -1., 2., 0.5, 0., 0.\n"
      "K1 = CIRCLE / 0, 0, 0, 10, 1, 0, 0, 0, 1, 0, 0, 360\n";
  auto& g = model();
  const auto fields = [&g] {
    std::vector<double> v;
    for (int c = 1; c <= 3; ++c) {
      for (int f : {1, 2, 3, 4, 5, 6, 7, 12, 13}) v.push_back(g.curve_table.at(f, c));
      for (int f = 1; f <= 5; ++f) v.push_back(g.curve_real_table.at(f, c));
      for (int f : {1, 7, 8, 9, 10, 20}) v.push_back(g.curve_state_table.at(f, c));
      for (int f = 1; f <= 20; ++f)
        if (f != 7 && f != 8) v.push_back(g.curve_end_table.at(f, c));
    }
    return v;
  };
  read_vda(flat);
  ASSERT_EQ(g.curve_count, 3);
  const std::vector<double> into_new_rows = fields();
  for (int c = 1; c <= g.curve_state_table.last_curve(); ++c) {
    for (int f : {1, 2, 3, 4, 5, 6, 7, 12, 13}) g.curve_table.at(f, c) = 7;
    for (int f = 1; f <= 5; ++f) g.curve_real_table.at(f, c) = 7;
    for (int f : {1, 7, 8, 9, 10, 20}) g.curve_state_table.at(f, c) = 7;
    for (int f = 1; f <= 20; ++f) g.curve_end_table.at(f, c) = 7;
  }
  g.curve_count = g.store_curve_count = 0;
  read_vda(flat);
  ASSERT_EQ(g.curve_count, 3);
  EXPECT_EQ(fields(), into_new_rows);
}

// A long read registers its rows into the pages its statements gave up:
// every row holds what registering it again gives, its base names its
// element, and no page stays kept after the read.
TEST_F(CadIo, ALongReadHoldsTheRowsThatRegisteringThemAgainGives) {
  ASSERT_TRUE(started);
  constexpr int kCurves = 3000;
  std::string text;
  for (int k = 1; k <= kCurves; ++k) {
    char line[128];
    std::snprintf(line, sizeof line, "C%d = CURVE / 1, 0., 1., 2, %d., 0.5, %d.5, 0.25, %d., -0.125\n", k, k % 97,
                  k % 89, k % 7 - 3);
    text += line;
  }
  read_vda(text);
  auto& g = model();
  ASSERT_EQ(g.curve_count, kCurves);
  EXPECT_EQ(rt::kept_page_bytes(), 0u);
  const auto fields = [&g] {
    std::vector<double> v;
    for (int c = 1; c <= kCurves; ++c) {
      for (int f = 1; f <= 5; ++f) v.push_back(g.curve_real_table.at(f, c));
      for (int f : {1, 7, 8, 9, 10, 20}) v.push_back(g.curve_state_table.at(f, c));
      for (int f = 1; f <= 20; ++f)
        if (f != 7 && f != 8) v.push_back(g.curve_end_table.at(f, c));
    }
    return v;
  };
  const std::vector<double> read = fields();
  for (int c = 1; c <= kCurves; ++c) {
    const int base = g.curve_table.at(10, c);
    ASSERT_EQ(geometry::geo_get(base + 1), 10.0) << c;
    ASSERT_EQ(geometry::geo_get(base + 15), 1.0) << c;
    for (int f = 1; f <= 5; ++f) g.curve_real_table.at(f, c) = 7;
    for (int f : {1, 7, 8, 9, 10, 20}) g.curve_state_table.at(f, c) = 7;
    for (int f = 1; f <= 20; ++f) g.curve_end_table.at(f, c) = 7;
  }
  geometry::nuevacurvas(1, kCurves);
  EXPECT_EQ(fields(), read);
}

// Each read names its own rows after those read before, whether the list of
// names ends at the last row or runs on past it.
TEST_F(CadIo, EachReadNamesItsRowsAndKeepsTheNamesBefore) {
  ASSERT_TRUE(started);
  const std::string segment = ", 0., 1., 2, 0., 1., 0., 1., 0., 0.\n";
  read_vda("C1 = CURVE / 1" + segment + "C2 = CURVE / 1" + segment);
  read_vda("D1 = CURVE / 1" + segment);
  auto& names = cad_io::state().curve_names;
  ASSERT_EQ(model().curve_count, 3);
  EXPECT_EQ(names, (std::vector<std::string>{"", "C1", "C2", "D1"}));
  // Names past the last row (rows given up since) make way for the new ones.
  names.resize(9, "GONE");
  read_vda("E1 = CURVE / 1" + segment + "E2 = CURVE / 1" + segment);
  ASSERT_EQ(model().curve_count, 5);
  EXPECT_EQ(names, (std::vector<std::string>{"", "C1", "C2", "D1", "E1", "E2"}));
}

TEST_F(CadIo, StoppedReadStoresNothing) {
  ASSERT_TRUE(started);
  cad_io::LineReader in = cad_io::LineReader::from_text(kPart);
  std::string e;
  int64_t l = 0;
  auto statements = cad_io::read_vda_statements(in, e, l);
  cad_io::VdaImportSettings s;
  s.stop = [](size_t, size_t) { return true; };
  cad_io::VdaImport out;
  const int last = model().geo_last_record;
  cad_io::store_vda(std::move(statements), s, out);
  EXPECT_TRUE(out.stopped);
  EXPECT_EQ(model().curve_count, 0);
  EXPECT_EQ(model().geo_last_record, last);
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], 0);
}

// A read whose store cannot grow (its disk full) stops there with one
// message naming the temp folder: the program goes on with the store and
// the curves it had, and the same read goes through once there is room.
TEST_F(CadIo, AReadOnAFullDiskStopsWithOneMessageAndStoresNothing) {
  ASSERT_TRUE(started);
  drive.write_text(kFile, kPart);
  const int last = model().geo_last_record;
  EXPECT_EQ(messages_of_read_on_full_disk(),
            std::vector<std::string>{frame::working_write_failure_text(kStore, rt::kDeviceIoError)});
  EXPECT_EQ(model().curve_count, 0);
  EXPECT_EQ(model().geo_last_record, last);
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], 0);
  read_vda(kPart);
  EXPECT_EQ(model().curve_count, 2);
}

// The same for a read large enough that the store is written while the
// curves are registered: once the store's write has failed, the curve
// tables, the curve records and the store's image are as before the read.
TEST_F(CadIo, ALargeReadOnAFullDiskLeavesTheTablesRecordsAndImageAsTheyWere) {
  ASSERT_TRUE(started);
  read_vda(kPart);
  ASSERT_EQ(model().curve_count, 2);
  std::string text = "LARGE = HEADER / 1\n";
  for (int k = 1; k <= 6000; ++k)
    text += "C" + std::to_string(k) + " = CURVE / 1, 0., 1., 2, " + std::to_string(k % 97) + ".5, 0.5, " +
            std::to_string(k / 97) + ".,  0.25, 0., 0.\n";
  drive.write_text(kFile, text);
  const std::string parameters(geometry::kCurveParametersPath.view());
  const std::string store = drive.read(kStore), records = drive.read(parameters);
  const std::vector<double> image = geometry::geo_records();
  const int last = model().geo_last_record, rows = model().curve_end_table.last_curve(),
            table_rows = model().curve_table.last_curve();
  EXPECT_EQ(messages_of_read_on_full_disk(),
            std::vector<std::string>{frame::working_write_failure_text(kStore, rt::kDeviceIoError)});
  EXPECT_EQ(model().curve_count, 2);
  EXPECT_EQ(model().store_curve_count, 2);
  EXPECT_EQ(model().geo_last_record, last);
  EXPECT_EQ(model().curve_end_table.last_curve(), rows);
  EXPECT_EQ(model().curve_table.last_curve(), table_rows);
  EXPECT_TRUE(drive.read(parameters) == records);
  EXPECT_TRUE(geometry::geo_records() == image);
  EXPECT_EQ(drive.read(kStore).substr(0, store.size()), store);
  drive.boxes().queue(rt::Bytes(kFile));
  cad_io::gesvdb_new();
  ASSERT_EQ(model().curve_count, 6002);
  EXPECT_EQ(store_file(), geometry::geo_records());
  EXPECT_NEAR(model().curve_end_table.at(4, 6002), 6000 % 97 + 1.0, 1e-9);
}

// A read that could not open its file stays pending: the entity list's
// button starts it again once the file is there.
TEST_F(CadIo, ListButtonStartsAPendingReadAgain) {
  ASSERT_TRUE(started);
  drive.boxes().queue(rt::Bytes(kFile));
  cad_io::gesvdb_new();
  EXPECT_EQ(cad_io::state().vda_file_loaded, 1);
  EXPECT_EQ(model().curve_count, 0);
  // Still missing at the press: told again, then no longer pending, so a
  // second press tells nothing.
  const size_t told = messages().size();
  forms::misco().Command1[0]->click();
  EXPECT_EQ(cad_io::state().vda_file_loaded, 0);
  EXPECT_EQ(messages().size(), told + 1);
  forms::misco().Command1[0]->click();
  EXPECT_EQ(messages().size(), told + 1);
  drive.boxes().queue(rt::Bytes(kFile));
  cad_io::gesvdb_new();
  ASSERT_EQ(cad_io::state().vda_file_loaded, 1);
  drive.write_text(kFile, kPart);
  forms::misco().Command1[0]->click();
  EXPECT_EQ(cad_io::state().vda_file_loaded, 0);
  EXPECT_EQ(model().curve_count, 2);
}

// The element list opens beside the main window, not over its menus, with
// its own controls; where the list fits itself to its grid (not in the
// general application) the grid spans the window once the rows are in. A
// list the user has moved stays where it is.
// The records of a read are made behind a copy of the store's image: a
// stopped read leaves image and file as they were, and a second read lands
// behind the first, the file and the image agreeing record for record.
TEST_F(CadIo, ASecondReadLandsBehindTheFirstAndAStoppedOneLeavesTheStore) {
  ASSERT_TRUE(started);
  read_vda(kPart);
  const std::vector<double> first = geometry::geo_records();
  ASSERT_EQ(store_file(), first);

  cad_io::LineReader in = cad_io::LineReader::from_text(kPart);
  std::string e;
  int64_t l = 0;
  cad_io::VdaImportSettings s;
  s.stop = [](size_t, size_t) { return true; };
  cad_io::VdaImport stopped;
  cad_io::store_vda(cad_io::read_vda_statements(in, e, l), s, stopped);
  ASSERT_TRUE(stopped.stopped);
  EXPECT_EQ(geometry::geo_records(), first);
  EXPECT_EQ(store_file(), first);

  read_vda(kPart);
  const std::vector<double> both = geometry::geo_records();
  EXPECT_EQ(store_file(), both);
  ASSERT_GT(both.size(), 2 * first.size() - 2);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin()));
  ASSERT_EQ(model().curve_count, 4);
  EXPECT_EQ(model().curve_table.at(10, 3), int(first.size()));
  for (int f = 1; f <= 20; ++f) EXPECT_EQ(model().curve_end_table.at(f, 4), model().curve_end_table.at(f, 2)) << f;
}

// The caller's work beside the conversion (the entity list) runs on the
// calling thread with the read's index, and so does every asking of stop:
// the read stores what a read without it stores, a stop asked for by then
// stops it even when the conversion was done first, and a failure of the
// caller's work stores nothing and leaves no helper running.
TEST_F(CadIo, WorkBesideTheConversionRunsOnTheCallingThreadAndLeavesTheReadAsItWas) {
  ASSERT_TRUE(started);
  const auto caller = std::this_thread::get_id();
  std::vector<std::thread::id> stop_threads;
  size_t listed = 0;
  const auto store = [&](bool stop, bool fail) {
    cad_io::LineReader in = cad_io::LineReader::from_text(kPart);
    std::string e;
    int64_t l = 0;
    cad_io::VdaImportSettings s;
    s.meanwhile = [&](const cad_io::VdaIndex& index) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      listed = index.entries.size();
      if (fail) throw std::runtime_error("list");
    };
    s.stop = [&, stop](size_t, size_t) {
      stop_threads.push_back(std::this_thread::get_id());
      return stop;
    };
    cad_io::VdaImport out;
    cad_io::store_vda(cad_io::read_vda_statements(in, e, l), s, out);
    return out;
  };
  read_vda(kPart);
  const std::vector<double> first = geometry::geo_records();

  EXPECT_TRUE(store(true, false).stopped);
  EXPECT_THROW(store(false, true), std::runtime_error);
  EXPECT_EQ(listed, 3u);  // C1, K1 and BAD
  EXPECT_EQ(model().curve_count, 2);
  EXPECT_EQ(geometry::geo_records(), first);
  EXPECT_EQ(store_file(), first);
  ASSERT_FALSE(stop_threads.empty());
  for (const std::thread::id& t : stop_threads) EXPECT_EQ(t, caller);

  EXPECT_FALSE(store(false, false).stopped);
  ASSERT_EQ(model().curve_count, 4);
  const std::vector<double> both = geometry::geo_records();
  EXPECT_EQ(store_file(), both);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin()));
  EXPECT_EQ(model().curve_table.at(10, 3), int(first.size()));
  for (int c : {3, 4})
    for (int f = 1; f <= 20; ++f)
      EXPECT_EQ(model().curve_end_table.at(f, c), model().curve_end_table.at(f, c - 2)) << c << " " << f;
}

TEST_F(CadIo, TheElementListOpensBesideTheMainWindowFittedToItsGrid) {
  ASSERT_TRUE(started);
  forms::miscoForm& m = forms::misco();
  const QRect main = forms::Vorlan().frameGeometry();
  for (const int mode : {2, 22}) {
    SCOPED_TRACE(mode);
    frame::state().app_mode = mode;
    read_vda(kPart);
    ASSERT_TRUE(m.isVisible());
    EXPECT_EQ(m.windowTitle(), rt::to_qstring(frame::text(1147)));
    EXPECT_EQ(m.flex1->item(0, 1)->text(), rt::to_qstring(frame::text(1148)));
    for (QWidget* w : std::initializer_list<QWidget*>{m.List1, m.Combo1, m.Command1[0]}) EXPECT_TRUE(w->isVisibleTo(&m));
    QMenuBar* menus = forms::Vorlan().menuBar();
    EXPECT_FALSE(m.frameGeometry().intersects(QRect(menus->mapToGlobal(QPoint(0, 0)), menus->size())));
    EXPECT_GT(m.frameGeometry().right(), main.left() + main.width() / 2);
    EXPECT_TRUE(m.screen()->availableGeometry().contains(m.frameGeometry().topLeft()));
    if (mode == 22) {
      EXPECT_LE(m.width() - m.flex1->width(), 100 / 15 + 1);
      EXPECT_LE(m.flex1->geometry().bottom(), m.height());
    }
  }
  m.move(40, 50);
  read_vda(kPart);
  EXPECT_EQ(m.pos(), QPoint(40, 50));
}

TEST_F(CadIo, RefusedFileStoresNothingAndSaysWhere) {
  ASSERT_TRUE(started);
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\missing.vda"));
  cad_io::gesvdb_new();
  EXPECT_EQ(model().curve_count, 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("missing.vda"), std::string::npos);
  // A card longer than 80 columns: the whole statements before it stay.
  read_vda("C1 = CURVE / 1, 0., 1., 2, 0., 1., 0., 0., 0., 0.\n" + std::string(90, 'X') + "\nP1 = POINT / 1,2,3\n");
  EXPECT_EQ(model().curve_count, 1);
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], 0);
  EXPECT_NE(messages().back().find("(" + frame::text(1512) + " 2)"), std::string::npos);
}

// Every message of a reader names the file it read, and the line where it
// concerns one; a file that is empty or no program of the reader's dialect
// is refused whole, so nothing of it reaches the tool path.
TEST_F(CadIo, ReaderMessagesNameTheFileAndRefuseWhatIsNoProgram) {
  ASSERT_TRUE(started);
  std::string noise(20000, '\0');
  std::mt19937 random(35);
  for (char& c : noise) c = char(random());
  enum Reader { kVda, kIso, kTnc };
  struct Case {
    const char* what;
    Reader reader;
    std::string bytes;
    int text;   // of the one message
    int line;   // the line it names, 0: none
    int moves;  // tool-path records added
  } cases[] = {
      {"empty VDA-FS file", kVda, "", 1514, 0, 0},
      {"VDA-FS file cut short", kVda, "P1 = POINT / 1, 2, 3\r\nC1 = CURVE / 1, 0., 1.,", 1509, 2, 0},
      {"empty ISO program", kIso, "\r\n  \r\n", 1514, 0, 0},
      {"random bytes as ISO", kIso, noise, 1515, -1, 0},
      {"a text as ISO", kIso, "Dear user,\r\nthe 3 programs follow.\r\nG1 X5\r\n", 1515, 1, 0},
      {"a TNC program as ISO", kIso, "0 BEGIN PGM P MM\r\n1 L X+5 Y+5 R0 FMAX\r\n2 L X+9\r\n", 1515, 1, 0},
      {"random bytes as TNC", kTnc, noise, 1516, -1, 0},
      {"an ISO program as TNC", kTnc, "G0 X0 Y0\r\nG1 X10\r\n", 1516, 1, 0},
      {"ISO arc whose centre is off", kIso, "G0 X10 Y0\r\nG2 X0 Y12 I0 J0\r\n", 1517, 2, -1},
      {"TNC centre that cannot be read", kTnc, "1 L X+0 Y+0 F500\r\n2 CC X+1A Y+5\r\n3 L X+5\r\n", 1518, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.reader == kVda ? "bad.vda" : c.reader == kIso ? "bad.iso" : "bad.h";
    const std::string path = "c:\\K_T_R\\temp\\" + name;
    {
      std::ofstream f(drive.host(path), std::ios::binary | std::ios::trunc);
      f << c.bytes;
    }
    const size_t before = messages().size();
    const int records = frame::state().int_settings[frame::kToolPathRecordCount];
    drive.boxes().queue(rt::Bytes(path));
    if (c.reader == kVda) cad_io::gesvdb_new();
    if (c.reader == kIso) cad_io::leeiso_Click();
    if (c.reader == kTnc) cad_io::leetcn_Click();
    const auto m = messages();
    ASSERT_EQ(m.size(), before + 1);
    const std::string& text = m.back();
    EXPECT_EQ(text.rfind(frame::text(c.text), 0), 0u) << text;
    EXPECT_NE(text.find(name), std::string::npos) << text;
    const std::string line = frame::text(1512) + " " + (c.line > 0 ? std::to_string(c.line) + ")" : "");
    EXPECT_EQ(text.find(line) != std::string::npos, c.line != 0) << text;
    // An arc off its centre is kept, in points.
    const int added = frame::state().int_settings[frame::kToolPathRecordCount] - records;
    EXPECT_TRUE(c.moves >= 0 ? added == c.moves : added > 2) << added;
  }
  EXPECT_EQ(model().curve_count, 0);
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], 1);  // P1 of the file cut short
}

// A FACE or CONS whose references lead nowhere is skipped with its one
// message: registration and drawing never meet a record that is no curve,
// and the read ends with the program running.
TEST_F(CadIo, FaceNamingWhatIsMissingIsSkippedWithoutErrorBoxes) {
  ASSERT_TRUE(started);
  read_vda(
      "S1 = SURF / 1, 1, 0., 1., 0., 1.,\n 2, 2, 0., 1., 0., 0., 0., 0., 1., 0., 0., 0., 0., 0.\n"
      "K1 = CONS / S1, C9, 0., 1., 1, 0., 1., 2, 0., 1., 0., 0.\n"
      "F1 = FACE / S1, 1, 1, K1, 0., 1.\n"
      "F2 = FACE / S7, 0\n");
  const auto m = messages();
  ASSERT_EQ(m.size(), 1u);  // the read's one report, no error box
  for (const char* name : {"K1", "F1", "F2", "part.vda"}) EXPECT_NE(m[0].find(name), std::string::npos) << name;
  EXPECT_NE(m[0].find(frame::text(1504) + " F1 (part.vda, " + frame::text(1512) + " 4)"), std::string::npos) << m[0];
  EXPECT_EQ(model().curve_count, 1);  // the surface, as its own element
  EXPECT_EQ(model().curve_table.at(6, 1), 1);
}

// A curve with a segment of 31 coefficients is refused by name, and the
// read goes on; nothing half-stored.
TEST_F(CadIo, CurveOfOrderThirtyOneIsRefusedByName) {
  ASSERT_TRUE(started);
  std::string t = "LONG = CURVE / 1, 0., 1., 31";
  for (int k = 0; k < 93; ++k) t += k % 31 == 1 ? ",\n 1." : ",\n 0.";
  read_vda(t + "\nC2 = CURVE / 1, 0., 1., 2, 0., 1., 0., 0., 0., 0.\n");
  const auto m = messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].rfind(frame::text(1519) + " LONG (part.vda", 0), 0u) << m[0];
  EXPECT_EQ(model().curve_count, 1);
  EXPECT_EQ(cad_io::state().curve_names[1], "C2");
}

// Cards written back to back without line ends are read as the same file
// with them, through the menu.
TEST_F(CadIo, FixedRecordFileReadsAsTheLinedOne) {
  ASSERT_TRUE(started);
  const std::string dir = std::string(CAD_IO_FIXTURES) + "/vda/";
  int curves[2] = {};
  int k = 0;
  for (const char* file : {"bracket.vda", "bracket_records80.vda"}) {
    const int before = model().curve_count;
    const std::string path = std::string("c:\\K_T_R\\temp\\") + file;
    std::filesystem::copy_file(dir + file, drive.host(path), std::filesystem::copy_options::overwrite_existing);
    drive.boxes().queue(rt::Bytes(path));
    cad_io::gesvdb_new();
    curves[k++] = model().curve_count - before;
  }
  EXPECT_GT(curves[0], 0);
  EXPECT_EQ(curves[1], curves[0]);
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

struct PathRecord {
  int16_t code;
  float x, y, z;
};
std::vector<PathRecord> path_records(const std::string& bytes) {
  std::vector<PathRecord> out;
  for (size_t p = 0; p + cad_io::kToolPathRecordLength <= bytes.size(); p += cad_io::kToolPathRecordLength) {
    PathRecord r;
    std::memcpy(&r.code, bytes.data() + p, 2);
    std::memcpy(&r.x, bytes.data() + p + 2, 4);
    std::memcpy(&r.y, bytes.data() + p + 6, 4);
    std::memcpy(&r.z, bytes.data() + p + 10, 4);
    out.push_back(r);
  }
  return out;
}
std::vector<std::pair<int, int>> elements(const std::string& bytes) {
  std::vector<std::pair<int, int>> out;
  for (size_t p = 0; p + cad_io::kToolPathRecordLength <= bytes.size(); p += cad_io::kToolPathRecordLength) {
    int32_t a, b;
    std::memcpy(&a, bytes.data() + p + 6, 4);
    std::memcpy(&b, bytes.data() + p + 10, 4);
    out.emplace_back(a, b);
  }
  return out;
}

TEST_F(CadIo, IsoProgramAppendsRecordsAndElementsAtTheRealEnd) {
  ASSERT_TRUE(started);
  // LF ends: read through the CR LF copy.
  {
    std::ofstream f(drive.host("c:\\K_T_R\\temp\\p.iso"), std::ios::binary);
    f << "G0 X0 Y0\nG1 Z-1\nX10\nG0 Z5\nX20\nG1 Z-1\nX30";
  }
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\p.iso"));
  cad_io::leeiso_Click();
  EXPECT_EQ(frame::state().int_settings[frame::kToolPathRecordCount], 7);
  EXPECT_EQ(frame::state().int_settings[frame::kToolPathElementCount], 2);
  EXPECT_EQ(elements(drive.read("c:\\K_T_R\\temp\\regs44.dat")), (std::vector<std::pair<int, int>>{{1, 4}, {5, 7}}));
  const auto recs = path_records(drive.read("c:\\K_T_R\\temp\\reg44.dat"));
  ASSERT_EQ(recs.size(), 7u);
  EXPECT_EQ(recs[4].code, 0);  // X20 after a rapid is a rapid
  EXPECT_EQ(recs[6].x, 30.0f);
  EXPECT_TRUE(drive.exists("c:\\K_T_R\\temp\\lolo.dat"));
  // Records added by other means are kept: the next read goes after them.
  frame::state().int_settings[frame::kToolPathRecordCount] = 9;
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\p.iso"));
  cad_io::leeiso_Click();
  EXPECT_EQ(elements(drive.read("c:\\K_T_R\\temp\\regs44.dat")).back(), (std::pair<int, int>{14, 16}));
}

// The lines of the run's deletion list so far.
std::vector<std::string> deletion_list() {
  rt::files().flush(frame::kAborrarFile);
  std::vector<std::string> out;
  std::istringstream in(rt::file_bytes(frame::kDeletionList));
  for (std::string l; std::getline(in, l);) out.push_back(l.substr(0, l.find('\r')));
  return out;
}

// A program read makes its own element: it follows no contour, whatever the
// element before it followed; the fields the read does not set keep that
// element's.
TEST_F(CadIo, AReadProgramsElementFollowsNoContour) {
  ASSERT_TRUE(started);
  machining::ToolPathIndexRecord before;
  before.first_record = before.last_record = 1;
  before.element_flag = 1;
  before.contour_curve = 7;
  before.output_order = 3;
  before.output_mark = 'X';
  std::ofstream(drive.host("c:\\K_T_R\\temp\\regs44.dat"), std::ios::binary)
      << machining::tool_path_index_layout.encode(before);
  frame::state().int_settings[frame::kToolPathRecordCount] = 1;
  frame::state().int_settings[frame::kToolPathElementCount] = 1;
  drive.write_text("c:\\K_T_R\\temp\\p.iso", "G0 X0 Y0\nG1 X10\n");
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\p.iso"));
  cad_io::leeiso_Click();
  ASSERT_EQ(frame::state().int_settings[frame::kToolPathElementCount], 2);
  const std::string index = drive.read("c:\\K_T_R\\temp\\regs44.dat");
  const auto made = machining::tool_path_index_layout.decode(std::string_view(index).substr(83, 83));
  EXPECT_EQ(made.contour_curve, 0);
  EXPECT_EQ(made.first_record, 2);
  EXPECT_EQ(made.last_record, 3);
  EXPECT_EQ(made.output_order, 3);
  EXPECT_EQ(made.output_mark, 'X');
}

// The CR LF copy of a program with LF ends is listed for deletion once,
// however often it is made.
TEST_F(CadIo, TheLineEndCopyIsListedForDeletionWhenItIsMade) {
  ASSERT_TRUE(started);
  const std::string copy = "c:\\K_T_R\\temp\\lolo.dat";
  const auto at_start = deletion_list();
  EXPECT_EQ(std::count(at_start.begin(), at_start.end(), copy), 0);
  std::ofstream(drive.host("c:\\K_T_R\\temp\\p.iso"), std::ios::binary) << "G0 X0 Y0\nG1 X10\n";
  for (int k = 0; k < 2; ++k) {
    drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\p.iso"));
    cad_io::leeiso_Click();
  }
  ASSERT_TRUE(drive.exists(copy));
  const auto listed = deletion_list();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), copy), 1);
}

class CadIoDrawn : public CadIo, protected RecordingPicture {};

// The marks a program read leaves over the repainted view: the last
// primitives drawn.
TEST_F(CadIoDrawn, ArcsAreMarkedAtTheirEndAndCentreAndNormalsAreDrawn) {
  ASSERT_TRUE(started);
  front_view_at_scale_1();
  drive.write_text("c:\\K_T_R\\temp\\p.iso", "G0 X10 Y0 Z-1\nG1 X10\nG3 X0 Y10 I0 J0\nG1 X5\n");
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\p.iso"));
  cad_io::leeiso_Click();
  ASSERT_GE(canvas.ops.size(), 2u);
  const view::Primitive end = canvas.ops[canvas.ops.size() - 2], centre = canvas.ops.back();
  const auto e = view::project(0, 10, -1), c = view::project(0, 0, -1);
  for (const auto& [p, at] : {std::pair{end, e}, std::pair{centre, c}}) {
    EXPECT_EQ(p.kind, view::Primitive::kCircle);
    EXPECT_EQ(p.colour, 4);
    EXPECT_EQ(p.radius, 5);
    EXPECT_NEAR(p.x1, at.x, 1e-3);
    EXPECT_NEAR(p.y1, at.y, 1e-3);
  }
  drive.write_text("c:\\K_T_R\\temp\\p.h", "0 BEGIN PGM P MM\n1 L X+5 Y+5 Z-1 NX0 NY0 NZ1 F500\n2 END PGM P MM\n");
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\p.h"));
  cad_io::leetcn_Click();
  const view::Primitive n = canvas.ops.back();
  const auto a = view::project(5, 5, -1), b = view::project(5, 5, 19);
  EXPECT_EQ(n.kind, view::Primitive::kLine);
  EXPECT_EQ(n.colour, 7);
  EXPECT_NEAR(n.x1, a.x, 1e-3);
  EXPECT_NEAR(n.y1, a.y, 1e-3);
  EXPECT_NEAR(n.x2, b.x, 1e-3);
  EXPECT_NEAR(n.y2, b.y, 1e-3);
}

// A read is shown zoomed to itself: the repaint in the old view that
// measured it is wiped before the fitted one.
TEST_F(CadIoDrawn, ReadFileIsShownOnlyInTheFittedView) {
  ASSERT_TRUE(started);
  front_view_at_scale_1();
  read_vda(kPart);
  const auto& ops = canvas.ops;
  const auto clear = std::find_if(ops.rbegin(), ops.rend(), [](const auto& p) { return p.kind == view::Primitive::kClear; });
  ASSERT_NE(clear, ops.rend());
  EXPECT_FALSE(in_colour(10, {view::Primitive::kLine, view::Primitive::kLineTo}).empty());
  EXPECT_GT(std::count_if(ops.rbegin(), clear, [](const auto& p) { return p.colour == 10; }), 0);
  EXPECT_NE(view::state().view_scale_x, 1.0);
}

// An NC program far from the origin is shown fitted, as a VDA-FS read is.
TEST_F(CadIoDrawn, NcProgramIsShownInTheFittedView) {
  ASSERT_TRUE(started);
  front_view_at_scale_1();
  drive.write_text("c:\\K_T_R\\temp\\far.iso", "G0 X5000 Y5000\nG1 X5100\nG1 Y5100\n");
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\far.iso"));
  cad_io::leeiso_Click();
  EXPECT_NE(view::state().view_scale_x, 1.0);
  const auto& v = view::state();
  for (double x : {5000.0, 5100.0}) {
    const auto p = view::project(x, 5000, 0);
    EXPECT_GE(p.x, v.view_screen_centre_x - v.view_screen_width);
    EXPECT_LE(p.x, v.view_screen_centre_x + v.view_screen_width);
    EXPECT_GE(p.y, v.view_screen_centre_y - v.view_screen_height);
    EXPECT_LE(p.y, v.view_screen_centre_y + v.view_screen_height);
  }
}

// A program read through the File menu is drawn once, in the view fitted to
// it: neither move by move while it is read nor first in the old view.
TEST_F(CadIoDrawn, AProgramReadIsDrawnOnceInItsFittedView) {
  ASSERT_TRUE(started);
  front_view_at_scale_1();
  std::string program = "G0 X5000 Y5000\n";
  constexpr int kMoves = 40;
  for (int i = 1; i <= kMoves; ++i) program += "G1 X" + std::to_string(5000 + 10 * i) + "\n";
  drive.write_text("c:\\K_T_R\\temp\\line.iso", program);
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\line.iso"));
  canvas.ops.clear();
  cad_io::leeiso_Click();
  ASSERT_NE(view::state().view_scale_x, 1.0);
  const auto is_stroke = [](const view::Primitive& p) {
    return p.kind == view::Primitive::kLine || p.kind == view::Primitive::kLineTo;
  };
  // The stroke to the last move's end in the fitted view gives the path's
  // colour; every stroke of that colour is one of the path's moves or of its
  // start mark, each drawn once.
  const auto end = view::project(5000 + 10 * kMoves, 5000, 0);
  const auto last = std::find_if(canvas.ops.begin(), canvas.ops.end(), [&](const view::Primitive& p) {
    return is_stroke(p) && std::abs(p.x2 - end.x) < 1e-3 && std::abs(p.y2 - end.y) < 1e-3;
  });
  ASSERT_NE(last, canvas.ops.end());
  const auto in_path_colour = [&](const view::Primitive& p) { return is_stroke(p) && p.colour == last->colour; };
  EXPECT_EQ(std::count_if(last + 1, canvas.ops.end(), in_path_colour), 0);
  const auto strokes = std::count_if(canvas.ops.begin(), canvas.ops.end(), in_path_colour);
  EXPECT_GE(strokes, kMoves);
  EXPECT_LE(strokes, kMoves + 4);
}

TEST_F(CadIo, RadiusQuestionCancelAbortsTheRead) {
  ASSERT_TRUE(started);
  frame::state().int_settings[78] = 1;
  drive.write_text("c:\\K_T_R\\temp\\p.iso", "G0 X0 Y0\nG1 X10\n");
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\p.iso"));
  drive.boxes().queue(rt::Bytes("abc"));
  drive.boxes().queue(rt::Bytes(""));
  cad_io::leeiso_Click();
  EXPECT_EQ(frame::state().int_settings[frame::kToolPathRecordCount], 0);
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\p.iso"));
  drive.boxes().queue(rt::Bytes("2.5"));
  cad_io::leeiso_Click();
  EXPECT_EQ(frame::state().int_settings[frame::kToolPathElementCount], 1);
  const std::string idx = drive.read("c:\\K_T_R\\temp\\regs44.dat");
  float r;
  std::memcpy(&r, idx.data() + 2, 4);
  EXPECT_EQ(r, 2.5f);
}

TEST_F(CadIo, IsoToVdaReplacesOnlyTheExtensionAndAsksBeforeOverwriting) {
  ASSERT_TRUE(started);
  std::filesystem::create_directories(drive.host("c:\\nc.old"));
  drive.write_text("c:\\nc.old\\part1.iso", "G0 X0 Y0 Z5\nG1 Z-1\nX10 (MAX X99)\nY10.123456789\nG0 Z5\n");
  drive.write_text("c:\\nc.old\\part1.vda", "old");
  drive.boxes().queue(rt::Bytes("c:\\nc.old\\part1.iso"));
  drive.boxes().queue(rt::Bytes("c:\\nc.old\\part1.vda"));
  drive.boxes().queue(platform::kNo);
  drive.boxes().queue(rt::Bytes("c:\\nc.old\\part1.vda"));
  drive.boxes().queue(platform::kYes);
  cad_io::isovdafile_Click();
  const auto& asked = drive.boxes().asked(1);
  EXPECT_EQ(asked.file.file_name, "c:\\nc.old\\part1.vda");
  drive.boxes().queue(rt::Bytes("c:\\nc.old\\part1.vda"));
  cad_io::gesvdb_new();
  ASSERT_EQ(model().curve_count, 1);
  const auto s = segments(1);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[2][0][1], 10.123456789);  // full precision
  EXPECT_EQ(s[1][0][0], 10);            // the comment's X is no point
}

TEST_F(CadIo, IsoToVdaOfSeveralProgramsAsksForEachFileItWouldReplace) {
  ASSERT_TRUE(started);
  std::filesystem::create_directories(drive.host("c:\\nc"));
  // One feed run of 25,000 points.
  std::string run = "G0 X0 Y0 Z5\nG1 Z0\n";
  for (int k = 1; k < 25000; ++k) run += "X" + std::to_string(k) + "\n";
  drive.write_text("c:\\nc\\a.iso", run);
  for (const char* n : {"b", "c"}) {
    drive.write_text(std::string("c:\\nc\\") + n + ".iso", "G0 X0 Y0\nG1 X1\nX2\n");
    drive.write_text(std::string("c:\\nc\\") + n + ".vda", "old");
  }
  drive.boxes().queue(rt::Bytes("c:\\nc") + '\0' + "a.iso" + '\0' + "b.iso" + '\0' + "c.iso");
  drive.boxes().queue(platform::kNo);   // b.vda stays
  drive.boxes().queue(platform::kYes);  // c.vda is replaced
  forms::Vorlan().isovdafile->trigger();
  EXPECT_EQ(drive.read("c:\\nc\\b.vda"), "old");
  EXPECT_NE(drive.read("c:\\nc\\c.vda"), "old");
  drive.boxes().queue(rt::Bytes("c:\\nc\\a.vda"));
  cad_io::gesvdb_new();
  ASSERT_EQ(model().curve_count, 3);
  // 10,000, 10,000 and 5,002 points, each curve starting where the last ended.
  EXPECT_EQ(segments(1).size(), 9999u);
  EXPECT_EQ(segments(2).size(), 9999u);
  EXPECT_EQ(segments(3).size(), 5001u);
  EXPECT_EQ(segments(2)[0][0][0], 9999);
  EXPECT_EQ(segments(3)[0][0][0], 19998);
}

TEST_F(CadIo, ExplodeChopAndJoin) {
  ASSERT_TRUE(started);
  read_vda(
      "C1 = CURVE / 3, 0., 0.4, 0.7, 1.,\n"
      " 2, 0., 4., 0., 0., 0., 0., 2, 4., 3., 0., 0., 0., 0.,\n 2, 7., 3., 0., 0., 0., 0.\n");
  ASSERT_EQ(model().curve_count, 1);
  EXPECT_EQ(cad_io::explode_curve(1), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(segments(3)[0][0][0], 4);
  // Chop at 0.55: half way through the middle segment.
  const auto cut = cad_io::chop_curve(1, 0.55);
  ASSERT_EQ(cut.size(), 2u);
  const auto a = segments(cut[0]), b = segments(cut[1]);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_NEAR(a[1][0][0] + a[1][1][0], 5.5, 1e-12);  // end of the first
  EXPECT_NEAR(b[0][0][0], 5.5, 1e-12);               // start of the second
  EXPECT_EQ(cad_io::chop_curve(1, 0.7).size(), 2u);
  // Join: curve 2 forwards, then curve 4 backwards; a gap is counted.
  {
    std::string bytes;
    auto put = [&](int16_t a1, int32_t b1, int16_t c1) {
      bytes.append(reinterpret_cast<const char*>(&a1), 2);
      bytes.append(reinterpret_cast<const char*>(&b1), 4);
      bytes.append(reinterpret_cast<const char*>(&c1), 2);
    };
    put(3, 2, 0);
    put(1, -2, 1);
    put(0, -3, 1);   // undone pick
    put(2, -4, -1);
    std::ofstream f(drive.host("c:\\K_T_R\\temp\\encadena.dos"), std::ios::binary);
    f << bytes;
  }
  cad_io::fin_encadenado();
  EXPECT_EQ(messages().back(), frame::text(4319) + "1");
  int gaps = -1;
  const auto joined = cad_io::join_chain(gaps);
  ASSERT_EQ(joined.size(), 1u);
  const auto j = segments(joined[0]);
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[1][0][0], 10);  // curve 4 run backwards starts at its end
  EXPECT_NEAR(j[1][0][0] + j[1][1][0], 7, 1e-12);
  EXPECT_EQ(gaps, 1);
}

}  // namespace

namespace {

TEST_F(CadIo, GeometryDescriptionIsCheckedBeforeAnythingChanges) {
  ASSERT_TRUE(started);
  read_vda(kPart);
  const std::string cha = "c:\\K_T_R\\temp\\g.cha";
  drive.write_text(cha, "GEOMETRY DESCRIPTION\nx\n1 2 3\nx\n-12 1\n1\n2\n3\n4\n");
  EXPECT_FALSE(cad_io::read_geometry_description(cha));  // names more curves than the store holds
  EXPECT_EQ(model().curve_count, 2);
  drive.write_text(cha, "SOMETHING ELSE\nx\n1 2 3\nx\n1\n1\n2\n3\n4\n");
  EXPECT_FALSE(cad_io::read_geometry_description(cha));
  EXPECT_EQ(messages().back(), frame::text(3197));
  // Reached from the geometry menu of the general application.
  QAction* item = forms::Vorlan().opci_medicion.at(0);
  EXPECT_TRUE(forms::Vorlan().geometria->menuAction()->isVisible());
  drive.write_text(cha, "GEOMETRY DESCRIPTION\nx\n1 2 3\nx\n-1 1\n1\n2\n3\n4\n");
  drive.boxes().queue(rt::Bytes(cha));
  item->trigger();
  EXPECT_EQ(model().curve_count, 1);
}

TEST_F(CadIo, ZeroLineProgramOfG01Blocks) {
  ASSERT_TRUE(started);
  drive.write_text("c:\\K_T_R\\temp\\curv0.mm1", "12.5,-3,0,9\n1,2,3,4\n");
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\zero.iso"));
  cad_io::escribe_linea_cero();
  const auto l = lines("c:\\K_T_R\\temp\\zero.iso");
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "N1" + frame::text(4315) + "zero.iso)");
  EXPECT_EQ(l[2], "N3 X12.5 Y-3.0 Z0.0 G01");
  EXPECT_EQ(l[3], "N4 X1.0 Y2.0 Z3.0");
}

}  // namespace
