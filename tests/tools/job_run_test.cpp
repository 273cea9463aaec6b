// job-run: path files or a contour's job written as NC programs on a fresh
// drive, and the JSON lines it printed.

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machining/tool_path_records.h"
#include "support/tool_run.h"

namespace {

using support::ToolRun;

ToolRun job_run(const std::string& args) {
  return support::run_tool(std::string(JOB_RUN) + " " + args);
}

std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Two elements of one tool and a third of another.
void write_paths(const std::filesystem::path& dir) {
  std::string points, index;
  int r = 0;
  for (int e = 0; e < 3; ++e) {
    machining::ToolPathIndexRecord x;
    x.element_kind = 1;
    x.tool_radius = e == 2 ? 3.f : 5.f;
    x.first_record = r + 1;
    x.element_flag = 1;
    x.output_mark = ' ';
    for (int k = 0; k < 3; ++k) {
      machining::ToolPathRecord p;
      p.code = int16_t(k == 0 ? 0 : 1);
      p.x = float(100 * e + 10 * k);
      p.z = k == 0 ? 50.f : 0.f;
      points += machining::tool_path_point_layout.encode(p);
      ++r;
    }
    x.last_record = r;
    index += machining::tool_path_index_layout.encode(x);
  }
  std::ofstream(dir / "reg44.dat", std::ios::binary) << points;
  std::ofstream(dir / "regs44.dat", std::ios::binary) << index;
}

TEST(JobRun, PathFilesBecomeProgramsUnderBothNamings) {
  QTemporaryDir tmp;
  const std::filesystem::path paths = tmp.filePath("paths").toStdString(), out = tmp.filePath("out").toStdString();
  std::filesystem::create_directories(paths);
  write_paths(paths);
  const ToolRun r = job_run("--set active_param_13=0 --paths " + paths.string() + " --out " + out.string() +
                            " --answer 'c:\\K_T_R\\temp\\Q' --post 3 --select 1,3 --order 2 --post 2 --base W");
  ASSERT_EQ(r.exit_code, 0);
  const auto elements = r.of("element");
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[2]["tool_radius"].toDouble(), 3.0);
  EXPECT_EQ(elements[0]["mark"].toString(), " ");
  const auto programs = r.of("program");
  std::vector<std::string> files;
  for (const auto& p : programs) files.push_back(p["file"].toString().toStdString());
  EXPECT_EQ(files, (std::vector<std::string>{"c:\\K_T_R\\temp\\Q_R_10_0_OF_0_0.h", "c:\\K_T_R\\temp\\Q_R_6_0_OF_0_0.h",
                                             "c:\\K_T_R\\nc\\W_10.h", "c:\\K_T_R\\nc\\W_6.h"}));
  // The first-move words once per ISO run.
  EXPECT_EQ(read(out / "Q_R_6_0_OF_0_0.h"), "G0X200.0Y0.0Z50.0 F9999\r\nG01X210.0Y0.0Z0.0 F1500\r\n"
                                            "G01X220.0Y0.0Z0.0\r\nM02M30\r\n");
  // Both elements of tool 10 in one TNC program, the second lifted to.
  const std::string w10 = read(out / "W_10.h");
  EXPECT_EQ(w10.rfind("0 BEGIN PGM 1 MM\r\n", 0), 0u);
  EXPECT_NE(w10.find("\r\n18 LX20.0Y0.0Z0.0\r\n20 LZ150.0 F9999\r\n21 LX100.0Y0.0Z150.0\r\n"
                     "22 LX100.0Y0.0Z60.0\r\n23 LX100.0Y0.0Z50.0\r\n"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(out / "reg44.dat"));
  EXPECT_TRUE(r.of("message").empty());
}

// A re-pass needs a completed element; a machining job is confirmed and its
// element starts with its program head; the re-pass asks until the smaller
// tool fits (a larger one, one within 1 of the last and a text are asked
// again; "3,5" is 3.5) and makes one re-pass element of that tool; a
// machining job after it takes the tool in force again.
TEST(JobRun, AMachiningThenARePassWithTheToolItAskedFor) {
  QTemporaryDir tmp;
  const std::filesystem::path out = tmp.filePath("out").toStdString();
  const ToolRun r = job_run("--out " + out.string() + " --contour " + std::string(TOOLS_FIXTURES) +
                            "/fillet.vda --job 45 --job 39:10,0 --answer 12 --answer 9.5 --answer abc --answer 3,5 "
                            "--job 45 --job 39");
  ASSERT_EQ(r.exit_code, 0);
  std::vector<int> told;
  for (const auto& m : r.of("message"))
    if (m["first_text"].toInt() != 932) told.push_back(m["first_text"].toInt());
  // Each machining job is confirmed (944) with the tool in force.
  EXPECT_EQ(told, (std::vector<int>{923, 944, 930, 934, 937, 944}));
  const auto elements = r.of("element");
  ASSERT_GE(elements.size(), 3u);
  EXPECT_EQ(elements.front()["first"].toInt(), 1);
  EXPECT_EQ(elements.front()["element_kind"].toInt(), 1);
  const auto repasses = std::count_if(elements.begin(), elements.end(),
                                      [](const QJsonObject& e) { return e["element_kind"].toInt() == 2; });
  EXPECT_EQ(repasses, 1);
  const QJsonObject repass = *std::find_if(elements.begin(), elements.end(),
                                           [](const QJsonObject& e) { return e["element_kind"].toInt() == 2; });
  const QJsonObject again = elements.back();
  EXPECT_EQ(again["element_kind"].toInt(), 1);
  EXPECT_EQ(again["tool_radius"].toDouble(), 5.0);
  EXPECT_EQ(repass["element_kind"].toInt(), 2);
  EXPECT_EQ(repass["tool_radius"].toDouble(), 1.75);
  EXPECT_EQ(repass["element_flag"].toInt(), 1);
  EXPECT_GT(repass["last"].toInt(), repass["first"].toInt() + 10);
  const auto states = r.of("state");
  ASSERT_EQ(states.size(), 4u);
  EXPECT_EQ(states[2]["current_radius"].toDouble(), 1.75);
  EXPECT_EQ(states[2]["operation_cancelled"].toInt(), 0);
  EXPECT_EQ(states[3]["current_radius"].toDouble(), 5.0);
  // The ten head lines of each element, two blanks before each.
  const std::string points = read(out / "reg44.dat");
  for (const QJsonObject& e : elements) {
    const size_t first = size_t(e["first"].toInt());
    std::vector<std::string> head;
    for (size_t n = first; n < first + 10; ++n) {
      const auto t = machining::tool_path_text_layout.decode(points.substr((n - 1) * machining::kToolPathSlot));
      EXPECT_EQ(t.code, -1);
      head.push_back(t.text.str());
    }
    const std::string d = e["element_kind"].toInt() == 1 ? "10" : "3.5";
    EXPECT_EQ(head[0].substr(0, 4), "  %1");
    EXPECT_EQ(head[3].substr(0, 13 + d.size()), "  N3G15D1ED" + d + "R ");
    EXPECT_EQ(head[9].find_last_not_of(' '), std::string("  N9G16NF0.02").size() - 1);
  }
}

// A contour with a 0.5 mm gap between two of its elements: an operation
// list splits it several times, and a job after it once more, yet the gap is
// told once. After a job on the other curve, the check page's trajectory
// check of the first element prepares that contour again and tells the gap
// once more, once.
TEST(JobRun, AGapInTheContourIsToldOnce) {
  QTemporaryDir tmp;
  const std::filesystem::path out = tmp.filePath("out").toStdString();
  const ToolRun r = job_run("--out " + out.string() + " --contour " + std::string(TOOLS_FIXTURES) +
                            "/gap.vda --job -67:10,0,-6,0 --job 39:8,0 --curve 2 --job 39:8,0 --check 1");
  ASSERT_EQ(r.exit_code, 0);
  // The gap boxes of each of the three jobs and of the check.
  std::vector<int> gaps(4, 0);
  size_t step = 0;
  for (const QJsonObject& line : r.lines) {
    if (line["kind"] == "state") ++step;
    else if (line["kind"] == "input" && line["first_text"].toInt() == 1046 && step < gaps.size()) ++gaps[step];
  }
  EXPECT_EQ(gaps, (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(r.of("state").size(), 3u);
  ASSERT_EQ(r.of("check").size(), 1u);
  EXPECT_FALSE(r.of("element").empty());
}

// A list of 10 then -6 (allowance 0.2 each): a machining element of tool
// radius 5 (offset 5.2), then a re-pass of its zones with radius 3 (offset
// 3.2), taken without a question; the tool and allowance of before the list
// (those of the refused re-pass before it) are in force again afterwards.
TEST(JobRun, AnOperationListRunsARePassOverTheZonesOfTheOperationBefore) {
  QTemporaryDir tmp;
  const std::filesystem::path out = tmp.filePath("out").toStdString();
  const ToolRun r = job_run("--out " + out.string() + " --contour " + std::string(TOOLS_FIXTURES) +
                            "/fillet.vda --job 45 --job -67:10,0.2,-6,0.2");
  ASSERT_EQ(r.exit_code, 0);
  const auto elements = r.of("element");
  ASSERT_GE(elements.size(), 2u);
  const QJsonObject machined = elements.front(), repass = elements.back();
  EXPECT_EQ(machined["element_kind"].toInt(), 1);
  EXPECT_EQ(machined["tool_radius"].toDouble(), 5.0);
  EXPECT_NEAR(machined["allowance_a"].toDouble(), 0.2, 1e-6);
  EXPECT_EQ(repass["element_kind"].toInt(), 2);
  EXPECT_EQ(repass["tool_radius"].toDouble(), 3.0);
  EXPECT_NEAR(repass["allowance_a"].toDouble(), 0.2, 1e-6);
  EXPECT_EQ(repass["element_flag"].toInt(), 1);
  EXPECT_GT(repass["last"].toInt(), repass["first"].toInt() + 10);
  // The re-pass's program head is that of offset radius 3.2.
  const std::string points = read(out / "reg44.dat");
  const auto head = machining::tool_path_text_layout.decode(
      points.substr(size_t(repass["first"].toInt() + 2) * machining::kToolPathSlot));
  EXPECT_EQ(head.text.str().substr(0, 16), "  N3G15D1ED6.4R ");
  // No diameter asked (no answer is queued): the confirmation alone.
  std::vector<int> told;
  for (const auto& m : r.of("message")) told.push_back(m["first_text"].toInt());
  EXPECT_EQ(std::count(told.begin(), told.end(), 923), 1);
  EXPECT_EQ(std::count(told.begin(), told.end(), 934), 1);
  const auto states = r.of("state");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[1]["current_radius"].toDouble(), states[0]["current_radius"].toDouble());
  EXPECT_EQ(states[1]["allowance_1"].toDouble(), states[0]["allowance_1"].toDouble());
  EXPECT_EQ(states[1]["job_stopped"].toInt(), 0);
  EXPECT_EQ(states[1]["operation_cancelled"].toInt(), 0);
}

// A machining operation after a listed re-pass machines the whole contour
// again, as the same tool does as a job of its own, not the last zone the
// re-pass left extracted; each machining operation is one element.
TEST(JobRun, AMachiningAfterAListedRePassMachinesTheWholeContour) {
  QTemporaryDir tmp;
  auto elements_of = [&](const std::string& job) {
    const ToolRun r = job_run("--out " + tmp.filePath("out").toStdString() + " --contour " +
                              std::string(TOOLS_FIXTURES) + "/fillet.vda --job " + job);
    EXPECT_EQ(r.exit_code, 0);
    return r.of("element");
  };
  const auto listed = elements_of("-67:10,0,-6,0,8,0"), alone = elements_of("39:8,0");
  ASSERT_EQ(listed.size(), 3u);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(listed[0]["element_kind"].toInt(), 1);
  EXPECT_EQ(listed[1]["element_kind"].toInt(), 2);
  const QJsonObject last = listed[2];
  EXPECT_EQ(last["element_kind"].toInt(), 1);
  EXPECT_EQ(last["tool_radius"].toDouble(), 4.0);
  EXPECT_EQ(last["element_flag"].toInt(), 1);
  EXPECT_EQ(last["last"].toInt() - last["first"].toInt(), alone[0]["last"].toInt() - alone[0]["first"].toInt());
}

// An operation that gives up (here the lead-in arc of an open zero line,
// which comes from behind its start through the line's last edge) leaves
// its element completed with what it wrote and hidden; the next job starts
// its own element after it.
TEST(JobRun, AnOperationThatGivesUpLeavesAHiddenCompletedElement) {
  QTemporaryDir tmp;
  const std::filesystem::path out = tmp.filePath("out").toStdString(), zero = tmp.filePath("zero.iso").toStdString();
  std::ofstream(zero, std::ios::binary) << "G0X20.0Y0.0Z0.0\r\nG1X60.0Y0.0Z0.0\r\nG1X60.0Y30.0Z0.0\r\n"
                                           "G1X10.0Y30.0Z0.0\r\nG1X10.0Y-20.0Z0.0\r\nM30\r\n";
  const ToolRun r =
      job_run("--app 3 --out " + out.string() + " --program " + zero.string() + " --job 39:16,0.5 --job 39:6,0");
  ASSERT_EQ(r.exit_code, 0);
  const auto elements = r.of("element"), states = r.of("state");
  ASSERT_EQ(elements.size(), 2u);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(elements[0]["first"].toInt(), 7);  // after the six records of the program read
  EXPECT_EQ(elements[1]["first"].toInt(), elements[0]["last"].toInt() + 1);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(elements[i]["element_flag"].toInt(), 0);
    EXPECT_EQ(elements[i]["job_flag"].toInt(), 1);
    EXPECT_GE(elements[i]["last"].toInt(), elements[i]["first"].toInt() + 9);  // its ten head lines at least
    EXPECT_EQ(states[i]["job_stopped"].toInt(), 1);
    EXPECT_EQ(states[i]["failed"].toInt(), 1);
  }
  EXPECT_EQ(states[1]["current_radius"].toDouble(), 3.0);
  EXPECT_EQ(read(out / "reg44.dat").size(), size_t(elements[1]["last"].toInt()) * machining::kToolPathSlot);
}

// A peer script run in a folder of its own (two runs side by side would
// read each other's files), with `share` after the folder when given: it
// exits 0 and says "ok".
void expect_peer_ok(const std::string& script, const std::string& tools, const std::string& share = "") {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string work = dir.path().toStdString() + "/peer";
  const std::string command =
      std::string(PATH_PEER_PYTHON) + " " + script + " " + tools + " " + work + " " + share + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_EQ(out.rfind("ok ", 0), 0u) << out;
}

// One contour of the table a test, side by side: none sets the suite's wall
// time alone.
class JobPeers : public ::testing::TestWithParam<int> {};

TEST_P(JobPeers, ProgramsAgreeWithShapelysBuffersAndRs274sCompensation) {
  expect_peer_ok(PEER_JOB_OUTPUT_SCRIPT, JOB_RUN, std::to_string(GetParam()) + "/3");
}

INSTANTIATE_TEST_SUITE_P(Contours, JobPeers, ::testing::Values(1, 2, 3));

// Jobs of one and of several operations, re-passes, ISO with and without Z
// words and TNC: no move of any program feeds into the part, and no rapid
// below the safety plane crosses it. One test per group of jobs, so that the
// groups run side by side.
class NoProgramMovesThroughThePart : public testing::TestWithParam<const char*> {};

TEST_P(NoProgramMovesThroughThePart, InTheJobsOfTheGroup) {
  expect_peer_ok(PEER_PROGRAM_MOVES_SCRIPT, std::string(JOB_RUN) + " " + GEO_DUMP, GetParam());
}

INSTANTIATE_TEST_SUITE_P(JobRun, NoProgramMovesThroughThePart,
                         testing::Values("single", "repeated", "listed", "fixtures", "zone", "compensation"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// Tool compensation (application 3): a zero line read from an NC program,
// each starting with its G0 point, becomes a path element and a program:
// a closed rectangle outside from its corner, inside from the middle of an
// edge and inside from its corner (where the tool cannot start: the start
// moves along the first edge, and the user is told), an open polyline and
// the dense samples of an arc.
TEST(JobRun, ToolCompensationMakesAPathFromAZeroLine) {
  struct Case {
    const char* name;
    int side;
    std::vector<std::pair<double, double>> points;
    bool start_moved = false;
  };
  std::vector<std::pair<double, double>> arc;
  for (int k = 0; k <= 180; ++k) arc.emplace_back(40 * std::cos(k * M_PI / 360), 40 * std::sin(k * M_PI / 360));
  const Case cases[] = {{"closed rectangle outside", 2, {{0, 0}, {80, 0}, {80, 50}, {0, 50}, {0, 0}}},
                        {"closed rectangle inside", 1, {{40, 0}, {80, 0}, {80, 50}, {0, 50}, {0, 0}, {40, 0}}},
                        {"closed rectangle inside from its corner", 1,
                         {{0, 0}, {80, 0}, {80, 50}, {0, 50}, {0, 0}}, true},
                        {"open polyline", 1, {{0, 0}, {60, 0}, {60, 40}, {100, 40}}},
                        {"arc samples", 1, arc}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir tmp;
    const std::filesystem::path zero = tmp.filePath("zero.iso").toStdString(), out = tmp.filePath("out").toStdString();
    {
      std::ofstream f(zero, std::ios::binary);
      char line[96];
      for (size_t k = 0; k < c.points.size(); ++k) {
        std::snprintf(line, sizeof line, "%sX%.4fY%.4fZ0.0\r\n", k == 0 ? "G0" : "G1", c.points[k].first,
                      c.points[k].second);
        f << line;
      }
      f << "M30\r\n";
    }
    const ToolRun r = job_run("--app 3 --out " + out.string() + " --program " + zero.string() +
                              " --side " + std::to_string(c.side) +
                              " --job 39:10,0 --answer 'c:\\K_T_R\\temp\\Z' --post 3");
    ASSERT_EQ(r.exit_code, 0);
    std::vector<int> told;
    for (const auto& m : r.of("message")) {
      EXPECT_NE(m["first_text"].toInt(), 922) << m["text"].toString().toStdString();
      EXPECT_NE(m["first_text"].toInt(), 6900) << m["text"].toString().toStdString();
      told.push_back(m["first_text"].toInt());
    }
    // The contour is prepared, and a start that cannot stay is moved and
    // told, before the tool is confirmed.
    const auto confirmed = std::find(told.begin(), told.end(), 944);
    ASSERT_NE(confirmed, told.end());
    EXPECT_EQ(std::count(told.begin(), confirmed, 8450), c.start_moved ? 1 : 0);
    EXPECT_EQ(std::count(told.begin(), told.end(), 8450), c.start_moved ? 1 : 0);
    const auto elements = r.of("element");
    ASSERT_FALSE(elements.empty());
    const QJsonObject e = elements.back();
    EXPECT_EQ(e["element_flag"].toInt(), 1);
    EXPECT_GT(e["last"].toInt(), e["first"].toInt() + 20);
    ASSERT_EQ(r.of("program").size(), 1u);
    const std::string program = read(out / "Z_R_10_0_OF_0_0.h");
    EXPECT_GT(std::count(program.begin(), program.end(), '\n'), 20);
  }
}

TEST(JobRun, AWrongCommandLineIsRefused) {
  EXPECT_EQ(job_run("--paths x").exit_code, 2);
  EXPECT_EQ(job_run("--out x --post 3").exit_code, 2);
  EXPECT_EQ(job_run("--out x --paths y --post 99").exit_code, 2);
}

}  // namespace
