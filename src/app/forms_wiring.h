#pragma once
// The forms' handlers bound to their controls. The forms (src/forms) hold
// the layout only; what a click, a key or a menu item runs lives in the
// subsystems, and these binders connect the two when a form is created.
// They are registered at program load, so that a form made by any module or
// test gets its handlers.

namespace forms {
class VorlanForm;
class SelemForm;
class StipoForm;
class cogepunForm;
class AsociarForm;
class Corr_CurvForm;
class DesplazamientosForm;
class DatosForm;
class frmOptionsForm;
}  // namespace forms

namespace app {

// Registers every binder below with the forms' registry.
void wire_forms();

// The main window: its drawing surface, the command panel, the
// second-level bar, the timers, the popup and every menu item, and the
// form's handlers (its load stages, layout and exit items: app/main_window.h).
void bind_main_window(forms::VorlanForm& v);
// The entity-type and snap toolbars.
void bind_selem(forms::SelemForm& f);
void bind_stipo(forms::StipoForm& f);
// The point-taking options: label 1 switches the search among tool-path
// points of the point-chain commands.
void bind_cogepun(forms::cogepunForm& f);
// The association panel: its buttons, the right click on "Seleccionar
// puntos" and the parameter labels.
void bind_asociar(forms::AsociarForm& f);
// The correction panel: its buttons, choices, boxes and point-mode labels,
// and the panel's boxes as the sampling reads them.
void bind_corr_curv(forms::Corr_CurvForm& f);
// The displacement dialog's mode buttons.
void bind_desplazamientos(forms::DesplazamientosForm& f);
// The one-value dialog's fields and buttons.
void bind_datos(forms::DatosForm& f);
// What the stock options dialog's OK and Apply say.
void bind_options(forms::frmOptionsForm& d);

}  // namespace app
