/*
 * Runs a shell command through a pipe and sorts its JSON output while reading it. Parsed lines go
 * into `lines` in printed order, and those that are not action lines also into the prelude or the
 * latest action's group. Lists of such lines can then be filtered by their "kind" field.
 */
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>

namespace support {

std::vector<QJsonObject> of_kind(const std::vector<QJsonObject>& lines, const char* kind) {
  std::vector<QJsonObject> out;
  for (const QJsonObject& o : lines)
    if (o["kind"] == kind) out.push_back(o);
  return out;
}

std::vector<QJsonObject> ToolRun::of(const char* kind) const { return of_kind(lines, kind); }

ToolRun run_tool(const std::string& command, const std::optional<std::string>& script) {
  QTemporaryDir dir;
  std::string shell = command;
  if (script) {
    const std::string script_path = dir.filePath("script").toStdString();
    // The unnamed stream closes at the end of this statement, so the script is written out before
    // the shell opens it.
    std::ofstream(script_path) << *script;
    shell += " < " + script_path;
  }
  ToolRun r;
  FILE* p = popen((shell + " 2>/dev/null").c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return r;
  }
  char buf[1 << 16];
  std::string line;
  while (fgets(buf, sizeof buf, p)) {
    line += buf;
    if (line.empty() || line.back() != '\n') continue;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    line.clear();
    EXPECT_FALSE(o.isEmpty()) << "not a JSON object";
    r.lines.push_back(o);
    // Kinds note, action, step, action give a prelude of one line and the groups {step} and {}.
    if (o["kind"] == "action") r.actions.emplace_back();
    else if (r.actions.empty()) r.prelude.push_back(o);
    else r.actions.back().push_back(o);
  }
  const int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace support
