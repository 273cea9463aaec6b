#pragma once
// A test tool run as a child process: the JSON lines it printed (stderr
// dropped), split by the "action" lines that script tools print before each
// step, and its exit code.

#include <QJsonObject>

#include <optional>
#include <string>
#include <vector>

namespace support {

struct ToolRun {
  int exit_code = -1;
  std::vector<QJsonObject> lines;
  // Before the first action line (a reader's messages).
  std::vector<QJsonObject> prelude;
  // The lines printed for the i-th action (its own line not included).
  std::vector<std::vector<QJsonObject>> actions;
  std::vector<QJsonObject> of(const char* kind) const;
};

std::vector<QJsonObject> of_kind(const std::vector<QJsonObject>& lines, const char* kind);

// Runs the shell command `command`, with `script` on its standard input when
// given; a line that is not a JSON object fails the test.
ToolRun run_tool(const std::string& command, const std::optional<std::string>& script = std::nullopt);

}  // namespace support
