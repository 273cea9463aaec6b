#pragma once
// Single elements drawn over the current picture without a full repaint: a
// tool-path element, the mark of an automatic measuring vector, the normals
// of the checked curve, and the printer counterparts; and the tool-path
// records they and the repaint read. A single curve: view/curves.h.

#include <array>
#include <cstdint>
#include <vector>

#include "frame/working_files.h"
#include "machining/tool_path_records.h"
#include "runtime/record.h"
#include "runtime/text.h"
#include "runtime/trap.h"

namespace view {

// One record of the open regs44.dat / reg44.dat.
machining::ToolPathIndexRecord read_tool_path_index(int file_number, int element);
machining::ToolPathRecord read_tool_path_point(int file_number, int record);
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
std::array<double, 4> tool_path_position(const machining::ToolPathIndexRecord& idx, const machining::ToolPathRecord& p);

// One element of the tool path as a polyline on Picture1 / on the printer
// page of the running print.
void dibunmeca(int element, int colour);
void printunmeca(int element, int colour);
// The mark of record `record` of autovec.dat (commands/auto_vectors.h),
// which the caller keeps open as file number 4: a cross (kinds 1 and 5) or a circle of radius 3 (kind 2) or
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
