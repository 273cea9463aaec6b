// The measurement exchange timed in the general application on a fresh
// drive, offscreen:
//   exchange_bench [circles] [store_megabytes] [--listing]
// reads a DMIS output file of `circles` measured circles (default 1,000)
// as File item 12 does (a point, a stored and registered circle curve and
// a label each), then saves and loads a geometry file of a store of
// `store_megabytes` (default 100), and prints the times and the rates.
// With --listing it also lists a 32-sheet inspection workbook through the
// office (customer menu item 0, the office already running) and times
// `soffice --convert-to csv` of the same workbook beside it.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "startup/start.h"
#include "forms/forms.h"
#include "runtime/files.h"
#include "frame/working_files.h"
#include "frame/settings_files.h"
#include "geometry/model.h"
#include "geometry/store.h"
#include "measurement/dmis_menu.h"
#include "measurement/exchange_state.h"
#include "measurement/geometry_file.h"
#include "measurement/workbook_listing.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "support/test_drive.h"

namespace {

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  const int circles = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int megabytes = argc > 2 ? std::atoi(argv[2]) : 100;
  testing_support::TestDrive drive;
  drive.write_text(frame::kApplicationListPath.path(), "2 SI\n");
  try {
    startup::start_program();
  } catch (...) {
  }

  std::string dmis;
  for (int k = 1; k <= circles; ++k) {
    const std::string x = std::to_string(k % 100 * 10.0), y = std::to_string(k / 100 * 10.0);
    dmis += "F(C" + std::to_string(k) + ")=FEAT/CIRCLE,INNER,CART," + x + "," + y + ",0,0,0,1,8\r\n";
    dmis += "FA(C" + std::to_string(k) + ")=FEAT/CIRCLE,INNER,CART," + x + "," + y + ",0.01,0,0,1,8.01\r\n";
  }
  const std::string in = frame::temp_path("bench.dmo");
  drive.write_text(in, dmis);
  auto t0 = std::chrono::steady_clock::now();
  measurement::read_dmis_file(in);
  const double dmis_s = since(t0);
  std::printf("DMIS output: %d circles in %.3f s (%d curves, %d labels)\n", circles, dmis_s,
              geometry::model().curve_count, measurement::exchange().dmis_feature_count);

  // A store of the given size behind the curves just read.
  geometry::Model& g = geometry::model();
  const int64_t records = int64_t(megabytes) * 1000 * 1000 / 8;
  if (records > g.geo_last_record) {
    std::vector<double> fill(size_t(records - g.geo_last_record));
    for (size_t i = 0; i < fill.size(); ++i) fill[i] = double(i % 977) * 0.5;
    geometry::geo_put_run(g.geo_last_record + 1, std::move(fill));
    g.geo_last_record = int(records);
  }
  const std::string file = frame::temp_path("bench.geo");
  t0 = std::chrono::steady_clock::now();
  measurement::write_geometry_file(file);
  const double save_s = since(t0);
  t0 = std::chrono::steady_clock::now();
  const measurement::GeometryLoad r = measurement::read_geometry_file(file);
  const double load_s = since(t0);
  const double mb = double(records) * 8 / 1e6;
  std::printf("geometry file: %.0f MB saved in %.3f s (%.0f MB/s), loaded in %.3f s (%.0f MB/s)%s\n", mb, save_s,
              mb / save_s, load_s, mb / load_s, r.error.empty() ? "" : " REFUSED");
  if (argc > 3 && std::string(argv[3]) == "--listing") {
    // 32 sheets, the listed block T8:AE56 full of short texts and numbers.
    std::string x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body><office:spreadsheet>";
    for (int sheet = 1; sheet <= 32; ++sheet) {
      x += "<table:table table:name=\"S" + std::to_string(sheet) + "\">";
      for (int r = 1; r <= 60; ++r) {
        x += "<table:table-row><table:table-cell table:number-columns-repeated=\"19\"/>";
        for (int c = 20; c <= 31; ++c)
          x += r >= 8 ? "<table:table-cell office:value-type=\"string\"><text:p>P" + std::to_string(r * 100 + c) +
                            "</text:p></table:table-cell>"
                      : "<table:table-cell/>";
        x += "</table:table-row>";
      }
      x += "</table:table>";
    }
    x += "</office:spreadsheet></office:body></office:document>\n";
    const std::string book = (drive.root() / "bench.fods").string(), listing = (drive.root() / "bench.lst").string();
    std::FILE* f = std::fopen(book.c_str(), "w");
    std::fputs(x.c_str(), f);
    std::fclose(f);
    frame::State& fs = frame::state();
    fs.excel_app = frame::start_spreadsheet(frame::text(2643));
    fs.excel_started = 1;
    drive.boxes().queue(rt::Bytes(book));
    drive.boxes().queue(rt::Bytes(listing));
    t0 = std::chrono::steady_clock::now();
    measurement::coge_excel_de_pci();
    const double listing_s = since(t0);
    const std::string profile = (drive.root() / "profile").string();
    t0 = std::chrono::steady_clock::now();
    const int rc = std::system(("timeout 300 soffice -env:UserInstallation=file://" + profile +
                                " --headless --convert-to csv --outdir " + drive.root().string() + " " + book +
                                " >/dev/null 2>&1")
                                   .c_str());
    const double csv_s = since(t0);
    std::printf("workbook listing: 32 sheets in %.3f s; soffice --convert-to csv (first sheet, own office) %.3f s%s\n",
                listing_s, csv_s, rc == 0 ? "" : " (failed)");
  }
  std::fflush(stdout);
  // The program's end in its order: files, forms, then the application.
  rt::files().close_all();
  forms::unload_all_forms();
  return r.error.empty() ? 0 : 1;
}
