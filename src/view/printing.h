#pragma once
// Printing the view on A4 or A3 paper in either orientation.

#include <QString>

#include "view/canvas.h"

namespace view {

enum class Paper { A4, A3 };
enum class Orientation { Portrait, Landscape };

// Prints the scene in the current view on one page.
void imprimir(Paper paper, Orientation orientation);

// Where prints go: the empty name sends them to the system's printer, any
// other name writes a PDF file there.
void set_print_file(const QString& pdf_path);
// The canvas of the page being printed, null when no print runs.
Canvas* print_canvas();

}  // namespace view
