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
#include <optional>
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
    EXPECT_EQ(elements[i]["given_up"].toInt(), 1);
    EXPECT_GE(elements[i]["last"].toInt(), elements[i]["first"].toInt() + 9);  // its ten head lines at least
    EXPECT_EQ(states[i]["job_stopped"].toInt(), 1);
    EXPECT_EQ(states[i]["failed"].toInt(), 1);
  }
  EXPECT_EQ(states[1]["current_radius"].toDouble(), 3.0);
  EXPECT_EQ(read(out / "reg44.dat").size(), size_t(elements[1]["last"].toInt()) * machining::kToolPathSlot);
}

// A job given up (the 70 mm tool in force cannot turn inside the rounded
// rectangle) leaves a hidden element of its head lines alone. The output of
// every element names it and makes no program of it: beside a job that ran
// only that job's program is written; alone, no file at all.
TEST(JobRun, AnElementWithoutAToolMoveIsNamedAndGetsNoProgram) {
  struct Case {
    const char* name;
    std::string jobs;
    std::vector<std::string> programs;
  };
  const Case cases[] = {{"the given-up job alone", "--job 39", {}},
                        {"before a job that ran", "--job 39 --job 39:10,0", {"Z_R_10_0_OF_0_0.h"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir tmp;
    const std::filesystem::path out = tmp.filePath("out").toStdString();
    const ToolRun r = job_run("--out " + out.string() + " --contour " + std::string(TOOLS_FIXTURES) +
                              "/contours.vda --curve 2 " + c.jobs + " --answer 'c:\\K_T_R\\temp\\Z' --post 3");
    ASSERT_EQ(r.exit_code, 0);
    const auto elements = r.of("element");
    ASSERT_EQ(elements.size(), c.programs.size() + 1);
    EXPECT_EQ(elements[0]["element_flag"].toInt(), 0);
    EXPECT_EQ(elements[0]["last"].toInt(), elements[0]["first"].toInt() + 9);
    std::vector<std::string> named;
    for (const auto& m : r.of("message"))
      if (m["first_text"].toInt() == 8900) named.push_back(m["text"].toString().toStdString());
    ASSERT_EQ(named.size(), 1u);
    // Element 1 is named, and when nothing was written that is said too.
    const size_t number = named[0].rfind(": 1");
    ASSERT_NE(number, std::string::npos) << named[0];
    EXPECT_EQ(number + 3 == named[0].size(), !c.programs.empty()) << named[0];
    EXPECT_EQ(r.of("program").size(), c.programs.size());
    std::vector<std::string> written;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(out, ec))
      if (entry.path().extension() == ".h") written.push_back(entry.path().filename().string());
    EXPECT_EQ(written, c.programs);
  }
}

// The elements of given-up jobs are marked and never written, whatever they
// hold and whether shown or hidden; an element the user hid, of a job that
// ran through, is written. The first run gives up with the 70 mm tool and
// runs the 10 and 8 mm tools through; the second outputs its path files
// with the 10 mm element marked as given up after its moves (as a job
// stopped halfway leaves it) and the 8 mm one hidden by the user.
TEST(JobRun, TheOutputLeavesOutEveryElementOfAGivenUpJobAndWritesAUserHiddenOne) {
  QTemporaryDir tmp;
  const std::filesystem::path jobs = tmp.filePath("jobs").toStdString(), out = tmp.filePath("out").toStdString();
  const ToolRun ran = job_run("--out " + jobs.string() + " --contour " + std::string(TOOLS_FIXTURES) +
                              "/contours.vda --curve 2 --job 39 --job 39:10,0 --job 39:8,0");
  ASSERT_EQ(ran.exit_code, 0);
  const auto elements = ran.of("element");
  ASSERT_EQ(elements.size(), 3u);
  std::string index = read(jobs / "regs44.dat");
  ASSERT_EQ(index.size(), 3 * machining::kToolPathSlot);
  EXPECT_EQ(elements[0]["given_up"].toInt(), 1);
  for (size_t e = 1; e < 3; ++e) {
    // The jobs after the given-up one are not marked by it: their records
    // are those of a run where nothing failed.
    EXPECT_EQ(elements[e]["given_up"].toInt(), 0);
    EXPECT_EQ(elements[e]["element_flag"].toInt(), 1);
    EXPECT_EQ(index.substr(e * machining::kToolPathSlot + 33, 8), std::string(8, '\0'));
  }
  const size_t moves = size_t(elements[1]["last"].toInt() - elements[1]["first"].toInt());
  ASSERT_GT(moves, 20u);
  auto change = [&](size_t e, auto how) {
    const size_t at = e * machining::kToolPathSlot;
    auto x = machining::tool_path_index_layout.decode(std::string_view(index).substr(at, machining::kToolPathSlot));
    how(x);
    index.replace(at, machining::kToolPathSlot, machining::tool_path_index_layout.encode(x));
  };
  change(1, [](machining::ToolPathIndexRecord& x) { x.given_up = 1; });
  change(2, [](machining::ToolPathIndexRecord& x) { x.element_flag = 0; });
  std::ofstream(jobs / "regs44.dat", std::ios::binary) << index;
  const ToolRun r = job_run("--paths " + jobs.string() + " --out " + out.string() +
                            " --answer 'c:\\K_T_R\\temp\\Z' --post 3");
  ASSERT_EQ(r.exit_code, 0);
  std::vector<std::string> named;
  for (const auto& m : r.of("message"))
    if (m["first_text"].toInt() == 8900) named.push_back(m["text"].toString().toStdString());
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].substr(named[0].size() - 6), ": 1, 2") << named[0];
  const auto programs = r.of("program");
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(programs[0]["file"].toString().toStdString(), "c:\\K_T_R\\temp\\Z_R_8_0_OF_0_0.h");
  // The hidden element's moves are all there: the program runs round the
  // contour at the 4 mm radius.
  const std::string program = read(out / "Z_R_8_0_OF_0_0.h");
  size_t feeds = 0;
  std::istringstream lines(program);
  for (std::string l; std::getline(lines, l);) feeds += l.rfind("G1", 0) == 0 || l.rfind("G01", 0) == 0;
  EXPECT_GT(feeds, 20u);
}

// A VDA-FS file of one closed or open curve through `points`, one line
// segment a piece, its lines cut at column 72 and numbered.
void polyline_vda(const std::filesystem::path& file, const std::vector<std::pair<double, double>>& points) {
  std::vector<std::string> items;
  const size_t pieces = points.size() - 1;
  items.push_back(std::to_string(pieces) + ".");
  for (size_t k = 0; k <= pieces; ++k) items.push_back(std::to_string(k) + ".");
  char v[64];
  auto add = [&](double x) {
    std::snprintf(v, sizeof v, "%.10g", x);
    std::string s = v;
    if (s.find_first_of(".e") == std::string::npos) s += ".";
    items.push_back(s);
  };
  for (size_t k = 0; k < pieces; ++k) {
    items.push_back("2.");
    add(points[k].first), add(points[k + 1].first - points[k].first);
    add(points[k].second), add(points[k + 1].second - points[k].second);
    add(0), add(0);
  }
  std::vector<std::string> lines = {"BAD     = HEADER / 3", "SENDING SYSTEM     : TEST", "PART               : BAD INPUT",
                                    "UNITS              : MM"};
  std::string line = "C1      = CURVE/";
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    if (line.size() + item.size() > 72) lines.push_back(line), line = " ";
    line += item;
  }
  lines.push_back(line);
  lines.push_back("BAD     = END");
  std::ofstream f(file, std::ios::binary);
  for (size_t n = 0; n < lines.size(); ++n) {
    char seq[16];
    std::snprintf(seq, sizeof seq, "%08zu", (n + 1) * 10);
    f << lines[n] << std::string(72 - lines[n].size(), ' ') << seq << "\r\n";
  }
}

// The least distance from the feed moves (G1) of an ISO program to the
// polyline, or nothing when it has no feed move.
std::optional<double> least_feed_distance(const std::string& program, const std::vector<std::pair<double, double>>& line) {
  auto to_segment = [](double px, double py, std::pair<double, double> a, std::pair<double, double> b) {
    const double dx = b.first - a.first, dy = b.second - a.second, l2 = dx * dx + dy * dy;
    const double u = l2 > 0 ? std::clamp(((px - a.first) * dx + (py - a.second) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(px - a.first - u * dx, py - a.second - u * dy);
  };
  std::optional<double> least;
  std::optional<std::pair<double, double>> at;
  std::istringstream in(program);
  for (std::string l; std::getline(in, l);) {
    const bool feed = l.rfind("G1X", 0) == 0 || l.rfind("G01X", 0) == 0, rapid = l.rfind("G0X", 0) == 0;
    if (!feed && !rapid) continue;
    const size_t x = l.find('X'), y = l.find('Y');
    if (y == std::string::npos) continue;
    const std::pair<double, double> p{std::stod(l.substr(x + 1)), std::stod(l.substr(y + 1))};
    if (feed && at) {
      // Sampled along the move: the contour's pieces are long beside it.
      for (int k = 0; k <= 20; ++k) {
        const double px = at->first + (p.first - at->first) * k / 20, py = at->second + (p.second - at->second) * k / 20;
        for (size_t i = 0; i + 1 < line.size(); ++i) {
          const double d = to_segment(px, py, line[i], line[i + 1]);
          if (!least || d < *least) least = d;
        }
      }
    }
    at = p;
  }
  return least;
}

// Contours and path files a program must not be made from as they are,
// or only with care. Each is told in its own words (naming the curve or
// the element), nothing unsound reaches a program, and the run goes on to
// the output. Those the tool can go round give a program whose feed moves
// keep the radius from the contour.
TEST(JobRun, BadContoursAndPathFilesAreToldAndNoUnsoundMoveIsWritten) {
  using Points = std::vector<std::pair<double, double>>;
  const Points rect = {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
  Points far;
  for (auto [x, y] : rect) far.emplace_back(x + 1e9, y + 1e9);
  // An L whose inner corner is a fillet of radius 2, the loop starting in
  // the fillet's middle: the 10 mm tool outside cannot stand there.
  Points fillet, concave;
  for (int k = 0; k <= 8; ++k)
    fillet.emplace_back(62 - 2 * std::sin(k * M_PI / 16), 32 - 2 * std::cos(k * M_PI / 16));
  concave.assign(fillet.begin() + 4, fillet.end());
  for (auto p : Points{{60, 60}, {0, 60}, {0, 0}, {100, 0}, {100, 30}}) concave.push_back(p);
  concave.insert(concave.end(), fillet.begin(), fillet.begin() + 5);
  struct Case {
    const char* name;
    Points contour;       // written as the contour, or empty
    std::string args;     // what is run on it
    int told;             // the text the box that says what failed begins with, or 0
    const char* words;    // what that box says besides: the curve or element it names
    bool program;         // a program is written
  };
  const Case cases[] = {
      {"zero-length pieces", {{0, 0}, {50, 0}, {50, 0}, {100, 0}, {100, 60}, {100, 60}, {0, 60}, {0, 0}},
       "--side 1 --job 39:10,0", 0, "", true},
      {"a spike inside", {{0, 0}, {50, 0}, {50, 30}, {50, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}},
       "--side 1 --job 39:10,0", 0, "", true},
      {"a spike outside", {{0, 0}, {50, 0}, {50, 30}, {50, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}},
       "--side 2 --job 39:10,0", 0, "", true},
      {"a start on a tight concave arc", concave, "--side 2 --job 39:10,0", 8450, " 1 ", true},
      {"a slot narrower than the tool", {}, "--contour " + std::string(TOOLS_FIXTURES) + "/slot.vda --side 2 --job 39:10,0",
       0, "", true},
      {"an allowance giving a negative radius", rect, "--side 1 --job 39:10,-6", 939, "", false},
      {"coordinates of 1e9", far, "--side 1 --job 39:10,0", 6900, " 1 ", false},
      {"a path file cut short", {}, "--paths PATHS", 8050, " 3 ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir tmp;
    const std::filesystem::path out = tmp.filePath("out").toStdString(), paths = tmp.filePath("paths").toStdString();
    std::string args = c.args;
    if (!c.contour.empty()) {
      polyline_vda(tmp.filePath("c.vda").toStdString(), c.contour);
      args = "--contour " + tmp.filePath("c.vda").toStdString() + " " + args;
    }
    if (args.find("PATHS") != std::string::npos) {
      // The last of three elements runs two records past the file's end.
      std::filesystem::create_directories(paths);
      write_paths(paths);
      std::filesystem::resize_file(paths / "reg44.dat", 7 * machining::kToolPathSlot);
      args.replace(args.find("PATHS"), 5, paths.string());
    }
    const ToolRun r = job_run("--set active_param_13=0 --out " + out.string() + " " + args +
                              " --answer 'c:\\K_T_R\\temp\\Z' --post 3");
    ASSERT_EQ(r.exit_code, 0);
    std::vector<int> told;
    std::string text;
    for (const auto& m : r.of("message")) {
      told.push_back(m["first_text"].toInt());
      if (told.back() == c.told) text = m["text"].toString().toStdString();
    }
    if (c.told != 0) {
      ASSERT_EQ(std::count(told.begin(), told.end(), c.told), 1);
      EXPECT_NE(text.find(c.words), std::string::npos) << text;
    }
    // The coordinates are refused for what they are.
    if (c.told == 6900) {
      EXPECT_NE(text.find("100000"), std::string::npos) << text;
    }
    // The output ran: the base was asked and its answer taken.
    EXPECT_EQ(r.of("input").back()["first_text"].toInt(), 997);
    EXPECT_EQ(!r.of("program").empty(), c.program);
    if (!c.program || c.contour.empty()) continue;
    const std::string program = read(out / "Z_R_10_0_OF_0_0.h");
    const auto least = least_feed_distance(program, c.contour);
    ASSERT_TRUE(least.has_value());
    EXPECT_GE(*least, 5 - 0.02);
  }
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
