#include "frame/slots.h"

#include "frame/texts.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/trap.h"

namespace frame {

Upcalls& upcalls() {
  static Upcalls s;
  return s;
}

// texts: 2652
Bytes main_caption() { return upcalls().main_caption ? upcalls().main_caption() : text(2652); }

void show_readout(const Bytes& text) {
  if (upcalls().show_readout) upcalls().show_readout(text);
}

void request_repaint() {
  if (upcalls().repaint) upcalls().repaint();
}

void surface_line(float x1, float y1, float x2, float y2, int colour) {
  if (upcalls().surface_line) upcalls().surface_line(x1, y1, x2, y2, colour);
}

void surface_circle(float x, float y, float radius, int colour) {
  if (upcalls().surface_circle) upcalls().surface_circle(x, y, radius, colour);
}

void draw_curve(int curve, int colour) {
  if (upcalls().draw_curve) upcalls().draw_curve(curve, colour);
}

SurfacePoint project(double x, double y, double z) {
  return upcalls().project ? upcalls().project(x, y, z) : SurfacePoint{};
}

std::shared_ptr<platform::SpreadsheetApp> start_spreadsheet(const Bytes& progid) {
  return upcalls().start_spreadsheet ? upcalls().start_spreadsheet(progid) : nullptr;
}

int morph_decimals() { return upcalls().morph_decimals ? upcalls().morph_decimals() : 0; }

void curve_storing_done() {
  if (upcalls().curve_storing_done) upcalls().curve_storing_done();
}

bool convert_iges_entity(int type, int first_record) {
  return upcalls().convert_iges_entity && upcalls().convert_iges_entity(type, first_record);
}

void hide_point_bar() {
  if (upcalls().hide_point_bar) upcalls().hide_point_bar();
}

void colour_panel_button(int button, int colour) {
  if (upcalls().colour_panel_button) upcalls().colour_panel_button(button, colour);
}

void end_program(int exit_code) {
  if (upcalls().end_program) upcalls().end_program(exit_code);
  throw rt::ProgramEnd{exit_code};
}

bool work_at_risk() { return upcalls().work_at_risk && upcalls().work_at_risk(); }

int show_message(const Bytes& text, int style) { return platform::msgbox(text, style, main_caption()); }
int tell(int text_number, int style) { return show_message(text(text_number), style); }

}  // namespace frame
