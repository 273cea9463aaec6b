#pragma once
// The handlers of the list panel misco (forms/forms.h): its layout and close
// box, the floating cell editor, the press, click, hover, double click and
// release on the grid, the drop of worksheet cells and the seven buttons.
// In the point applications grid row n is measuring point n of the two
// point files; an edit writes both files before the grid shows it.

#include <optional>
#include <vector>

#include "correction/measured_points.h"
#include "measurement/points_state.h"

namespace measurement {

void misco_Form_Resize();
// Sizes the panel to width x height twips and lays it out from that size at
// once: the window system may report the new size only later, and a layout
// from the old one would keep the panel as narrow as it was.
void misco_fit_from(int width_twips, int height_twips);
void misco_Form_QueryUnload(bool& cancel);
void miscoText1_Change();
void miscoText1_KeyPress(int key);
void miscoText1_LostFocus();
void Flex1_MouseDown(int button, int shift, int x, int y);
void flex1_Click();
void Flex1_MouseMove(int button, int shift, int x, int y);
void flex1_DblClick();
void flex1_MouseUp(int button, int shift, int x, int y);
void flex1_DragOver();
void Flex1_DragDrop();
void miscoCommand1_Click(int index);

// The floating editor laid over the grid's current cell with its text.
void place_cell_editor();

// The point list of filepuun.dat, records 1..correction_point_count, read
// in one block and kept while the file is unchanged (so a hover does not
// reopen it); nothing when it cannot be read.
const std::vector<correction::MeasuredPointRecord>* point_list();
// Record n written to both point files, then the kept list updated.
bool write_point(int n, const correction::MeasuredPointRecord& r);

// Whether a typed answer begins with a number (after "," became ".").
bool reads_as_number(const rt::Bytes& answer);

}  // namespace measurement
