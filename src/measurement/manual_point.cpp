/*
 * Lets a point typed into a dialog take the place of one measured by a machine. The six boxes are
 * checked first, then the result file is opened, a small square marks the point on the drawing,
 * and the edge measurement runs if that type is selected. The file stays open across the
 * measurement and is closed after it; the connecting line comes last. The combo box handler sets
 * the measurement type that steers this path.
 */
#include "measurement/manual_point.h"

#include "commands/state.h"
#include "forms/forms.h"
#include "forms/puntosurf.h"
#include "forms/side_forms.h"
#include "frame/command_codes.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "measurement/edge_point.h"
#include "measurement/probe_link.h"
#include "runtime/files.h"
#include "frame/typed_fields.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"
#include "view/projection.h"
#include "view/surface.h"

namespace cmd = frame::cmd;

namespace measurement {

// Returns a reference to the stored function, so a caller can replace the measuring step; an
// emptied one is tested for and skipped by the dialog's handler.
std::function<void(EdgeMeasurement&)>& edge_measurement() {
  static std::function<void(EdgeMeasurement&)> f = mesure_bor;
  return f;
}

// Stops at the first box that does not hold a number fitting a Real4 and puts its index, 0 to 5,
// into the refused argument, which is left alone on success.
std::optional<EdgeMeasurement> typed_point(const std::array<rt::Bytes, 6>& texts, int& refused) {
  EdgeMeasurement m;
  double* v[6] = {&m.x, &m.y, &m.z, &m.i, &m.j, &m.k};
  for (size_t n = 0; n < 6; ++n) {
    const rt::TypedValue typed = rt::leading_value(texts[n], rt::Holds::kReal4);
    if (!typed.ok()) {
      refused = int(n);
      return std::nullopt;
    }
    *v[n] = typed.value;
  }
  m.options[87] = 300;
  m.options[98] = 1;
  m.transformation[1] = m.transformation[6] = m.transformation[11] = 1;
  m.radius = probe().probe_radius;
  m.offset = probe().measure_offset_distance;
  return m;
}

void Sin_Maquina_Command1_Click(int index) {
  if (index != 0) return;
  rt::Trap t("Command1_Click");
  rt::FileTable& f = rt::files();
  std::array<rt::Bytes, 6> texts;
  t([&] {
    forms::SinMaquinaForm& form = forms::Sin_Maquina();
    for (int n = 0; n < 6; ++n) texts[size_t(n)] = rt::from_qstring(form.Text1.at(n)->text());
  });
  // A refused box is told before the result file is touched.
  int refused = 0;
  const std::optional<EdgeMeasurement> typed = typed_point(texts, refused);
  if (!typed) {
    static const char* const kAxes[6] = {"X", "Y", "Z", "I", "J", "K"};
    t([&] { frame::tell_refused_number(kAxes[refused], rt::Holds::kReal4); });
    return;
  }
  EdgeMeasurement m = *typed;
  t([&] { f.close(kPointResultPath.channel); });
  t([&] { f.open_output(kPointResultPath.channel, kPointResultPath); });
  // Without the drawing window this stays null: the marks are skipped, but the measurement still
  // runs.
  view::DrawingSurface* surface = forms::vorlan_loaded() ? forms::Vorlan().Picture1 : nullptr;
  if (surface) {
    t([&] {
      const view::SurfacePoint p = view::project(m.x, m.y, m.z);
      const double x = p.x, y = p.y;
      surface->Line1[1].Visible = true;
      const double edges[4][4] = {{x - 5, y - 5, x + 5, y - 5},
                                  {x - 5, y + 5, x + 5, y + 5},
                                  {x - 5, y - 5, x - 5, y + 5},
                                  {x + 5, y - 5, x + 5, y + 5}};
      for (int k = 0; k < 4; ++k) {
        view::LineControl& l = surface->Line1[2 + k];
        l.X1 = edges[k][0], l.Y1 = edges[k][1], l.X2 = edges[k][2], l.Y2 = edges[k][3];
        l.Visible = true;
      }
      surface->lines_changed();
    });
  }
  const int type = commands::state().measurement_type;
  if (type == 1) {
    // texts: 6979
    t([&] { frame::tell(6979); });
  } else if (type == 2 && edge_measurement()) {
    // Armed without a machine, the typed point is the one measured, however
    // the panel left the pending command.
    if (commands::state().current_command == cmd::kSurfacePointsByHand) m.source = int(PointSource::kTyped);
    t([&] { edge_measurement()(m); });
  }
  t([&] { f.close(kPointResultPath.channel); });
  if (surface && type == 2) {
    t([&] {
      const view::LineControl& top = surface->Line1[2];
      const view::LineControl& edge = surface->Line1[12];
      view::LineControl& l = surface->Line1[16];
      l.X1 = (top.X1 + top.X2) / 2, l.Y1 = (top.Y1 + top.Y2) / 2;
      l.X2 = (edge.X1 + edge.X2) / 2, l.Y2 = (edge.Y1 + edge.Y2) / 2;
      l.Visible = true;
      surface->lines_changed();
    });
  }
}

// Compares the shown text in both languages, so these words must match the combo's entries; any
// other text leaves the type as it was.
void Puntosurf_Combo1_Click() {
  rt::Trap t("Combo1_Click");
  rt::Bytes text;
  t([&] { text = rt::from_qstring(forms::Puntosurf().Combo1->currentText()); });
  if (text == "Superficie" || text == "Surface") commands::state().measurement_type = 1;
  if (text == "Borde" || text == "Edge") commands::state().measurement_type = 2;
}

}  // namespace measurement
