#pragma once
// Printing the view on A4 or A3 paper in either orientation.

#include <QFont>
#include <QString>
#include <functional>

#include "view/canvas.h"

namespace view {

enum class Paper { A4, A3 };
enum class Orientation { Portrait, Landscape };

// Prints the scene in the current view as one page on the printer that the
// printer dialog chose (platform::chosen_printer()), on its paper as it
// lies: the printer's own layers (axes, correction points, tool, curves)
// and the element layers it shares with the screen (view/scene.h), or the
// hidden elements alone under command 151 or 153. In application mode 15 the
// page is the sheet in millimetres with the view centre point in its middle
// and the title block at its foot. The view values come back afterwards,
// whatever happened.
void imprimir();
// The same on A4 or A3 paper lying as given.
void imprimir(Paper paper, Orientation orientation);

// The printout of imprimir on a page of that sheet size in millimetres, up
// to the end of its document; `font` sets the font of the title block's
// rows.
void print_scene(Canvas& page, double sheet_width, double sheet_height,
                 const std::function<void(const QFont&)>& font = {});

// Where prints go: the empty name sends them to the chosen printer, any
// other name writes a PDF file there (the output file of the chosen printer).
void set_print_file(const QString& pdf_path);
// The canvas of the page being printed, null when no print runs.
Canvas* print_canvas();

// An output hook with nothing behind it: takes any value and does nothing.
void empty_output_hook(int& value);

}  // namespace view
