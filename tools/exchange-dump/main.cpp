// exchange-dump pdf-text TEXT OUT [--answer NAME]...
// exchange-dump listing WORKBOOK OUT
// exchange-dump probe PORT [--startup] [--row TEXT]... [--timeout-ms N]
//
// Runs an item of the customer workbook menu headless on a fresh drive, its
// file dialogs answered with the paths given, and prints JSON lines:
//   pdf-text  item 1: {"kind":"shown","line":...} per line the check pass
//             shows, {"kind":"asked","prompt":...,"answer":...} per element
//             name asked (answered with the --answer texts in turn, then
//             with the proposed name), then the feature table in OUT.
//   listing   item 0: the cell listing of WORKBOOK written to OUT.
// Exits 2 on a wrong command line, 1 when the program ended during the run.

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "startup/start.h"
#include "frame/texts.h"
#include "measurement/customer_menu.h"
#include "platform/dialogs.h"
#include "runtime/text.h"
#include "toolkit/json_lines.h"
#include "toolkit/session.h"

int run_probe(int argc, char** argv);

namespace {

// Files from the command line, element names from --answer, every message
// box OK; the check pass's boxes (text 689 as title) are printed as shown.
class ToolDialogs : public platform::Dialogs {
 public:
  std::deque<rt::Bytes> files, answers;
  int message(const platform::MessageBox& box) override {
    toolkit::Line("message").text("text", box.text).print();
    return platform::kYes;
  }
  rt::Bytes input(const platform::InputBox& box) override {
    if (box.title == frame::text(689)) {
      toolkit::Line("shown").text("line", box.prompt).print();
      return {};
    }
    rt::Bytes a = box.default_text;
    if (!answers.empty()) {
      a = answers.front();
      answers.pop_front();
    }
    toolkit::Line("asked").text("prompt", box.prompt).text("answer", a).print();
    return a;
  }
  rt::Bytes file(const platform::FileDialog&) override {
    if (files.empty()) return {};
    rt::Bytes f = files.front();
    files.pop_front();
    return f;
  }
  bool printer(const platform::PrinterDialog&) override { return false; }
};

int usage() {
  std::fprintf(stderr,
               "usage: exchange-dump pdf-text TEXT OUT [--answer NAME]...\n"
               "       exchange-dump listing WORKBOOK OUT\n"
               "       exchange-dump probe PORT [--startup] [--row TEXT]... [--timeout-ms N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  // The serial link's command lives in probe.cpp.
  if (command == "probe") return run_probe(argc, argv);
  if ((command != "pdf-text" && command != "listing") || argc < 4) return usage();
  toolkit::Session run(argc, argv);
  if (!run.start(2, startup::start_program)) return 1;
  auto dialogs = std::make_unique<ToolDialogs>();
  ToolDialogs& d = *dialogs;
  d.files = {rt::Bytes(argv[2]), rt::Bytes(argv[3])};
  for (int i = 4; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--answer") != 0) return usage();
    d.answers.push_back(rt::from_utf8(argv[i + 1]));
  }
  // The session's own dialogs come back before it ends.
  std::unique_ptr<platform::Dialogs> session_dialogs = platform::set_dialogs(std::move(dialogs));
  const int item = command == "pdf-text" ? 1 : 0;
  const bool ran = run.run(command.c_str(), [item] { measurement::opcionesTrevo_Click(item); });
  platform::set_dialogs(std::move(session_dialogs));
  return ran ? 0 : 1;
}
