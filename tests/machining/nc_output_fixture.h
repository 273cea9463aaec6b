#pragma once
// A fresh drive with tool-path files built record by record, the message
// table open and drawing redirected to a recording canvas: what the NC
// output tests and the path conversions share.

#include <map>
#include <string>
#include <vector>

#include "commands/state.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "machining/state.h"
#include "machining/tool_path_records.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "support/test_drive.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/surface.h"

namespace nc_test {

// reg44.dat and regs44.dat as a test lays them out.
struct PathFiles {
  std::string points, index;
  int first = 1, records = 0, elements = 0;

  void text(const std::string& line) {
    machining::ToolPathTextRecord t;
    t.text.set(line);
    points += machining::tool_path_text_layout.encode(t);
    ++records;
  }
  void point(int code, double x, double y, double z, double dx = 0, double dy = 0, double dz = 0, int path_state = 0,
             int check_state = 0) {
    machining::ToolPathRecord p;
    p.code = int16_t(code);
    p.x = float(x);
    p.y = float(y);
    p.z = float(z);
    p.dir_x = float(dx);
    p.dir_y = float(dy);
    p.dir_z = float(dz);
    p.path_state = int16_t(path_state);
    p.check_state = int16_t(check_state);
    points += machining::tool_path_point_layout.encode(p);
    ++records;
  }
  // Ends the element of the records since the last one.
  machining::ToolPathIndexRecord& element(float radius, float allowance_a = 0, float allowance_b = 0, int order = 0) {
    machining::ToolPathIndexRecord e;
    e.element_kind = 1;
    e.tool_radius = radius;
    e.allowance_a = allowance_a;
    e.allowance_b = allowance_b;
    e.first_record = first;
    e.last_record = records;
    e.element_flag = 1;
    e.output_order = int16_t(order);
    e.output_mark = ' ';
    first = records + 1;
    ++elements;
    elements_.push_back(e);
    return elements_.back();
  }
  void write() {
    index.clear();
    for (const auto& e : elements_) index += machining::tool_path_index_layout.encode(e);
    rt::replace_file(machining::kToolPathPointsFile, points);
    rt::replace_file(machining::kToolPathIndexFile, index);
    auto& s = frame::state();
    s.int_settings[frame::kToolPathRecordCount] = records;
    s.int_settings[frame::kToolPathElementCount] = elements;
  }
  std::vector<machining::ToolPathIndexRecord> elements_;
};

inline machining::ToolPathIndexRecord read_element(int n) {
  const std::string b = rt::file_bytes(machining::kToolPathIndexFile);
  return machining::tool_path_index_layout.decode(
      std::string_view(b).substr(size_t(n - 1) * machining::kToolPathSlot, machining::kToolPathSlot));
}

// Lines of a CR LF text.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      out.push_back(text.substr(at));
      break;
    }
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

class Fixture {
 public:
  Fixture() : redirect_({&canvas, &lines, nullptr}) {
    rt::files().close_all();
    frame::state() = {};
    commands::state() = {};
    machining::state() = {};
    geometry::model() = {};
    rt::Trap t("test ");
    frame::open_message_table(t, 2);
    // The main window is made on the first call for its caption, and its
    // start resets the path counts: made here, before a test lays out its
    // paths, not in the middle of the first question a test answers.
    frame::main_caption();
  }
  ~Fixture() { rt::files().close_all(); }

  testing_support::TestDrive drive;
  view::RecordingCanvas canvas;
  std::map<int, view::LineControl> lines;

 private:
  view::PictureRedirect redirect_;
};

}  // namespace nc_test
