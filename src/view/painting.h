#pragma once
// The full repaint of the drawing surface and the view operations around it.

#include <array>
#include <map>

#include "correction/measured_points.h"
#include "runtime/text.h"
#include "runtime/trap.h"
#include "view/canvas.h"
#include "view/surface.h"

namespace view {

// The full repaint of Picture1 from the geometry, the working files and the
// view globals, in the current view.
void painting();
// The same walk with nothing drawn and the line controls left as they are:
// drawn_extents measured for a fit to what the repaint will draw.
void measure_painting();

// Where the repaint draws measuring point i of n displaced: from its
// filepuun.dat record, the factor of its filepunt.dat record (1 unless that
// point is fixed) and the correction panel's magnification.
std::array<double, 3> shown_measured_point(const correction::MeasuredPointRecord& entered, double completed_factor,
                                           int i, int n, double magnification);

// The correction panel's magnification while "Magnificar" is checked, else 1.
double correction_magnification();

// The target that stands for Picture1: its canvas and its line controls.
// By default the main window's surface; tests and the printer redirect it.
struct Picture {
  Canvas* canvas = nullptr;
  std::map<int, LineControl>* lines = nullptr;
  DrawingSurface* surface = nullptr;  // to show changed line controls; may be null
};
Picture picture();
// Installs a target (a null canvas restores the main window's surface).
void set_picture(const Picture& p);
// Redirects the drawing for the lifetime of the object.
class PictureRedirect {
 public:
  explicit PictureRedirect(const Picture& p);
  ~PictureRedirect();
  PictureRedirect(const PictureRedirect&) = delete;
  PictureRedirect& operator=(const PictureRedirect&) = delete;

 private:
  Picture saved_;
  bool had_;
};

// Opens a text file that a layer may do without, as file `number`, under
// `t`, whose probe on file and path not found watches `missing`: false,
// without a report, when the file or its folder does not exist.
bool open_optional_text(rt::Trap& t, int& missing, int number, const rt::Bytes& path);

// Start values of the drawing state, the zero blanking records and the
// binomial table; the main window runs it while it loads.
void module1_1();

}  // namespace view
