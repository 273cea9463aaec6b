#pragma once
// The few calls the model layers make upward, to the main window and the
// view, as function slots. app/ fills them at start-up with the real main
// window and view; a test may fill them with recorders. An empty slot does
// nothing (queries answer zero or the empty text), except the program's end,
// which still unwinds to the event loop.
//
//   frame::upcalls().show_readout = [&](const rt::Bytes& t) { shown.push_back(t); };
//   geometry::nearest_point(...);   // its read-out lands in `shown`
//   frame::upcalls() = {};             // back to doing nothing

#include <functional>
#include <memory>

#include "runtime/text.h"

namespace platform {
class SpreadsheetApp;
}

namespace frame {

using rt::Bytes;

// A point on the drawing surface, in its user-scale units.
struct SurfacePoint {
  double x = 0.0, y = 0.0;
};

struct Upcalls {
  // The main window's caption, the title of the boxes the model layers show.
  std::function<Bytes()> main_caption;
  // Clears the main window's help line and shows one read-out in it.
  std::function<void(const Bytes&)> show_readout;
  // Clears the drawing surface and repaints it at once.
  std::function<void()> repaint;
  // Drawing on the view's current picture, in surface units and palette colours.
  std::function<void(float x1, float y1, float x2, float y2, int colour)> surface_line;
  std::function<void(float x, float y, float radius, int colour)> surface_circle;
  // Draws one curve (signed number, as picking and chaining carry it).
  std::function<void(int curve, int colour)> draw_curve;
  // A world point on the drawing surface through the current view.
  std::function<SurfacePoint(double x, double y, double z)> project;
  // The message list changed; `row` is the line just written (-1 after a clear).
  std::function<void(int row)> message_list_changed;
  // The seven-segment read-outs' decimals (0 to 5).
  std::function<int()> morph_decimals;
  // A stored curve disables the correction panel's "Guarda Curva" button.
  std::function<void()> curve_storing_done;
  // Hides the point-type bar (Stipo) when an axis command ends.
  std::function<void()> hide_point_bar;
  // Gives the command panel's button uno(button) a palette colour.
  std::function<void(int button, int colour)> colour_panel_button;
  // Starts the spreadsheet application for a ProgID (429 when it cannot).
  std::function<std::shared_ptr<platform::SpreadsheetApp>(const Bytes& progid)> start_spreadsheet;
  // Ends the program after the main window's clean-up; must not return.
  std::function<void(int exit_code)> end_program;
  // True while the run holds curves, points or tool paths that an end of the
  // program would lose.
  std::function<bool()> work_at_risk;
  // The IGES entity converter on the hand-over file iges.dat: the entity of
  // `type` from record `first_record` into the curve text block of
  // coeficie_pri.dat. False when nothing was converted.
  std::function<bool(int type, int first_record)> convert_iges_entity;
};

Upcalls& upcalls();

// The calls through the slots, safe when a slot is empty.
// Before the main window exists (or without one), the caption it is given.
Bytes main_caption();
void show_readout(const Bytes& text);
void request_repaint();
void surface_line(float x1, float y1, float x2, float y2, int colour);
void surface_circle(float x, float y, float radius, int colour);
void draw_curve(int curve, int colour);
SurfacePoint project(double x, double y, double z);
int morph_decimals();
void curve_storing_done();
void hide_point_bar();
void colour_panel_button(int button, int colour);
// Null when no starter is installed.
std::shared_ptr<platform::SpreadsheetApp> start_spreadsheet(const Bytes& progid);
[[noreturn]] void end_program(int exit_code);
bool work_at_risk();
// False when no converter is installed.
bool convert_iges_entity(int type, int first_record);

// The program's one way to tell the user something in a box: a message box
// titled with the main window's caption, with an OK button unless `style`
// (the platform's button and icon flags) asks for others; the answer is the
// button chosen. tell shows the message table's text `text_number` so.
// Progress lines go to the message list instead (message_list.h).
int show_message(const Bytes& text, int style = 0);
int tell(int text_number, int style = 0);

}  // namespace frame
