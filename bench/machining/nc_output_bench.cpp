// The NC output on a fresh drive: ISO and TNC programs of 10^6 path records
// in 200 elements written by the post-processor (best of three runs, the
// element text alone beside it), rs274 reading the ISO program, and the
// output order of 500 elements, one move of the affected-segments view over
// 100,000 path segments (the first move reads them, later ones do not):
//   nc_output_bench [RECORDS] [ELEMENTS] [ORDERED] [ORDER MODE] [SEGMENTS]

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "commands/state.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "machining/affected_segments.h"
#include "machining/nc_program_text.h"
#include "machining/path_records.h"
#include "machining/operation_order.h"
#include "machining/postprocessor.h"
#include "machining/state.h"
#include "machining/tool_path_records.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "support/test_drive.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"

namespace {

double best_of(int runs, const std::function<void()>& f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// `elements` elements of records / elements records each: a rapid in, surface
// points round a circle, a feed out; element k sits k * 50 along X.
void write_paths(int records, int elements) {
  std::string points, index;
  points.reserve(size_t(records) * machining::kToolPathSlot);
  const int per = records / elements;
  int r = 0;
  for (int e = 0; e < elements; ++e) {
    machining::ToolPathIndexRecord x;
    x.element_kind = 1;
    x.tool_radius = 5;
    x.allowance_a = 0.2f;
    x.first_record = r + 1;
    x.element_flag = 1;
    x.output_mark = ' ';
    const double cx = 50.0 * (e % 20), cy = 50.0 * (e / 20);
    for (int k = 0; k < per; ++k) {
      machining::ToolPathRecord p;
      const double a = 2 * M_PI * k / per;
      p.code = int16_t(k == 0 ? 0 : k == per - 1 ? 1 : 29);
      p.x = float(cx + 20 * std::cos(a));
      p.y = float(cy + 20 * std::sin(a));
      p.z = float(k == 0 ? 50 : -2 - 0.001 * k);
      p.dir_x = float(1000 * std::cos(a));
      p.dir_y = float(1000 * std::sin(a));
      points += machining::tool_path_point_layout.encode(p);
      ++r;
    }
    x.last_record = r;
    index += machining::tool_path_index_layout.encode(x);
  }
  rt::replace_file(machining::kToolPathPointsFile, points);
  rt::replace_file(machining::kToolPathIndexFile, index);
  frame::state().int_settings[frame::kToolPathRecordCount] = r;
  frame::state().int_settings[frame::kToolPathElementCount] = elements;
}

void select_all(int elements) {
  std::string index = rt::file_bytes(machining::kToolPathIndexFile);
  for (int e = 1; e <= elements; ++e) {
    auto x = machining::tool_path_index_layout.decode(std::string_view(index).substr(size_t(e - 1) * 83, 83));
    x.output_order = int16_t(e);
    index.replace(size_t(e - 1) * 83, 83, machining::tool_path_index_layout.encode(x));
  }
  rt::replace_file(machining::kToolPathIndexFile, index);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  const int records = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  const int elements = argc > 2 ? std::atoi(argv[2]) : 200;
  const int ordered = argc > 3 ? std::atoi(argv[3]) : 500;
  testing_support::TestDrive drive;
  view::RecordingCanvas canvas;
  std::map<int, view::LineControl> lines;
  view::PictureRedirect redirect({&canvas, &lines, nullptr});
  {
    rt::Trap t("bench ");
    frame::open_message_table(t, 2);
  }
  // The main window is made on the first call for its caption, and its start
  // resets the path counts: made before the paths are laid out (else the
  // first output found no element).
  frame::main_caption();
  auto& s = frame::state();
  s.auto_file_name = 1;
  s.element_order_mode = argc > 4 ? std::atoi(argv[4]) : 1;
  s.active_param_8 = 1;
  write_paths(records, elements);

  for (int command : {3, 2}) {
    const double whole = best_of(3, [&] {
      canvas.ops.clear();
      select_all(elements);
      commands::state().current_command = command;
      drive.boxes().queue(std::string("c:\\K_T_R\\temp\\B"));
      machining::pospro();
    });
    const std::string program = machining::state().nc_program_path;
    // The text alone: every element read and written into one program.
    const double text = best_of(3, [&] {
      rt::FileTable& f = rt::files();
      f.open_random(44, machining::kToolPathPointsFile, machining::kToolPathSlot);
      f.open_output(47, "c:\\K_T_R\\temp\\text_only.txt");
      const std::string index = rt::file_bytes(machining::kToolPathIndexFile);
      machining::ProgramRun run;
      machining::ProgramWriter out(47);
      for (int e = 1; e <= elements; ++e) {
        const auto x = machining::tool_path_index_layout.decode(std::string_view(index).substr(size_t(e - 1) * 83, 83));
        machining::write_element_text(out, x, machining::read_path_lines(44, x.first_record, x.last_record), e > 1,
                                      0, command, run);
      }
      out.flush();
      f.close(47);
      f.close(44);
    });
    std::error_code ec;
    std::printf("%s program of %d records in %d elements: post-processor %.3f s (%s), text alone %.3f s\n",
                command == 3 ? "ISO" : "TNC", records, elements, whole, program.empty() ? "no program written" : program.c_str(),
                text);
    const std::string text_file = drive.host("c:\\K_T_R\\temp\\text_only.txt").string();
    std::printf("  text alone: %lld bytes\n", static_cast<long long>(std::filesystem::file_size(text_file, ec)));
    if (command == 3 && std::system("command -v rs274 >/dev/null 2>&1") == 0) {
      const std::string host = text_file;
      const double peer = best_of(1, [&] {
        // rs274 repeats "File ended" without end: stopped once sed has it.
        const std::string cmd = "timeout 600 sh -c 'rs274 -n 0 -g \"" + host +
                                "\" 2>&1 | (sed \"/^File ended/q\"; kill $(pgrep -P $$ -x rs274) 2>/dev/null) | wc -l'";
        std::system(cmd.c_str());
      });
      std::printf("rs274 reading the ISO program: %.3f s\n", peer);
    }
  }

  // The output order of one group.
  write_paths(ordered * 10, ordered);
  rt::FileTable& f = rt::files();
  const double order = best_of(3, [&] {
    f.open_random(44, machining::kToolPathIndexFile, machining::kToolPathSlot);
    f.open_random(35, machining::kGroupFile, 2);
    for (int i = 1; i <= ordered; ++i) {
      const int16_t v = int16_t(i);
      f.put(35, i, std::string(reinterpret_cast<const char*>(&v), 2));
    }
    int n = ordered;
    machining::optimiza(n);
    f.close(35);
    f.close(36);
    f.close(44);
  });
  std::printf("optimiza on %d elements: %.3f s\n", ordered, order);

  // The affected-segments view: a zigzag of path segments, the pointer on one.
  const int segments = argc > 5 ? std::atoi(argv[5]) : 100'000;
  {
    std::string bytes;
    bytes.reserve(size_t(segments) * machining::kSegmentSlot);
    for (int i = 0; i < segments; ++i) {
      machining::SegmentRecord r;
      r.start = {double(i % 1000), double(i / 1000) + (i % 2) * 0.5, 0};
      r.end = {double(i % 1000) + 1, double(i / 1000) + ((i + 1) % 2) * 0.5, 0};
      bytes += machining::segment_layout.encode(r);
    }
    rt::replace_file(machining::kSegmentsFile, bytes);
  }
  geometry::model().current_radius = 5;
  auto& v = view::state();  // a top view at scale 1
  v.view_matrix = {};
  v.view_matrix[1] = 1;
  v.view_matrix[7] = -1;
  v.view_matrix[10] = 1;
  v.view_scale_x = v.view_scale_y = 1;
  v.view_origin_x = v.view_origin_y = 0;
  v.view_screen_centre_x = v.view_screen_centre_y = 0;
  const auto at = view::project(500.5, 50.25, 0);
  int shown = 0;
  const double first_move = best_of(1, [&] { shown = machining::ver_afectados(at.x, at.y); });
  const double move = best_of(5, [&] {
    canvas.ops.clear();
    machining::ver_afectados(at.x, at.y);
  });
  std::printf("affected segments over %d path segments: first move %.2f ms, later moves %.2f ms (segment %d)\n",
              segments, 1e3 * first_move, 1e3 * move, shown);
  return 0;
}
