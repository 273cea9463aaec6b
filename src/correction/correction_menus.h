#pragma once
// The main window's curve-correction menus: "Correciones" (items iniciar),
// "Crear Puntos", "Añadir Puntos", " Curva Corregida" and "Linea Cero",
// with the busy guard that they and "Geometría" run first, and the
// correction form of the approximation panel that "Correciones" item 0
// opens. The menus own no state of their own beyond what is here: they
// drive the controls and actions of the correction panel Corr_Curv.

#include <array>

#include "geometry/fixed_points.h"
#include "runtime/text.h"

namespace correction {

struct MenuState {
  // 1 while the approximation panel serves as the correction menu.
  int correction_approx_mode = 0;
  // The picks of the correction's start and end zones, and the two point
  // marks of the view.
  int correction_start_marked = 0, correction_end_marked = 0;
  int point_marker1_shown = 0, point_marker2_shown = 0;
  // 1 while a menu sets one of the panel's check boxes: the box's handler
  // then leaves the menu's check marks alone.
  int menu_sync_guard = 0;
  // The spacing of the point creation: by number of points (1), otherwise
  // element 0 = 1 by chord tolerance, element 1 = 1 by distance.
  int points_by_count = 0;
  std::array<int, 2> point_spacing_mode{1, 0};
  // The chord tolerance of the zero line; never below kZeroLineMinimum.
  double zero_line_tolerance = 0.01;
  // The end derivatives handed to the corrected-curve fit (x y z in 1..3).
  std::array<double, 4> corrected_start_tangent{}, corrected_end_tangent{};
  // 1 once a fit marked its points as circles.
  int mark_points_as_circles = 0;
};
MenuState& menu_state();
// Neither point marker shown.
void clear_point_markers();
// A pick on the drawing surface takes a point instead of showing the tool,
// with no point marker shown.
void pick_points();
// The panel's spacing choice as the point routines take it.
geometry::PointSpacing point_spacing();

inline constexpr double kZeroLineMinimum = 0.001;
// The step of the zero line's points.
double zero_line_tolerance();

// The busy guard: while a command other than the start or end pick (38,
// 44) is armed on the command panel, shows text 2417 and answers true.
bool refused_while_busy();

// The top-level menus: the guard alone.
void crearpuntos_Click();
void anadirpuntos_Click();
void curvacorregida_Click();
void lineacero_Click();
void geometria_Click();

void iniciar_Click(int index);
void crea_puntos_Click(int index);
void anade_puntos_Click(int index);
void curva_corregida_Click(int index);
void linea_cero_Click(int index);

// Fits the corrected curve through the point list with the tangent options,
// the tensions and half the tolerance of the panel's Text13(1), hands it to
// the IGES converter, stores and registers it one place beyond the last
// curve to measure the points against it (the counts stay as they were),
// writes the distances into the grid and enables "Guarda Curva". status
// becomes -1 when the fit did not get that far, 1 when it did.
void curvas_corregidas(int& status);
// The stretch of the last corrected fit between the fractions a and b of
// its parameter range, 6 (point_count - 1) + 1 points, as the polyline that
// the repaint draws. Before any fit, or with fewer than 2 points, text 607.
void dibu_nurbs(double a, double b);

// A click on entry `index` of the approximation panel while it serves as
// the correction menu. Errors reach the caller's trap.
void correction_menu_click(int index);

}  // namespace correction
