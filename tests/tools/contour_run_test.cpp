// contour-run: a VDA-FS file read in the contouring application, a script of
// actions, and the JSON lines printed for them.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct ToolRun {
  int exit_code = -1;
  std::vector<QJsonObject> lines;
  // The lines printed for the i-th action (its own line not included).
  std::vector<std::vector<QJsonObject>> actions;
  // Before the first action (the reader's messages).
  std::vector<QJsonObject> prelude;
};

ToolRun contour_run(const std::string& args, const std::string& script) {
  QTemporaryDir dir;
  const std::string script_path = dir.filePath("script").toStdString();
  std::ofstream(script_path) << script;
  ToolRun r;
  FILE* p = popen((std::string(CONTOUR_RUN) + " " + args + " < " + script_path + " 2>/dev/null").c_str(), "r");
  char buf[1 << 16];
  std::string line;
  while (fgets(buf, sizeof buf, p)) {
    line += buf;
    if (line.empty() || line.back() != '\n') continue;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    line.clear();
    EXPECT_FALSE(o.isEmpty()) << "not a JSON object";
    r.lines.push_back(o);
    if (o["kind"] == "action") r.actions.emplace_back();
    else if (r.actions.empty()) r.prelude.push_back(o);
    else r.actions.back().push_back(o);
  }
  const int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::vector<QJsonObject> of_kind(const std::vector<QJsonObject>& lines, const char* kind) {
  std::vector<QJsonObject> out;
  for (const QJsonObject& o : lines)
    if (o["kind"] == kind) out.push_back(o);
  return out;
}

// A text of the installation's Spanish table, the language of a fresh drive.
std::string spanish_text(int number) {
  std::ifstream in(std::string(TEXTS_DIR) + "/text_gen.es.tsv");
  const std::string key = std::to_string(number) + "\t";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  return "(no text " + std::to_string(number) + ")";
}

const std::string kContours = std::string(TOOLS_FIXTURES) + "/contours.vda";

// The open line-arc-line contour, from (0, 0) to (70, 70): reversed it runs
// from its end with the tool on the other side and the stretch mirrored;
// reversed twice it is as it was.
TEST(ContourRun, ReversesTheChosenContourAndBackAgain) {
  const ToolRun r = contour_run("--vda " + kContours, "contour 1\nstretch 3 0.25 8 0.5\nside 1\nreverse\nreverse\n");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.actions.size(), 5u);
  EXPECT_EQ(r.lines.front()["text"], "contour 1");

  const auto chosen = of_kind(r.actions[1], "parameters");
  ASSERT_EQ(chosen.size(), 1u);
  const QJsonObject before = chosen[0];
  EXPECT_EQ(before["curve"].toInt(), 1);
  EXPECT_EQ(before["start_index"].toInt(), 3);
  EXPECT_EQ(before["end_index"].toInt(), 8);
  const int n = before["state"].toArray()[5].toInt();
  ASSERT_GT(n, 10);
  // The start of the contour, then its end.
  EXPECT_NEAR(before["ends"].toArray()[0].toDouble(), 0, 1e-6);
  EXPECT_NEAR(before["ends"].toArray()[6].toDouble(), 70, 1e-6);
  EXPECT_NEAR(before["ends"].toArray()[7].toDouble(), 70, 1e-6);

  const auto& once = r.actions[3];
  for (const QJsonObject& o : of_kind(once, "message")) ADD_FAILURE() << o["text"].toString().toStdString();
  const auto list = of_kind(once, "list");
  ASSERT_EQ(int(list.size()), n);
  // From the old end: (70, 70) first, the elements numbered from 1 upwards.
  EXPECT_NEAR(list.front()["values"].toArray()[0].toDouble(), 70, 1e-6);
  EXPECT_NEAR(list.front()["values"].toArray()[1].toDouble(), 70, 1e-6);
  EXPECT_NEAR(list.back()["values"].toArray()[0].toDouble(), 0, 1e-6);
  int element = 1;
  EXPECT_EQ(list.front()["values"].toArray()[3].toInt(), 1);
  for (const QJsonObject& l : list) {
    const int c = l["values"].toArray()[3].toInt();
    EXPECT_TRUE(c == element || c == element + 1) << c;
    element = c;
  }
  EXPECT_EQ(element, 3);
  const QJsonObject reversed = of_kind(once, "parameters").at(0);
  EXPECT_EQ(reversed["tool_side"].toInt(), 2);
  EXPECT_EQ(reversed["start_index"].toInt(), n - 8);
  EXPECT_DOUBLE_EQ(reversed["start_fraction"].toDouble(), 0.5);
  EXPECT_EQ(reversed["end_index"].toInt(), n - 3);
  EXPECT_DOUBLE_EQ(reversed["end_fraction"].toDouble(), 0.75);
  EXPECT_NEAR(reversed["ends"].toArray()[0].toDouble(), 70, 1e-6);
  EXPECT_EQ(reversed["state"].toArray()[17].toInt(), 0);

  const auto& twice = r.actions[4];
  const auto back = of_kind(twice, "list");
  ASSERT_EQ(int(back.size()), n);
  EXPECT_NEAR(back.front()["values"].toArray()[0].toDouble(), 0, 1e-6);
  const QJsonObject restored = of_kind(twice, "parameters").at(0);
  for (const char* key : {"tool_side", "start_index", "start_fraction", "end_index", "end_fraction", "elements", "ends"})
    EXPECT_EQ(restored[key], before[key]) << key;
}

// Lines the tool cannot run are reported and the run goes on; the actions
// whose routines are not in the program yet say so; the program's own box
// (no contour chosen) is printed as a message; --keep leaves the files.
TEST(ContourRun, ReportsWhatItCannotRunAndKeepsTheFiles) {
  QTemporaryDir keep;
  const ToolRun r = contour_run("--keep " + keep.path().toStdString(),
                                "reverse\nbogus 1\nside 3\narc 1 0 0 0 5 0 10 0 s23=1 flag=2\n"
                                "arc 1 0 0 0 5 0 10 0 s23=1 clockwise=1\nextract\ntool 10 0.5 0.5\n");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.actions.size(), 7u);
  auto only_message = [&](size_t action) {
    const auto m = of_kind(r.actions[action], "message");
    return m.size() == 1 ? m[0]["text"].toString().toStdString() : std::string("(" + std::to_string(m.size()) + ")");
  };
  EXPECT_EQ(only_message(0), spanish_text(532));
  EXPECT_EQ(only_message(1).rfind("wrong line", 0), 0u);
  EXPECT_EQ(only_message(2).rfind("wrong line", 0), 0u);
  EXPECT_EQ(only_message(3).rfind("wrong line", 0), 0u);
  EXPECT_EQ(only_message(4), "not available");
  EXPECT_EQ(only_message(5), "not available");
  EXPECT_TRUE(r.actions[6].empty());
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(keep.path().toStdString()) / "aborrar.dat"));
}

TEST(ContourRun, RefusesAWrongCommandLine) {
  EXPECT_EQ(contour_run("--dxf x", "").exit_code, 2);
  EXPECT_EQ(contour_run("--vda /nonexistent/x.vda", "").exit_code, 1);
}

}  // namespace
