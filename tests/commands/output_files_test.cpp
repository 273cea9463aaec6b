// The panel's file outputs with the real writers: a VDA-FS file of the
// selection that the VDA-FS reader reads back to the same geometry, and an
// IGES file that the IGES reader reads back.
#include "panel_fixture.h"

#include "cad_io/curve_commands.h"
#include "cad_io/file_menu.h"
#include "cad_io/iges_import.h"
#include "cad_io/output_writers.h"
#include "commands/output.h"
#include "geometry/records.h"
#include "geometry/segments.h"
#include "geometry/store.h"

namespace {

using commands::SelectionFile;

class OutputFiles : public PanelTest {
 protected:
  OutputFiles() {
    cad_io::install_output_writers();
    cad_io::state() = {};
  }
  ~OutputFiles() override { commands::set_output_writer_factory(nullptr); }

  // Two curves and one stored point, all selected, then `code` performed
  // with the save dialog answering `path`.
  void output(int code, const char* path) {
    auto& c = commands::state();
    add_curve({{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {0, 5, 0}, {0, 0, 1}}});
    add_curve({{{0, 0, 0}, {0, 10, 0}}});
    rt::files().close(92);
    rt::files().open_random(92, geometry::kStoredPointsPath, geometry::kPointParamRecord);
    geometry::PointParamRecord r;
    r.point_x = 1.5f, r.point_y = -2.0f, r.point_z = 3.25f;
    rt::files().put(92, 1, geometry::point_param_layout.encode(r));
    rt::files().close(92);
    geometry::model().point_state_table.assign(101, {});
    geometry::model().point_state_table[1] = {0, 0, 0, 1};
    frame::state().int_settings[70] = 1;
    frame::state().select_points = 1;
    c.current_command = c.pending_command = code;
    c.arm_from_dos_bar = 1;
    click(0);
    select(SelectionFile::CurvesB, {1, 1});
    select(SelectionFile::Points, {1});
    drive.boxes().queue(rt::Bytes(path));
    click(16);
  }
};

TEST_F(OutputFiles, VdaOutputOfTheSelectionReadsBackToTheSameGeometry) {
  ASSERT_TRUE(started);
  const char* path = "c:\\K_T_R\\temp\\panel.vda";
  output(-128, path);
  const auto cards = lines(path);
  ASSERT_GT(cards.size(), 24u);
  // The 21 header cards numbered 1000 to 1200, the set's opening card, then
  // the statements from 1220.
  EXPECT_EQ(cards[0].substr(72), "00001000");
  EXPECT_EQ(cards[20].substr(72), "00001200");
  EXPECT_EQ(cards[22].substr(72), "00001220");
  EXPECT_EQ(cards[22].substr(0, 14), "CRV1 = CURVE/2");
  drive.boxes().queue(rt::Bytes(path));
  cad_io::gesvdb_new();
  ASSERT_EQ(geometry::model().curve_count, 4);
  for (int c : {1, 2}) {
    const auto a = geometry::read_segments(geometry::model().curve_table.at(10, c));
    const auto b = geometry::read_segments(geometry::model().curve_table.at(10, c + 2));
    ASSERT_EQ(a.size(), b.size());
    for (size_t s = 0; s < a.size(); ++s) {
      ASSERT_EQ(a[s].size(), b[s].size());
      for (size_t i = 0; i < a[s].size(); ++i)
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(a[s][i][k], b[s][i][k], 1e-12);
    }
  }
  EXPECT_EQ(frame::state().int_settings[70], 2);  // the point came back too
  // Each curve statement has a name of its own.
  EXPECT_EQ(cad_io::state().curve_names[3], "CRV1");
  EXPECT_EQ(cad_io::state().curve_names[4], "CRV2");
}

TEST_F(OutputFiles, IgesOutputOfTheSelectionIsReadBackAsCurvesAndAPoint) {
  ASSERT_TRUE(started);
  const char* path = "c:\\K_T_R\\temp\\panel.igs";
  output(-143, path);
  const std::string bytes = drive.read(path);
  ASSERT_FALSE(bytes.empty());
  cad_io::IgesImportReport report;
  const int curves_before = geometry::model().curve_count;
  ASSERT_TRUE(cad_io::iges_import_all(bytes, 2, 0.01, [](const cad_io::IgesNote&) {}, report))
      << report.failure;
  // The first curve turns a corner where its segments meet: the writer
  // makes two entities of it rather than closing the corner silently.
  EXPECT_EQ(report.curves, 3);
  EXPECT_EQ(report.points, 1);
  EXPECT_EQ(report.refused, 0);
  EXPECT_EQ(geometry::model().curve_count, curves_before + 3);
}

}  // namespace
