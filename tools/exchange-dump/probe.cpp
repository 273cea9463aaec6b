// exchange-dump probe PORT [--startup] [--row TEXT]... [--timeout-ms N]
//
// Opens PORT (a serial device or pseudo-terminal) as the machine's line,
// sends the start-up commands when asked, and chooses each row in the
// toolbar's orientation list as the user would (rows of the installation
// keep their offset table; others are added with none). Prints what was
// sent and, per row, the time to the reply and the probe radius, or why the
// wait ended without a reply:
//   {"kind":"sent","text":" INITCM"}
//   {"kind":"orient","row":"A0 B90","ms":12,"probe_radius":2}
//   {"kind":"orient","row":"A2 B0","ms":300,"probe_radius":0,"error":"timeout"}

#include <QComboBox>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "frame/state.h"
#include "measurement/machine_config.h"
#include "measurement/probe_link.h"
#include "platform/serial.h"
#include "startup/start.h"
#include "toolkit/json_lines.h"
#include "toolkit/session.h"

int run_probe(int argc, char** argv) {
  std::string port;
  bool startup_commands = false;
  std::vector<std::string> rows;
  int timeout_ms = 10000;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--startup") startup_commands = true;
    else if (a == "--row" && i + 1 < argc) rows.push_back(argv[++i]);
    else if (a == "--timeout-ms" && i + 1 < argc) timeout_ms = std::atoi(argv[++i]);
    else if (port.empty() && a.rfind("--", 0) != 0) port = a;
    else {
      std::fprintf(stderr, "usage: exchange-dump probe PORT [--startup] [--row TEXT]... [--timeout-ms N]\n");
      return 2;
    }
  }
  if (port.empty()) {
    std::fprintf(stderr, "usage: exchange-dump probe PORT [--startup] [--row TEXT]... [--timeout-ms N]\n");
    return 2;
  }
  // Set while the process has one thread: the start's office check reads the environment on one of its own.
  qputenv("KTR_COM1", QByteArray::fromStdString(port));
  toolkit::Session run(argc, argv);
  if (!run.start(2, startup::start_program)) return 1;
  platform::SerialLink& com = platform::MSComm1();
  com.CommPort = 1;
  com.Settings = "9600,n,8,1";
  com.DTREnable = true;
  try {
    com.set_PortOpen(true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "exchange-dump: %s\n", e.what());
    return 1;
  }
  if (startup_commands) {
    for (const char* c : {" INITCM", " ENABLE FLY", " SHOW HAVE_PH9", " SHOW AUTZER", " SHOW MOVPAR"}) {
      com.Output(std::string(c) + "\r");
      toolkit::Line("sent").text("text", c).print();
    }
  }
  measurement::probe().reply_timeout_ms = timeout_ms;
  QComboBox* list = forms::Vorlan().Combo1;
  for (const std::string& row : rows) {
    int index = list->findText(QString::fromStdString(row));
    if (index < 0) {
      list->addItem(QString::fromStdString(row));
      index = list->count() - 1;
    }
    measurement::ProbeOutcome out;
    if (!run.run("the probe command", [&] { out = measurement::Combo1_Click(index); })) return 1;
    if (out.sent) toolkit::Line("sent").text("text", frame::state().message_text).print();
    toolkit::Line line("orient");
    line.text("row", row).integer("ms", out.ms).number("probe_radius", measurement::probe().probe_radius);
    if (!out.sent) line.text("error", "not sent");
    else if (out.lf_only) line.text("error", "LF only");
    else if (out.end == platform::WaitEnd::kTimedOut) line.text("error", "timeout");
    else if (out.end == platform::WaitEnd::kCancelled) line.text("error", "cancelled");
    else if (out.end == platform::WaitEnd::kHungUp) line.text("error", "hung up");
    line.print();
  }
  com.set_PortOpen(false);
  return 0;
}
