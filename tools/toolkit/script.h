#pragma once
// Script-driven test tools: an optional file handed to one of the program's
// readers as the File menu runs it, then one action per line of standard
// input, with every message box the program showed printed as a "message"
// JSON line after the step that showed it. Also the contour choice as the
// contouring panel accepts it, for the tools that machine a contour.

#include <cstddef>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/session.h"

namespace toolkit {

struct Reader {
  const char* option;     // "--vda"
  const char* extension;  // ".vda": the file is copied into temp under this extension
  std::function<void()> read;
};

// The program's readers for the given options, in the order given
// ("--vda", "--iges", "--iso", "--tnc").
std::vector<Reader> readers(std::initializer_list<const char*> options);

// The record of the message table whose text is `text` exactly; nothing for
// a text put together from several records or not from the table.
std::optional<int> text_number(const std::string& text);

// A {"kind":"message","number":...,"text":...} line, the number null when
// the text is not one record of the message table.
void print_message(const std::string& text);

// A whole word read as a finite number; nothing when it is not one.
std::optional<double> number(const std::string& word);

// The numbers of a script line after its action word; nothing when one is
// not a number or there are not `count` of them (`optional` more allowed).
std::optional<std::vector<double>> numbers(std::istringstream& in, size_t count, size_t optional = 0);

struct ScriptTool {
  const char* name;   // for stderr lines
  const char* usage;  // the whole usage line
  int app_mode;       // the application the program starts in
  std::vector<Reader> readers;
  std::function<void(Session&, const std::string& line)> run_line;
};

// The whole run of a script tool: `[READER FILE] [--keep DIR] < SCRIPT`.
// 0 when the script ran to its end, 1 when the program ended or the file
// cannot be read, 2 on a wrong command line.
int run_script_tool(int argc, char** argv, const ScriptTool& tool);

// Curve n chosen as the contouring panel accepts a contour: sampled into its
// point list when it has none yet, the contour settings loaded from it.
// False when there is no such curve or the sampling ended the program.
bool choose_contour(Session& run, int n);

}  // namespace toolkit
