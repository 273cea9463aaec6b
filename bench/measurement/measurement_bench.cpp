// The Metrolog readers and the serial wait:
// - a report of 20,000 lines reordered by a names list of 2,000 names
//   (target under 0.5 s);
// - a result file of 100,000 lines converted to the two VDA-FS point files
//   (target under 1 s);
// - the wait for a machine that stays silent, as the share of one core the
//   process uses while it waits (target under 5 %; needs socat).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "measurement/metrolog_order.h"
#include "measurement/metrolog_results.h"
#include "offscreen_main.h"
#include "platform/serial.h"

namespace {

// Each name from E0 to E2499 stands on 8 of the 20,000 lines, as i % 2500 goes round 8 times. Both
// texts are built before the loop, so the timing covers the reordering alone.
void report_reorder(benchmark::State& state) {
  std::string report = "Tipo;Nombre;Caract;Medido\r\n", names = "Lista\r\n";
  for (int i = 0; i < 20000; ++i)
    report += "Pnt. Sup.;E" + std::to_string(i % 2500) + ";X;" + std::to_string(i) + ".5;1;0;\r\n";
  // 7 and 2500 share no factor, so the 2,000 names all differ: E1493 first (1999 * 7 % 2500), then
  // E1486. The other 500 names, on 4,000 report lines, are not in the list.
  for (int n = 2000; n-- > 0;) names += ";E" + std::to_string(n * 7 % 2500) + ";\r\n";
  for (auto _ : state) {
    const measurement::ReportReorder r = measurement::reorder_report(names, report);
    benchmark::DoNotOptimize(r.output.size());
  }
}
BENCHMARK(report_reorder)->Unit(benchmark::kMillisecond);

void results_to_vdafs(benchmark::State& state) {
  measurement::MetrologTexts texts;
  texts.kind_keyword = "En Borde";
  texts.skipped = {"Plano", "Alineacion", "Sistema"};
  texts.deviation_keyword = "D.N.;";
  texts.statement[0] = texts.statement[1] = "=POINT/";
  std::string file = "Tipo;Nombre;Caract;Medido;Nominal;Desv;\r\n";
  for (int e = 0; e < 25000; ++e) {  // 100,000 lines
    const std::string name = "BRD-" + std::to_string(e);
    // An element takes four lines: this one, which carries the kind keyword set above, then X, Y
    // and Z. For e = 12 the X line has 12.125 against 12.1, a deviation of 0.025.
    file += "Pnt. Sup.;" + name + ";D.N.;-0.125;0.0;-0.125;;;;En Borde FACE-000\r\n";
    for (const char* a : {"X", "Y", "Z"})
      file += "Pnt. Sup.;" + name + ";" + a + ";" + std::to_string(e) + ".125;" + std::to_string(e) + ".1;0.025;;;;\r\n";
  }
  for (auto _ : state) {
    const measurement::MetrologConversion c = measurement::convert_metrolog_results(file, texts, 1);
    benchmark::DoNotOptimize(c.output[0].size());
    state.counters["points"] = double(c.points.size());
  }
  // The header line is counted too, which makes 100,001.
  state.counters["lines"] = double(std::count(file.begin(), file.end(), '\n'));
}
BENCHMARK(results_to_vdafs)->Unit(benchmark::kMillisecond);

// User and system time of the whole process, all threads included; the difference between two
// calls gives the cost of what ran between them.
double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void silent_machine_wait(benchmark::State& state) {
  QTemporaryDir dir;
  QProcess socat;
  const QString com = dir.path() + "/com1", peer = dir.path() + "/peer";
  socat.start("socat", {"pty,raw,echo=0,link=" + com, "pty,raw,echo=0,link=" + peer});
  for (int i = 0; i < 200 && !(QFile::exists(com) && QFile::exists(peer)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  qputenv("KTR_COM1", com.toUtf8());
  platform::SerialLink& link = platform::MSComm1();
  link.set_PortOpen(true);
  double share = 0;
  for (auto _ : state) {
    rt::Bytes buffer;
    const double cpu0 = cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    // Nothing writes to the peer end, so the test for at least three bytes ending in CR LF is not
    // met and the wait runs to its limit.
    link.wait_for(buffer, [](const rt::Bytes& b) { return b.size() >= 3 && b.substr(b.size() - 2) == "\r\n"; }, 2000);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // 0.02 s of processor time in 2 s of wall time gives 0.01, reported as 1 percent. Each pass
    // overwrites the share, so the counter shows the last one.
    share = (cpu_seconds() - cpu0) / wall;
  }
  state.counters["cpu_percent_of_a_core"] = 100 * share;
  // The port is closed while socat still holds the terminal pair open.
  link.set_PortOpen(false);
  socat.kill();
  socat.waitForFinished(1000);
}
BENCHMARK(silent_machine_wait)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) { return bench_main::run_offscreen(argc, argv); }
