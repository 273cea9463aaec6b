// measure-dump edge [--probe-radius R] [--machine PORT [--timeout-ms N]] GEOMETRY [POINTS]
//
// Reads GEOMETRY in the measuring application without a machine, arms the
// surface-point measuring command (259), chooses "Borde" and presses ENVIAR
// once per line "x y z i j k" of POINTS (boxes answered by default). With
// --machine the command is armed with a machine and one ENVIAR takes the
// points from PORT until the series ends. Prints per point
//   {"kind":"edge","point":n,"p":[..],"element":e,"name":...,"nominal":[..],
//    "foot":[..],"normal":[..],"edge":[..],"axis":[..],"dn":v,"d":[..],"stored":b}
// or {"kind":"edge","point":n,"p":[..],"error":...}; then
// {"kind":"result_file","text":...} and, for the machine,
// {"kind":"end","reason":...,"message":...}.

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/state.h"
#include "forms/puntosurf.h"
#include "forms/side_forms.h"
#include "frame/state.h"
#include "geometry_input.h"
#include "measurement/edge_point.h"
#include "measurement/machine_point.h"
#include "measurement/manual_point.h"
#include "measurement/probe_link.h"
#include "platform/serial.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "startup/start.h"
#include "toolkit/json_lines.h"
#include "toolkit/script.h"
#include "toolkit/session.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: measure-dump edge [--probe-radius R] [--machine PORT [--timeout-ms N]] GEOMETRY [POINTS]\n");
  return 2;
}

void print_point(int n, const measurement::EdgePointReport& r) {
  using geometry::triple_of;
  toolkit::Line l("edge");
  l.integer("point", n).point("p", triple_of(r.p));
  if (r.error == "no edge") {
    l.text("error", r.error).print();
    return;
  }
  l.integer("element", r.element)
      .text("name", r.name)
      .point("nominal", triple_of(r.nominal))
      .point("foot", triple_of(r.foot))
      .point("normal", triple_of(r.normal))
      .point("edge", triple_of(r.edge))
      .point("axis", triple_of(r.axis))
      .number("dn", r.dn)
      .point("d", triple_of(r.d))
      .boolean("stored", r.stored);
  if (!r.error.empty()) l.text("error", r.error);
  l.print();
}

}  // namespace

int run_edge(int argc, char** argv) {
  double radius = 0;
  std::string port, geometry_file, points_file;
  int timeout_ms = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--probe-radius" && i + 1 < argc) radius = std::atof(argv[++i]);
    else if (a == "--machine" && i + 1 < argc) port = argv[++i];
    else if (a == "--timeout-ms" && i + 1 < argc) timeout_ms = std::atoi(argv[++i]);
    else if (a.rfind("--", 0) == 0) return usage();
    else if (geometry_file.empty()) geometry_file = a;
    else if (points_file.empty()) points_file = a;
    else return usage();
  }
  if (geometry_file.empty() || (port.empty() && points_file.empty())) return usage();
  std::vector<std::array<std::string, 6>> typed;
  if (!points_file.empty()) {
    std::ifstream in(points_file);
    if (!in) {
      std::fprintf(stderr, "measure-dump: cannot read %s\n", points_file.c_str());
      return 1;
    }
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::array<std::string, 6> v;
      int n = 0;
      while (n < 6 && fields >> v[size_t(n)]) ++n;
      if (n == 0) continue;
      if (n < 3) {
        std::fprintf(stderr, "measure-dump: %s: a point needs x y z [i j k]: %s\n", points_file.c_str(), line.c_str());
        return 1;
      }
      for (; n < 6; ++n) v[size_t(n)] = n == 5 ? "1" : "0";
      typed.push_back(v);
    }
  }
  // Set while the process has one thread: the start's office check reads the environment on one of its own.
  if (!port.empty()) qputenv("KTR_COM1", QByteArray::fromStdString(port));
  toolkit::Session run(argc, argv);
  if (!run.start(22, startup::start_program)) return 1;
  if (!read_geometry(run, geometry_file)) return 1;
  measurement::probe().probe_radius = radius;
  commands::State& c = commands::state();
  // Command 259 as the panel arms it, with or without a machine; "Borde".
  c.current_command = c.pending_command = port.empty() ? -152 : 259;
  c.measurement_type = 2;
  c.measured_point_count = 0;
  forms::Puntosurf().Combo1->setCurrentIndex(1);
  if (!port.empty()) measurement::machine_point().timeout_ms = timeout_ms;
  forms::SinMaquinaForm& f = forms::Sin_Maquina();
  int n = 0;
  auto send = [&](const std::array<std::string, 6>& v) {
    for (int i = 0; i < 6; ++i) f.Text1.at(i)->setText(QString::fromStdString(v[size_t(i)]));
    const size_t before = run.boxes().count();
    if (!run.run("ENVIAR", [] { measurement::Sin_Maquina_Command1_Click(0); })) return false;
    // A refused line (a value no coordinate can be) is told as the program
    // told it, and the run goes on with the next.
    for (const std::string& t : run.messages_since(before)) toolkit::print_message(rt::from_utf8(t));
    for (const measurement::EdgePointReport& r : measurement::last_edge_run().points) print_point(++n, r);
    return true;
  };
  if (port.empty()) {
    for (const auto& v : typed)
      if (!send(v)) return 1;
  } else if (!send({"0", "0", "0", "0", "0", "1"})) {
    return 1;
  }
  toolkit::Line("result_file").text("text", rt::file_bytes(measurement::kPointResultPath)).print();
  if (!port.empty()) {
    const measurement::EdgeRun& r = measurement::last_edge_run();
    toolkit::Line("end").text("reason", r.end_reason).text("message", r.end_message).print();
    platform::MSComm1().set_PortOpen(false);
  }
  return 0;
}
