// The NC output: the number forms of program lines, the ISO and TNC text
// of one element, the order of output and the post-processor's names,
// counters and continued programs, on a fresh drive.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/formatting.h"
#include "machining/nc_program_text.h"
#include "machining/operation_order.h"
#include "machining/postprocessor.h"
#include "nc_output_fixture.h"
#include "frame/kept_files.h"
#include "support/error_of.h"
#include "support/write_fault.h"

namespace {

using machining::PathLine;
using machining::ProgramRun;
using nc_test::lines_of;

TEST(NcNumbers, FormsOfTheProgramLines) {
  struct Case {
    double v;
    const char *coordinate, *normal;
  };
  for (const Case& c : std::vector<Case>{{0, "0.0", "0.0"},
                                         {12, "12.0", "12.0"},
                                         {-1.23456, "-1.235", "-1.23456"},
                                         {0.0005, "0.001", "0.0005"},
                                         {-0.0004, "0.0", "-0.0004"},
                                         {999.9996, "1000.0", "999.9996"},
                                         {0.123456789012, "0.123", "0.123456789"}}) {
    EXPECT_EQ(machining::nc_coordinate(c.v), c.coordinate) << c.v;
    EXPECT_EQ(machining::nc_normal(c.v), c.normal) << c.v;
  }
  EXPECT_EQ(machining::nc_line_number(0), "");
  EXPECT_EQ(machining::nc_line_number(16), "16");
  for (auto [v, text] : std::vector<std::pair<float, const char*>>{
           {0.5f, ".5"}, {-0.25f, "-.25"}, {10.f, "10"}, {2.5f, "2.5"}, {0.2f, ".2"}, {10.4f, "10.4"}, {0.f, "0"}})
    EXPECT_EQ(machining::nc_data(v), text) << v;
  EXPECT_EQ(machining::nc_plain(0.25), ".25");
  EXPECT_EQ(machining::nc_plain(-0.25), "-.25");
  EXPECT_EQ(machining::nc_plain(125.5), "125.5");
  // A damaged path's value that is no number is refused, never written as "inf".
  for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(error_of([&] { machining::nc_coordinate(bad); }), rt::kOverflow) << bad;
    EXPECT_EQ(error_of([&] { machining::nc_normal(bad); }), rt::kOverflow) << bad;
    EXPECT_EQ(error_of([&] { machining::nc_data(float(bad)); }), rt::kOverflow) << bad;
    EXPECT_EQ(error_of([&] { machining::nc_plain(bad); }), rt::kOverflow) << bad;
  }
}

// The fast coordinate form agrees with the mask formatter on the values a
// path holds (4-byte reals).
TEST(NcNumbers, CoordinateFormAgreesWithTheMask) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> big(-5000.f, 5000.f), small(-1.f, 1.f);
  for (int i = 0; i < 20000; ++i) {
    const double v = double(i % 2 ? big(gen) : small(gen));
    ASSERT_EQ(machining::nc_coordinate(v), frame::formato(v, "#####0.0##")) << v;
    ASSERT_EQ(machining::nc_normal(v), frame::formato(v, "#####0.0########")) << v;
  }
}

class ProgramText : public ::testing::Test, public nc_test::Fixture {
 protected:
  static PathLine point(int code, double x, double y, double z, double dx = 0, double dy = 0, double dz = 0) {
    PathLine l;
    l.point.code = int16_t(code);
    l.point.x = float(x);
    l.point.y = float(y);
    l.point.z = float(z);
    l.point.dir_x = float(dx);
    l.point.dir_y = float(dy);
    l.point.dir_z = float(dz);
    return l;
  }
  static PathLine text(const std::string& t) {
    PathLine l;
    l.point.code = -1;
    l.text = t + std::string(81 - t.size(), ' ');
    return l;
  }
  // The element's text as written by `command`.
  std::vector<std::string> write(int command, const std::vector<PathLine>& lines, ProgramRun& run,
                                 bool continuation = false, int program = 0, float r = 5, float o = 0, float b = 0) {
    machining::ToolPathIndexRecord e;
    e.tool_radius = r;
    e.allowance_a = o;
    e.allowance_b = b;
    const std::string path = "c:\\K_T_R\\temp\\prog.txt";
    rt::files().open_output(60, path);
    {
      machining::ProgramWriter out(60);
      machining::write_element_text(out, e, lines, continuation, program, command, run);
    }
    rt::files().close(60);
    return lines_of(drive.read(path));
  }
  std::vector<std::string> write(int command, const std::vector<PathLine>& lines) {
    ProgramRun run;
    return write(command, lines, run);
  }
};

TEST_F(ProgramText, TheExampleLinesOfBothDialects) {
  EXPECT_EQ(write(3, {point(1, 10, -2.5, 0)}), (std::vector<std::string>{"G01X10.0Y-2.5Z0.0 F1500 M118 Z100", "M02M30"}));
  const auto tnc = write(2, {point(0, 10, -2.5, 0)});
  ASSERT_EQ(tnc.size(), 19u);
  EXPECT_EQ(tnc[16], "16 LX10.0Y-2.5Z0.0 F9999 M118 Z100");
  EXPECT_EQ(tnc[17], "17 M30");
  const auto surface = write(5, {point(0, 0, 0, 0), point(29, 1, 2, 3, 0, 0, 1000)});
  EXPECT_EQ(surface[1], "G44X1.0Y2.0Z3.0DX0.0DY0.0DZ1.0 F3333");
}

TEST_F(ProgramText, TheTncHeaderNumbersItsLinesAndWritesProgramZero) {
  ProgramRun run;
  const auto l = write(2, {point(1, 0, 0, 0)}, run, false, 0, 5, 0.2f, 0.25f);
  const std::vector<std::string> head{"0 BEGIN PGM 0 MM",
                                      "1 TOOL DEF 41 L0 R5.45",
                                      "2 TOOL CALL 41 Z S900 DR5.45",
                                      "3 CYCL DEF 8.0 SPIEGELN",
                                      "4 CYCL DEF 8.1",
                                      "5 CYCL DEF 11.0 MASSFAKTOR",
                                      "6 CYCL DEF 11.1 SCL 1.000",
                                      "7 CYCL DEF 32.0 TOLERANCIA",
                                      "8 CYCL DEF 32.1 T0.02",
                                      "9 ;  ",
                                      "10 ; DIAMETRO: 10",
                                      "11 ; OFFSET: .2",
                                      "11 ; OFFSET-B: .25",
                                      "12 ; ",
                                      frame::text(1024) + "10.9",
                                      "14 ; "};
  EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 16), head);
  EXPECT_EQ(l[16], "16 LX0.0Y0.0Z0.0 F1500 M118 Z100");
  EXPECT_EQ(l[17], "17 M30");
  EXPECT_EQ(l[18], "18 END PGM 0 MM");
  // A continuation goes on from the number handed over, with no header,
  // lifted to its first point: up to the safety plane, over, down to 10
  // above it and the rest at feed.
  run.line_number = 40;
  const auto more = write(2, {point(1, 5, 0, 0)}, run, true, 7, 5, 0.2f, 0.25f);
  EXPECT_EQ(more, (std::vector<std::string>{"41 LZ150.0 F9999", "42 LX5.0Y0.0Z150.0", "43 LX5.0Y0.0Z10.0",
                                            "44 LX5.0Y0.0Z0.0 F1500", "45 M30", "46 END PGM 7 MM"}));
  EXPECT_EQ(drive.boxes().count(), 0u);
  // A different second allowance on a continuation is told.
  run.line_number = 40;
  write(2, {point(1, 5, 0, 0)}, run, true, 7, 5, 0.2f, 0.5f);
  ASSERT_EQ(drive.boxes().count(), 1u);
  EXPECT_EQ(drive.boxes().asked(0).text(), frame::text(1009));
}

TEST_F(ProgramText, PointsWithinTwoHundredthsAreDroppedButSwitchTheFeed) {
  // A dropped feed move still sets the work feed: the next feed line has
  // no F word; a rapid after it has one again.
  const auto l = write(3, {point(0, 0, 0, 0), point(1, 0.01, 0, 0), point(1, 5, 0, 0), point(1, 5.015, 0, 0),
                           point(0, 9, 0, 0), point(0, 9, 0.015, 0), point(1, 9, 5, 0)});
  EXPECT_EQ(l, (std::vector<std::string>{"G0X0.0Y0.0Z0.0 F9999 M118 Z100", "G01X5.0Y0.0Z0.0", "G0X9.0Y0.0Z0.0 F9999",
                                         "G01X9.0Y5.0Z0.0 F1500", "M02M30"}));
}

TEST_F(ProgramText, FlatOutputWritesTheOutputZOrNone) {
  auto& s = frame::state();
  s.active_param_13 = 1;
  s.path_output_z = -3;
  // Points apart only in Z are within 0.02 in the plane.
  const std::vector<PathLine> path{point(1, 1, 2, 0), point(1, 1, 2, 50), point(1, 4, 2, 50)};
  s.active_param_6 = 1;
  EXPECT_EQ(write(3, path), (std::vector<std::string>{"G01X1.0Y2.0Z-3.0 F1500 M118 Z100", "G01X4.0Y2.0Z-3.0", "M02M30"}));
  s.active_param_6 = 0;
  EXPECT_EQ(write(3, path), (std::vector<std::string>{"G01X1.0Y2.0 F1500 M118 Z100", "G01X4.0Y2.0", "M02M30"}));
}

TEST_F(ProgramText, SurfacePointsByOutputKind) {
  // Radius 5: kinds 1 and 88 move the point by R along the direction.
  const std::vector<PathLine> path{point(29, 10, 0, 0, 600, 800, 0)};
  EXPECT_EQ(write(3, path)[0], "G1X13.0Y4.0Z0.0 F3333 M118 Z100");
  EXPECT_EQ(write(4, path)[0], "G29X10.0Y0.0Z0.0P600.0Q800.0R0.0 F3333 M118 Z100");
  EXPECT_EQ(write(14, path)[16], "16 LNX10.0Y0.0Z0.0NX0.6NY0.8NZ0.0 F3333 M118 Z100 M107");
  EXPECT_EQ(write(2, path)[16], "16 LX13.0Y4.0Z0.0 F3333 M118 Z100");
}

TEST_F(ProgramText, LinkPointsAreFeedMovesAndSkippedRecordsNothing) {
  std::vector<PathLine> path{point(0, 0, 0, 0), point(77, 0, 10, 0), point(77, 10, 10, 0), point(1, 10, 0, 0)};
  PathLine skipped = point(1, 50, 50, 50);
  skipped.point.path_state = -2;
  path.insert(path.begin() + 1, skipped);
  PathLine hidden = point(29, 60, 60, 60);
  hidden.point.check_state = -2;
  path.push_back(hidden);
  EXPECT_EQ(write(3, path), (std::vector<std::string>{"G0X0.0Y0.0Z0.0 F9999 M118 Z100", "G01X0.0Y10.0Z0.0 F1500",
                                                      "G01X10.0Y10.0Z0.0", "G01X10.0Y0.0Z0.0", "M02M30"}));
}

TEST_F(ProgramText, TheCommentBlockTakesTheHeaderLinesPlace) {
  frame::state().active_param_8 = 1;
  const auto l = write(3, {text("  N1G90G17"), text("  ; keep me"), text("   "), point(1, 1, 1, 1)});
  EXPECT_EQ(l, (std::vector<std::string>{"%1", frame::text(1026) + "10)", "( OFFSET: 0)", "( OFFSET-B: 0)",
                                         frame::text(1030) + "10)", "; keep me", "G01X1.0Y1.0Z1.0 F1500 M03",
                                         "M02M30"}));
}

TEST_F(ProgramText, FirstMoveWordsWaitForTheFirstWrittenLine) {
  // A code that writes nothing carries the words to the next line; an ISO
  // run writes them once.
  ProgramRun run;
  EXPECT_EQ(write(3, {point(5, 0, 0, 0), point(1, 1, 1, 1)}, run),
            (std::vector<std::string>{" M118 Z100G01X1.0Y1.0Z1.0 F1500", "M02M30"}));
  EXPECT_EQ(write(3, {point(1, 1, 1, 1)}, run), (std::vector<std::string>{"G01X1.0Y1.0Z1.0 F1500", "M02M30"}));
}

// ------------------------------------------------------------ order of output

machining::ElementEnds line_element(double from, double to, float radius = 5) {
  machining::ElementEnds e;
  e.has_points = true;
  e.radius = radius;
  e.first.at = {from, 0, 0};
  e.last.at = {to, 0, 0};
  return e;
}

TEST(OperationOrder, NearestNeighbourToursFromEveryStart) {
  const auto a = line_element(0, 10), b = line_element(10, 20), c = line_element(20, 30);
  struct Case {
    std::vector<machining::ElementEnds> group;
    std::vector<int> order;
  };
  machining::ElementEnds none;
  machining::ElementEnds surface = line_element(0, 0);
  surface.last.surface = true;
  surface.last.dir = {1000, 0, 0};
  for (const Case& k : std::vector<Case>{
           {{a}, {0}},
           {{c, a, b}, {1, 2, 0}},
           {{b, c, a}, {2, 0, 1}},
           // Equal totals keep the trial that starts earlier.
           {{line_element(0, 0), line_element(5, 5)}, {0, 1}},
           // An element without points goes last.
           {{none, b, a}, {2, 1, 0}},
           {{none, none}, {0, 1}},
           // The surface end lies 5 along X: the element at 5 is nearer than the one at -4.
           {{surface, line_element(-4, -4), line_element(5, 5)}, {0, 2, 1}},
       })
    EXPECT_EQ(machining::tour_order(k.group), k.order);
}

class Ordering : public ::testing::Test, public nc_test::Fixture {};

TEST_F(Ordering, OptimizaReadsTheGroupAndLeavesItNegated) {
  nc_test::PathFiles p;
  for (auto [from, to] : std::vector<std::pair<double, double>>{{20, 30}, {0, 10}, {10, 20}}) {
    p.text("  N1 G90");
    p.point(0, from, 0, 50);
    p.point(1, from, 0, 0);
    p.point(1, to, 0, 0);
    p.text("  M30");
    p.element(5);
  }
  p.write();
  rt::FileTable& f = rt::files();
  f.open_random(44, machining::kToolPathIndexFile, machining::kToolPathSlot);
  f.open_random(35, machining::kGroupFile, 2);
  for (int i = 1; i <= 3; ++i) {
    int16_t v = int16_t(i);
    f.put(35, i, std::string(reinterpret_cast<char*>(&v), 2));
  }
  int n = 3;
  machining::optimiza(n);
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(f.is_open(35));
  EXPECT_TRUE(f.is_open(36));
  EXPECT_FALSE(f.is_open(37));
  EXPECT_FALSE(f.is_open(40));
  auto entry = [&](int ch, int r) {
    int16_t v = 0;
    std::memcpy(&v, f.get(ch, r).data(), 2);
    return int(v);
  };
  EXPECT_EQ((std::vector<int>{entry(36, 1), entry(36, 2), entry(36, 3)}), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ((std::vector<int>{entry(35, 1), entry(35, 2), entry(35, 3)}), (std::vector<int>{-1, -2, -3}));
}

// ------------------------------------------------------------ the writer

class Pospro : public ::testing::Test, public nc_test::Fixture {
 protected:
  Pospro() {
    frame::state().auto_file_name = 1;
    frame::state().element_order_mode = 2;
    commands::state().current_command = 3;
  }
  // Programs named after the work folder "c:\K_T_R\temp\w", each asked
  // about when it is there.
  static void into_work_folder() {
    machining::state().nc_output_in_work_folder = 1;
    frame::state().work_folder = "c:\\K_T_R\\temp\\w";
    commands::state().current_command = 2;
  }
  // One straight element from (x, 0) to (x + 10, 0).
  void element(nc_test::PathFiles& p, double x, float r, float o, float b, int order) {
    p.point(0, x, 0, 50);
    p.point(1, x + 10, 0, 0);
    p.element(r, o, b, order);
  }
  // One element written as a TNC program whose number is asked, the boxes
  // answered with `answers`.
  void number_one_element(std::initializer_list<const char*> answers) {
    frame::state().auto_file_name = 2;
    commands::state().current_command = 8;
    nc_test::PathFiles p;
    element(p, 0, 5, 0, 0, 1);
    p.write();
    for (const char* a : answers) drive.boxes().queue(std::string(a));
    frame::state().work_folder = "";
    machining::pospro();
  }
};

TEST_F(Pospro, AutomaticNamesAndContinuedPrograms) {
  EXPECT_EQ(machining::automatic_name("PIEZA", 5, 0.2f, 0), "PIEZA_R_10_0_OF_0_2.h");
  nc_test::PathFiles p;
  element(p, 0, 5, 0.2f, 0, 2);
  element(p, 100, 5, 0.1f, 0.1f, 1);
  element(p, 200, 3, 0, 0, 0);
  element(p, 300, 8, 0, 0, 3);
  p.write();
  drive.boxes().queue(std::string("c:\\K_T_R\\temp\\P"));
  machining::pospro();
  // Largest tool first, then the selection order; equal names continue.
  const auto big = lines_of(drive.read("c:\\K_T_R\\temp\\P_R_16_0_OF_0_0.h"));
  EXPECT_EQ(big, (std::vector<std::string>{"G0X300.0Y0.0Z50.0 F9999 M118 Z100", "G01X310.0Y0.0Z0.0 F1500", "M02M30"}));
  const auto shared = lines_of(drive.read("c:\\K_T_R\\temp\\P_R_10_0_OF_0_2.h"));
  // The second element is lifted to: up to the safety plane, over, and down
  // to 10 above its first point.
  EXPECT_EQ(shared, (std::vector<std::string>{"G0X100.0Y0.0Z50.0 F9999", "G01X110.0Y0.0Z0.0 F1500", "G0Z150.0 F9999",
                                              "G0X0.0Y0.0Z150.0", "G0X0.0Y0.0Z60.0", "G0X0.0Y0.0Z50.0",
                                              "G01X10.0Y0.0Z0.0 F1500", "M02M30"}));
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\P_R_6_0_OF_0_0.h"));
  for (int e = 1; e <= 4; ++e) {
    EXPECT_EQ(nc_test::read_element(e).output_order, 0);
    EXPECT_EQ(nc_test::read_element(e).output_mark, ' ');
  }
  EXPECT_EQ(machining::state().nc_program_path, "c:\\K_T_R\\temp\\P_R_10_0_OF_0_2.h");
  EXPECT_EQ(lines_of(drive.read(machining::kProgramNamesFile)),
            (std::vector<std::string>{"c:\\K_T_R\\temp\\P_R_16_0_OF_0_0.h", "c:\\K_T_R\\temp\\P_R_10_0_OF_0_2.h",
                                      "c:\\K_T_R\\temp\\P_R_10_0_OF_0_2.h"}));
  EXPECT_FALSE(canvas.ops.empty());
}

// An element whose records run past the end of reg44.dat is named in a
// message and left out; the others are written.
TEST_F(Pospro, AnElementPastTheEndOfThePathFileIsNamedAndNotWritten) {
  nc_test::PathFiles p;
  element(p, 0, 5, 0, 0, 1);
  element(p, 100, 3, 0, 0, 2);
  p.elements_.back().last_record += 4;
  p.write();
  drive.boxes().queue(std::string("c:\\K_T_R\\temp\\P"));
  machining::pospro();
  ASSERT_EQ(drive.boxes().count(), 2u);
  EXPECT_EQ(drive.boxes().asked(1).text(), frame::text(8050) + "2" + frame::text(8051) + "4" + frame::text(8052));
  EXPECT_TRUE(drive.exists("c:\\K_T_R\\temp\\P_R_10_0_OF_0_0.h"));
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\P_R_6_0_OF_0_0.h"));
}

// The programs stay on the drive: a base in a folder that is not there
// makes the folder, and a base without a folder goes into the proposed
// base's folder.
TEST_F(Pospro, ABaseInAMissingFolderOrWithoutOneStaysOnTheDrive) {
  for (const auto& [base, program] : std::vector<std::pair<std::string, std::string>>{
           {"c:\\nuevos\\piezas\\P", "c:\\nuevos\\piezas\\P_R_10_0_OF_0_0.h"},
           {"Q", "c:\\piezas\\Q_R_10_0_OF_0_0.h"}}) {
    SCOPED_TRACE(base);
    nc_test::PathFiles p;
    element(p, 0, 5, 0, 0, 1);
    p.write();
    drive.boxes().queue(base);
    machining::pospro();
    EXPECT_TRUE(drive.exists(program));
    EXPECT_EQ(machining::state().nc_program_path, program);
  }
  EXPECT_EQ(drive.boxes().count(), 2u);
}

TEST_F(Pospro, AnEmptyBaseChangesNothing) {
  nc_test::PathFiles p;
  element(p, 0, 5, 0, 0, 1);
  p.write();
  const std::string before = drive.read(machining::kToolPathIndexFile);
  drive.boxes().queue(std::string());
  machining::pospro();
  EXPECT_EQ(drive.read(machining::kToolPathIndexFile), before);
  EXPECT_EQ(machining::state().nc_output_cancelled, 0);
  EXPECT_FALSE(drive.exists(machining::kGroupOrderFile));
}

TEST_F(Pospro, ProgramNumbersAskedUntilTheyAreDigits) {
  number_one_element({"", "12A", " 12", "0012"});
  ASSERT_EQ(drive.boxes().count(), 4u);
  EXPECT_EQ(drive.boxes().asked(0).text(), frame::text(1000));
  EXPECT_EQ(drive.boxes().asked(1).text(), frame::text(1001));
  EXPECT_EQ(drive.boxes().asked(1).input.x_twips, 0);
  EXPECT_EQ(machining::state().nc_program_path, "0012.h");
  const auto l = lines_of(rt::file_bytes("0012.h"));
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.front(), "0 BEGIN PGM 12 MM");
  EXPECT_EQ(l.back(), "19 END PGM 12 MM");
  std::remove(rt::host_path("0012.h").c_str());
}

// Cancel on the box that asks the number again ends the run: before, it
// asked for ever.
TEST_F(Pospro, CancelOnTheProgramNumberAskedAgainEndsTheRun) {
  number_one_element({"1e400", ""});
  EXPECT_EQ(drive.boxes().count(), 2u);
  EXPECT_EQ(machining::state().nc_output_cancelled, 1);
  EXPECT_EQ(machining::state().nc_program_path, "");
  EXPECT_FALSE(rt::file_exists(".h"));
}

TEST_F(Pospro, WorkFolderCountersAndTheirFiles) {
  auto& s = frame::state();
  auto& m = machining::state();
  m.nc_output_in_work_folder = 1;
  s.work_folder = "c:\\K_T_R\\temp\\pieza";
  s.app_mode = 35;
  nc_test::PathFiles p;
  element(p, 0, 5, 0, 0, 1);
  p.write();
  drive.write_text(machining::kLastFileCounterFile, " 9999 \n");
  machining::pospro();
  EXPECT_EQ(m.nc_program_path, "c:\\K_T_R\\temp\\010001.PIM");
  EXPECT_TRUE(drive.exists(m.nc_program_path));
  EXPECT_EQ(drive.read(machining::kLastFileCounterFile), " 1 \r\n");
  EXPECT_EQ(drive.read(machining::kProgramCounterFile), " 1 \r\n");
  // A counter that holds no number starts at 1 and says so.
  drive.write_text(machining::kProgramCounterFile, "x7\n");
  drive.write_text(machining::kLastFileCounterFile, " 41 \n");
  s.app_mode = 3;
  p.elements_[0].output_order = 1;
  p.write();
  machining::pospro();
  ASSERT_GE(drive.boxes().count(), 1u);
  EXPECT_NE(drive.boxes().asked(0).text().find("numecont.ult"), std::string::npos);
  EXPECT_EQ(drive.read(machining::kProgramCounterFile), " 1 \r\n");
  EXPECT_EQ(drive.read(machining::kLastFileCounterFile), " 41 \r\n");
  EXPECT_EQ(m.nc_program_path, "c:\\K_T_R\\temp\\pieza_10.iso");
}

// One program holds one tool: an element of the same diameter but another
// allowance finds the run's program of that name and is asked about it; No
// and a name of its own give it a program of its own, and an element of the
// first tool still continues the first program.
TEST_F(Pospro, AProgramOfTheRunIsContinuedOnlyByItsOwnTool) {
  auto& m = machining::state();
  m.nc_output_in_work_folder = 1;
  frame::state().work_folder = "c:\\K_T_R\\temp\\w";
  commands::state().current_command = 2;
  nc_test::PathFiles p;
  element(p, 0, 5, 0.1f, 0, 1);
  element(p, 50, 5, 0.3f, 0, 2);
  element(p, 100, 5, 0.1f, 0, 3);
  p.write();
  drive.boxes().queue(platform::kNo);
  drive.boxes().queue(std::string("c:\\K_T_R\\temp\\other"));
  machining::pospro();
  ASSERT_EQ(drive.boxes().count(), 2u);
  EXPECT_EQ(drive.boxes().asked(0).text(), frame::text(1002));
  auto count = [](const std::vector<std::string>& l, const char* what) {
    return std::count_if(l.begin(), l.end(), [&](const std::string& x) { return x.find(what) != x.npos; });
  };
  const auto first = lines_of(drive.read("c:\\K_T_R\\temp\\w_10.h"));
  EXPECT_EQ(first.front(), "0 BEGIN PGM 1 MM");
  EXPECT_EQ(count(first, "TOOL DEF"), 1);
  EXPECT_EQ(count(first, "R5.1"), 2);
  EXPECT_EQ(count(first, "M30"), 1);
  EXPECT_NE(std::find(first.begin(), first.end(), "22 LX100.0Y0.0Z50.0"), first.end());
  EXPECT_EQ(count(first, "LX50.0"), 0);
  const auto second = lines_of(drive.read("c:\\K_T_R\\temp\\other.h"));
  EXPECT_EQ(count(second, "TOOL DEF 41 L0 R5.3"), 1);
  EXPECT_NE(std::find(second.begin(), second.end(), "16 LX50.0Y0.0Z50.0 F9999 M118 Z100"), second.end());
  EXPECT_EQ(m.nc_output_cancelled, 0);
  // A file of an earlier run is asked about; No and a cancelled dialog stop.
  p.elements_[0].output_order = 1;
  p.write();
  drive.boxes().queue(platform::kNo);
  machining::pospro();
  ASSERT_EQ(drive.boxes().count(), 4u);
  EXPECT_EQ(drive.boxes().asked(2).text(), frame::text(1002));
  EXPECT_EQ(m.nc_output_cancelled, 1);
}

// A read-only program in the work folder is not offered for replacing: it
// is refused, the save dialog asks for another name, and the file is left
// as it was.
TEST_F(Pospro, AReadOnlyProgramIsRefusedAndAnotherNameAsked) {
  into_work_folder();
  nc_test::PathFiles p;
  element(p, 0, 5, 0.1f, 0, 1);
  p.write();
  const std::string kept = "c:\\K_T_R\\temp\\w_10.h";
  drive.write_text(kept, "0 BEGIN PGM 7 MM\r\n");
  const std::string before = drive.read(kept);
  std::filesystem::permissions(drive.host(kept), std::filesystem::perms::owner_read);
  drive.boxes().queue(platform::kOk);
  drive.boxes().queue(std::string("c:\\K_T_R\\temp\\other"));
  machining::pospro();
  std::filesystem::permissions(drive.host(kept), std::filesystem::perms::owner_all);
  ASSERT_EQ(drive.boxes().count(), 2u);
  EXPECT_EQ(drive.boxes().asked(0).text(), frame::text(1561, 1562));
  EXPECT_TRUE(drive.boxes().asked(1).file.save);
  EXPECT_EQ(drive.read(kept), before);
  EXPECT_EQ(machining::state().nc_program_path, "c:\\K_T_R\\temp\\other.h");
  EXPECT_EQ(lines_of(drive.read("c:\\K_T_R\\temp\\other.h")).front(), "0 BEGIN PGM 1 MM");
  EXPECT_EQ(machining::state().nc_output_cancelled, 0);
}

// A program that cannot be written is told once and stops the run, the
// file left as it was before the run, with nothing beside it: a run's
// program takes its file's place once, complete, when the run is done
// with it.
TEST_F(Pospro, AProgramThatCannotBeWrittenLeavesTheOldOneAndStopsTheRun) {
  into_work_folder();
  nc_test::PathFiles p;
  // One tool: its elements continue one program.
  element(p, 0, 5, 0.1f, 0, 1);
  element(p, 50, 5, 0.1f, 0, 2);
  element(p, 100, 5, 0.1f, 0, 3);
  p.write();
  const std::string file = "c:\\K_T_R\\temp\\w_10.h";
  {
    testing_support::WriteFault full(ENOSPC, drive.host(file));
    machining::pospro();
  }
  EXPECT_FALSE(drive.exists(file));
  EXPECT_EQ(testing_support::messages_from(drive.boxes(), 0),
            std::vector<std::string>{frame::write_failure_text(file, rt::kDiskFull)});
  EXPECT_FALSE(testing_support::anything_beside(drive.host(file)));
  // Room again: the three elements make one program.
  for (size_t e = 0; e < p.elements_.size(); ++e) p.elements_[e].output_order = int16_t(e + 1);
  p.write();
  machining::pospro();
  const auto l = lines_of(drive.read(file));
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.front().rfind("0 BEGIN PGM ", 0), 0u);
  EXPECT_NE(l.back().find("END PGM"), std::string::npos);
  EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& x) { return x.find("M30") != std::string::npos; }), 1);
  // Numbered on from one element to the next, never back, with every
  // element's moves.
  for (size_t i = 1; i < l.size(); ++i) EXPECT_GE(std::atoi(l[i].c_str()), std::atoi(l[i - 1].c_str())) << l[i];
  for (const char* move : {"LX0.0Y0.0", "LX50.0Y0.0", "LX100.0Y0.0"})
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [&](const std::string& x) { return x.find(move) != std::string::npos; }))
        << move;
  EXPECT_EQ(testing_support::messages_from(drive.boxes(), 0).size(), 1u);

  // Written over in a later run, into a folder that refuses it.
  const std::string before = drive.read(file);
  for (size_t e = 0; e < p.elements_.size(); ++e) p.elements_[e].output_order = int16_t(e + 1);
  p.write();
  const size_t from = drive.boxes().count();
  drive.boxes().queue(platform::kYes);  // the file of an earlier run is replaced
  {
    testing_support::WriteFault read_only(EROFS, drive.host(file));
    machining::pospro();
  }
  EXPECT_EQ(drive.read(file), before);
  EXPECT_FALSE(testing_support::anything_beside(drive.host(file)));
  const auto shown = testing_support::messages_from(drive.boxes(), from);
  ASSERT_EQ(shown.size(), 2u);  // the question, then the failure
  EXPECT_EQ(shown[1], frame::write_failure_text(file, rt::kPermissionDenied));
}

// A write that fails half way through a run (the disk full at the second
// of three elements of one program) stops the run there, told once, and
// leaves the earlier run's program byte for byte with nothing beside it.
TEST_F(Pospro, AWriteThatFailsHalfWayThroughAProgramKeepsTheEarlierOne) {
  machining::state().nc_output_in_work_folder = 1;
  frame::state().work_folder = "c:\\K_T_R\\temp\\w";
  commands::state().current_command = 3;
  nc_test::PathFiles p;
  for (int k = 0; k < 3; ++k) {
    p.point(0, 1000.0 * k, 0, 50);
    for (int i = 1; i <= 300; ++i) p.point(1, 1000.0 * k + i, 0.5 * (i % 2), 0);
    p.element(5, 0, 0, int16_t(k + 1));
  }
  p.write();
  machining::pospro();
  const std::string file = "c:\\K_T_R\\temp\\w_10.iso";
  const std::string before = drive.read(file);
  ASSERT_GT(before.size(), 3000u);
  for (size_t e = 0; e < p.elements_.size(); ++e) p.elements_[e].output_order = int16_t(e + 1);
  p.write();
  const size_t from = drive.boxes().count();
  drive.boxes().queue(platform::kYes);  // the earlier run's program is replaced
  {
    testing_support::FileSizeLimit full(before.size() / 2);
    machining::pospro();
  }
  EXPECT_EQ(drive.read(file), before);
  EXPECT_FALSE(testing_support::anything_beside(drive.host(file)));
  const auto shown = testing_support::messages_from(drive.boxes(), from);
  ASSERT_EQ(shown.size(), 2u);  // the question, then the failure
  EXPECT_EQ(shown[1], frame::write_failure_text(file, rt::kDiskFull));
}

TEST(ContinuedProgram, KeepsTheLinesBeforeM30AndItsNumber) {
  const auto c = machining::continued_program("0 BEGIN PGM 1 MM\r\n16 LX1,5Y0.0\r\n17 M30\r\n18 END PGM 1 MM\r\n");
  EXPECT_TRUE(c.complete);
  EXPECT_EQ(c.kept, "0 BEGIN PGM 1 MM\r\n16 LX1.5Y0.0\r\n");
  EXPECT_EQ(c.line_number, 17);
  const auto cut = machining::continued_program("16 LX1\n17 LX2");
  EXPECT_FALSE(cut.complete);
  EXPECT_EQ(cut.kept, "16 LX1\r\n17 LX2\r\n");
  EXPECT_EQ(cut.line_number, 17);
}

}  // namespace
