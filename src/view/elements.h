#pragma once
// Single elements drawn over the current picture without a full repaint: a
// tool-path element, the mark of an automatic measuring vector, the normals
// of the checked curve, and the printer counterparts; and the tool-path
// records they and the repaint read. A single curve: view/curves.h.

#include <array>
#include <cstdint>
#include <vector>

#include "runtime/record.h"
#include "runtime/text.h"
#include "runtime/trap.h"

namespace view {

// A field of a packed record at a byte offset.
template <class V>
V field(const rt::Bytes& record, size_t offset) {
  return rt::unpack<V>(std::string_view(record).substr(offset, sizeof(V)));
}

// The tool path: the element index regs44.dat and the points reg44.dat.
inline constexpr const char* kToolPathIndexPath = "c:\\K_T_R\\temp\\regs44.dat";
inline constexpr const char* kToolPathPointsPath = "c:\\K_T_R\\temp\\reg44.dat";
inline constexpr int kToolPathRecord = 83;  // both files

// What the view reads of a ToolPathIndexRecord of regs44.dat.
struct ToolPathIndex {
  float a = 0, b = 0, c = 0;  // offset values
  int32_t first = 0, last = 0;  // point records of reg44.dat
  int16_t flag = 0;             // 1 shown, 0 or -1 hidden
  int16_t matrix = 0;           // entry of the axis matrix list, 0 none
};
inline constexpr auto tool_path_index_layout = rt::record_layout<ToolPathIndex, kToolPathRecord>(
    rt::field(&ToolPathIndex::a, 2), rt::field(&ToolPathIndex::first, 6), rt::field(&ToolPathIndex::last, 10),
    rt::field(&ToolPathIndex::flag, 14), rt::field(&ToolPathIndex::b, 25), rt::field(&ToolPathIndex::c, 29),
    rt::field(&ToolPathIndex::matrix, 41));
// What the view reads of a ToolPathRecord of reg44.dat.
struct ToolPathPoint {
  int16_t code = 0;
  float x = 0, y = 0, z = 0, i = 0, j = 0, k = 0;
  int16_t type = 0, validity = 0, display = 0;
};
inline constexpr auto tool_path_point_layout = rt::record_layout<ToolPathPoint, kToolPathRecord>(
    rt::field(&ToolPathPoint::code, 0), rt::field(&ToolPathPoint::x, 2), rt::field(&ToolPathPoint::y, 6),
    rt::field(&ToolPathPoint::z, 10), rt::field(&ToolPathPoint::i, 14), rt::field(&ToolPathPoint::j, 18),
    rt::field(&ToolPathPoint::k, 22), rt::field(&ToolPathPoint::type, 28), rt::field(&ToolPathPoint::validity, 32),
    rt::field(&ToolPathPoint::display, 81));
ToolPathIndex read_tool_path_index(int file_number, int element);
ToolPathPoint read_tool_path_point(int file_number, int record);
// The elements 1..int_settings[kToolPathElementCount] of the tool path whose index flag is below
// 1 (hidden), with their flags. regs44.dat is read through file number `file`,
// opened for the reading and closed after; every file step is a step of `t`.
struct HiddenToolPathElement {
  int element = 0;
  int16_t flag = 0;
};
std::vector<HiddenToolPathElement> hidden_tool_path_elements(rt::Trap& t, int file);
// The point as drawn: moved along its direction by the element's offsets
// when its code is 29, then through the element's axis matrix.
std::array<double, 4> tool_path_position(const ToolPathIndex& idx, const ToolPathPoint& p);

// One element of the tool path as a polyline on Picture1 / on the printer
// page of the running print.
void dibunmeca(int element, int colour);
void printunmeca(int element, int colour);
// The mark of record `record` of autovec.dat, which the caller keeps open as
// file number 4: a cross (kinds 1 and 5) or a circle of radius 3 (kind 2) or
// 5 (kinds 3 and 4), in surface units whatever the zoom.
void dibunpto(int record, int colour);
// The printer counterpart of the single-curve highlight: draws curve
// |curve| in a palette colour on the page of the running print.
void printunacurv(int curve, int colour);

// The normals of the sampled points of the checked curve (curv1.1mm).
void dibunorm();

// The machining zones of zonasmec.1 (each two point lines one stretch) and
// the finishing passes repasu.1 .. repasu.<repass_count> of the last job,
// along the contour point list, over the current drawing in light grey.
// The passes leave the points of the last one in paradib.mun.
void dibmecanizado();
void dibrepaso();

}  // namespace view
