// The panel's file outputs with the real writers: a VDA-FS file of the
// selection that the VDA-FS reader reads back to the same geometry, and an
// IGES file that the IGES reader reads back, and a Metrolog point list.
#include "panel_fixture.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include "cad_io/curve_commands.h"
#include "cad_io/file_menu.h"
#include "cad_io/iges_import.h"
#include "cad_io/output_writers.h"
#include "commands/output.h"
#include "forms/side_forms.h"
#include "frame/formatting.h"
#include "frame/kept_files.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/segments.h"
#include "geometry/store.h"
#include "support/draw_check.h"
#include "support/peers.h"
#include "support/write_fault.h"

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
  // `replace`: Yes to the question whether an existing file is replaced.
  void output(int code, const char* path, bool replace = false) {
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
    frame::state().int_settings[frame::kStoredPointCount] = 1;
    frame::state().select_points = 1;
    c.current_command = c.pending_command = code;
    c.arm_from_dos_bar = 1;
    click(0);
    select(SelectionFile::CurvesB, {1, 1});
    select(SelectionFile::Points, {1});
    drive.boxes().queue(rt::Bytes(path));
    if (replace) drive.boxes().queue(platform::kYes);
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
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], 2);  // the point came back too
  // Each curve statement has a name of its own.
  EXPECT_EQ(cad_io::state().curve_names[3], "CRV1");
  EXPECT_EQ(cad_io::state().curve_names[4], "CRV2");
}

// An output over a file the user keeps, on a full disk or in a folder that
// refuses writing: the old file stays byte for byte, nothing is left beside
// it, and one message names the file and the cause as a failed write.
TEST_F(OutputFiles, AnOutputThatCannotBeWrittenKeepsTheOldFileAndSaysSoOnce) {
  ASSERT_TRUE(started);
  const struct {
    int code;
    const char* path;
    int err, cause;
  } cases[] = {{-128, "c:\\K_T_R\\temp\\panel.vda", ENOSPC, rt::kDiskFull},
               {-143, "c:\\K_T_R\\temp\\panel.igs", EROFS, rt::kPermissionDenied},
               {-146, "c:\\K_T_R\\temp\\panel.txt", ENOSPC, rt::kDiskFull}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    drive.write_text(c.path, "an earlier output\n");
    const std::string old = drive.read(c.path);
    testing_support::WriteFault fault(c.err, drive.host(c.path));
    const size_t from = drive.boxes().count();
    output(c.code, c.path, true);
    EXPECT_EQ(drive.read(c.path), old);
    EXPECT_FALSE(testing_support::anything_beside(drive.host(c.path)));
    const auto shown = testing_support::messages_from(drive.boxes(), from);
    ASSERT_EQ(shown.size(), 2u);  // the question, then the failure
    EXPECT_EQ(shown[1], frame::write_failure_text(c.path, c.cause));
    EXPECT_EQ(shown[1].find(frame::text(8250) + c.path), 0u);
    EXPECT_NE(shown[1].find(rt::error_text(c.cause, frame::state().language)), std::string::npos);
  }
}

// A face picked for the VDA-FS output is written as Save As writes it: its
// surface, each loop's curve and curve on the surface, and the FACE, which
// our reader and DRAW read back as the face that was read.
TEST_F(OutputFiles, AFaceOfTheSelectionIsWrittenWithItsSurfaceAndLoops) {
  ASSERT_TRUE(started);
  const std::string source = std::string(KTR_SOURCE_DIR) + "/tests/cad_io/fixtures/vda/face.vda";
  const char* in = "c:\\K_T_R\\temp\\face.vda";
  std::ifstream file(source, std::ios::binary);
  drive.write_text(in, std::string(std::istreambuf_iterator<char>(file), {}));
  drive.boxes().queue(rt::Bytes(in));
  cad_io::gesvdb_new();
  geometry::Model& g = geometry::model();
  ASSERT_EQ(g.curve_count, 3);  // the face, a surface and a curve
  auto& c = commands::state();
  c.current_command = c.pending_command = -128;
  c.arm_from_dos_bar = 1;
  click(0);
  select(SelectionFile::CurvesB, {1});
  const char* path = "c:\\K_T_R\\temp\\face_out.vda";
  drive.boxes().queue(rt::Bytes(path));
  click(16);
  const std::string written = drive.read(path);
  const char* saved = "c:\\K_T_R\\temp\\face_saved.vda";
  ASSERT_TRUE(cad_io::write_vda_selection(saved, {1}, {}));
  EXPECT_EQ(written, drive.read(saved));
  EXPECT_NE(written.find("FCE1 = FACE/SRF1,2,1,CNS1,0.,8.,1,CNS2,0.,8."), std::string::npos) << written;

  drive.boxes().queue(rt::Bytes(path));
  cad_io::gesvdb_new();
  ASSERT_EQ(g.curve_count, 4);
  const int b = g.curve_table.at(10, 4);
  EXPECT_GT(geometry::geo_int(b + 2), 0);
  EXPECT_EQ(geometry::geo_int(b + 15), 2);  // two loops, not one curve

  KTR_NEED_PEER(testing_support::draw_available(), "OpenCASCADE DRAW (occt-draw)");
  const auto original = testing_support::draw_read_vda(source);
  const auto output = testing_support::draw_read_vda(rt::host_path(path));
  ASSERT_TRUE(output.ran) << output.log;
  ASSERT_EQ(output.faces, std::vector<std::string>{"FACE FCE1 SRF1 loops 2 members 1 1"}) << output.log;
  // The same loops, traced on the surface by DRAW, and the same curves.
  const std::pair<const char*, const char*> same[] = {
      {"CONS KRAND", "CONS CNS1"}, {"CONS KLOCH", "CONS CNS2"}, {"CURVE RAND", "CURVE CRV1"}, {"CURVE LOCH", "CURVE CRV2"}};
  for (const auto& [was, is] : same) {
    const auto& a = original.points.at(was);
    const auto& d = output.points.at(is);
    ASSERT_EQ(a.size(), d.size()) << is;
    for (size_t k = 0; k < a.size(); ++k) EXPECT_LT(testing_support::point_distance(a[k], d[k]), 1e-9) << is << " " << k;
    // Each loop closes on itself.
    if (std::string(is).rfind("CONS", 0) == 0) {
      EXPECT_LT(testing_support::point_distance(d.front(), d.back()), 1e-9) << is;
    }
  }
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

TEST_F(OutputFiles, IgesOutputOfTheSelectionIsReadByOpenCascadeToTheSameCurves) {
  ASSERT_TRUE(started);
  KTR_NEED_PEER(testing_support::draw_available(), "OpenCASCADE DRAW (occt-draw)");
  const char* path = "c:\\K_T_R\\temp\\panel.igs";
  output(-143, path);
  const testing_support::DrawReading r = testing_support::draw_read_iges(rt::host_path(path));
  ASSERT_TRUE(r.ran) << r.log;
  EXPECT_NE(r.log.find("Nb Total:0"), std::string::npos) << r.log;  // no fail or warning in its check
  // Three entities (the first curve's corner splits it), one point.
  ASSERT_EQ(r.edges.size(), 3u) << r.log;
  const std::vector<testing_support::BezierPoles> curves[] = {cad_io::iges_curve_poles(geometry::read_segments(geometry::model().curve_table.at(10, 1))),
                                                              cad_io::iges_curve_poles(geometry::read_segments(geometry::model().curve_table.at(10, 2)))};
  // Every edge lies on a written curve and runs from one segment end to
  // another, so none is cut short or extended.
  auto off_ends = [&](const testing_support::Point3& p) {
    double best = 1e300;
    for (const auto& c : curves)
      for (const auto& seg : c)
        best = std::min({best, testing_support::point_distance(p, seg.front()),
                         testing_support::point_distance(p, seg.back())});
    return best;
  };
  double worst = 0;
  for (const auto& edge : r.edges) {
    worst = std::max({worst, off_ends(edge.front()), off_ends(edge.back())});
    for (const auto& p : edge) {
      double best = 1e300;
      for (const auto& c : curves) best = std::min(best, testing_support::distance_to(c, p));
      worst = std::max(worst, best);
    }
  }
  EXPECT_LT(worst, 1e-9);
  EXPECT_NE(r.log.find("Point 3D : 1.5, -2, 3.25"), std::string::npos) << r.log;
}

TEST_F(OutputFiles, IgesOutputReportsTheCurvesItCouldNotWrite) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  // A segment of 31 coefficients does not fit the IGES evaluators. The
  // store step refuses such a segment, so it is written into the store
  // record by record, as a writer of its own would leave it, and registered.
  {
    geometry::Model& g = geometry::model();
    const int n = 31, b = g.geo_last_record + 1, r = b + 17;
    std::vector<double> run(size_t(24 + 3 * n), 0.0);
    auto at = [&](int record) -> double& { return run[size_t(record - b - 1)]; };
    at(b + 1) = 10, at(b + 2) = -1, at(b + 15) = 1, at(b + 16) = r;
    at(r) = n, at(r + 1) = 1, at(r + 4) = 1, at(r + 5) = 1, at(r + 7) = g.curve_count + 1;
    at(r + 8 + 1) = 1;  // x = s
    geometry::geo_put_run(b + 1, run);
    g.geo_last_record = r + 7 + 3 * n;
    ++g.curve_count, ++g.store_curve_count;
    geometry::set_curve_rows(g.curve_count + 30);
    g.curve_table.at(10, g.curve_count) = b;
    geometry::nuevacurva(g.curve_count);
  }
  add_curve({{{0, 0, 0}, {0, 10, 0}}});
  c.current_command = c.pending_command = -143;
  c.arm_from_dos_bar = 1;
  click(0);
  select(SelectionFile::CurvesB, {1, 1});
  const char* path = "c:\\K_T_R\\temp\\long.igs";
  drive.boxes().queue(rt::Bytes(path));
  click(16);
  size_t reported = 0;
  for (const auto& r : drive.boxes().records())
    if (r.text() == frame::formato(1, "######0") + frame::text(3461)) ++reported;
  EXPECT_EQ(reported, 1u);
  cad_io::IgesImportReport report;
  ASSERT_TRUE(cad_io::iges_import_all(drive.read(path), 2, 0.01, [](const cad_io::IgesNote&) {}, report));
  EXPECT_EQ(report.curves, 1);  // the curve that fits is written all the same
}

TEST_F(OutputFiles, TheFileMenuReachesEachOutputOfTheSelection) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& s = frame::state();
  forms::VorlanForm& v = forms::Vorlan();
  add_curve({{{0, 0, 0}, {10, 0, 0}}});
  rt::files().close(92);
  rt::files().open_random(92, geometry::kStoredPointsPath, geometry::kPointParamRecord);
  geometry::PointParamRecord r;
  r.point_x = 1.5f, r.point_y = -2.0f, r.point_z = 3.25f;
  r.first_vector = {0, 0, 1};
  rt::files().put(92, 1, geometry::point_param_layout.encode(r));
  rt::files().close(92);
  geometry::model().point_state_table.assign(101, {});
  geometry::model().point_state_table[1] = {0, 1, 0, 1};
  s.int_settings[frame::kStoredPointCount] = 1;
  s.select_points = s.select_measured_points = 1;
  const struct {
    int item;
    int code;
    const char* path;
  } outputs[] = {{9, -128, "c:\\K_T_R\\temp\\menu.vda"},
                 {10, -143, "c:\\K_T_R\\temp\\menu.igs"},
                 {11, -146, "c:\\K_T_R\\temp\\menu.txt"}};
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.item);
    ASSERT_TRUE(v.leevda.count(o.item));
    EXPECT_FALSE(v.leevda.at(o.item)->text().isEmpty());
    v.leevda.at(o.item)->trigger();
    EXPECT_EQ(c.current_command, o.code);
    EXPECT_EQ(c.pending_command, o.code);
    EXPECT_EQ(c.selection_mode, 1);
    EXPECT_TRUE(forms::Selem().isVisible());
    ASSERT_EQ(shown(), (std::set<int>{13, 14, 16, 17}));
    EXPECT_EQ(caption(16), text_of(3320));
    EXPECT_EQ(face(13), platform::palette_colour(14));
    select(SelectionFile::CurvesB, {1});
    select(SelectionFile::Points, {1});
    drive.boxes().queue(rt::Bytes(o.path));
    click(16);
    EXPECT_EQ(c.pending_command, 0);
    ASSERT_TRUE(drive.exists(o.path));
    const auto written = lines(o.path);
    ASSERT_FALSE(written.empty());
    if (o.code == -128) {
      EXPECT_EQ(written[0].substr(72), "00001000");
    }
    if (o.code == -143) {
      EXPECT_EQ(written[0].substr(72, 1), "S");
    }
    if (o.code == -146) {
      EXPECT_EQ(written[0], frame::text(1921, 1922));
    }
  }
}

// Each export chooses its file through the save-as dialog of the exports:
// its own filter, and an existing file replaced only after Yes (the default
// is No: an unanswered question keeps the file, and the dialog comes again).
TEST_F(OutputFiles, EachExportAsksBeforeReplacingAFile) {
  ASSERT_TRUE(started);
  const struct {
    int code, filter;
    const char* path;
  } outputs[] = {{-128, 1558, "c:\\K_T_R\\temp\\old.vda"},
                 {-143, 1559, "c:\\K_T_R\\temp\\old.igs"},
                 {-146, 1560, "c:\\K_T_R\\temp\\old.txt"}};
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.code);
    drive.write_text(o.path, "keep\n");
    const size_t before = drive.boxes().count();
    output(o.code, o.path);
    EXPECT_EQ(lines(o.path), std::vector<std::string>{"keep"});
    ASSERT_GE(drive.boxes().count(), before + 3);
    const auto& dialog = drive.boxes().asked(before);
    EXPECT_EQ(dialog.file.filter, frame::text(o.filter));
    const auto& question = drive.boxes().asked(before + 1);
    EXPECT_EQ(question.message.text, frame::text(1563));
    EXPECT_EQ(question.message.title, frame::text(1564) + o.path);
    EXPECT_EQ(question.message.default_button, 2);
    EXPECT_EQ(drive.boxes().asked(before + 2).kind, platform::ScriptedDialogs::Record::kFile);
  }
}

TEST_F(OutputFiles, MetrologOutputWritesKind1PointsAsBrdNWithTheirDirection) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  // Point 1 plain, 2 measured with nominal (0, 0, 1), 3 saved with its
  // second position 2 below it: its own nominal.
  struct Stored {
    int kind;
    float x, y, z, value;
    std::array<float, 3> direction, second;
  };
  const Stored stored[] = {{0, 7, 7, 7, 1, {}, {}},
                           {1, 12.3456f, 2, 3, -0.5f, {0, 0, 1}, {}},
                           {2, 4, 5, 6, 0.25f, {}, {4, 5, 4}}};
  rt::files().close(92);
  rt::files().open_random(92, geometry::kStoredPointsPath, geometry::kPointParamRecord);
  geometry::model().point_state_table.assign(101, {});
  for (int p = 1; p <= 3; ++p) {
    const Stored& d = stored[p - 1];
    geometry::PointParamRecord r;
    r.point_x = d.x, r.point_y = d.y, r.point_z = d.z;
    r.label_value = d.value;
    r.first_vector = d.direction;
    r.second_vector = d.second;
    rt::files().put(92, p, geometry::point_param_layout.encode(r));
    geometry::model().point_state_table[size_t(p)] = {0, d.kind, 0, 1};
  }
  rt::files().close(92);
  auto& s = frame::state();
  s.int_settings[frame::kStoredPointCount] = 3;
  s.select_points = s.select_measured_points = s.select_saved_points = 1;
  const char* path = "c:\\K_T_R\\temp\\points.txt";
  for (int run = 0; run < 2; ++run) {  // a second list numbers from BRD-1 again
    c.current_command = c.pending_command = -146;
    c.arm_from_dos_bar = 1;
    click(0);
    select(SelectionFile::Points, {1, 1, 1});
    drive.boxes().queue(rt::Bytes(path));
    click(16);
    const std::vector<std::string> expected = {
        frame::text(1921, 1922),
        "Pnt. Sup.;BRD-1;D.N.;-0.5;0.0;-0.5;;;;En Borde FACE-000 [Espesor :  0.0]",
        "Pnt. Sup.;BRD-1;X;12.346;0.0;12.346;;;;",
        "Pnt. Sup.;BRD-1;Y;2.0;0.0;2.0;;;;",
        "Pnt. Sup.;BRD-1;Z;3.0;1.0;2.0;;;;",
        "Pnt. Sup.;BRD-2;D.N.;0.25;0.0;0.25;;;;En Borde FACE-000 [Espesor :  0.0]",
        "Pnt. Sup.;BRD-2;X;4.0;4.0;0.0;;;;",
        "Pnt. Sup.;BRD-2;Y;5.0;5.0;0.0;;;;",
        "Pnt. Sup.;BRD-2;Z;6.0;6.0;0.0;;;;"};
    EXPECT_EQ(lines(path), expected);  // lines ended by CR LF
  }
}

}  // namespace
