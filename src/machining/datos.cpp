/*
 * Runs the small entry dialog that edits either one stored machining setting or the two angles of
 * the tool axis. A click handler dispatches on the button index: accept, cancel, or step a box by
 * one. Which kind of entry is in force comes from the shared datos_subject and axis_angle_mode;
 * while that mode is 1, each change of text redraws a preview line that leaves the view matrix
 * alone. Accepting a setting updates memory and the menu captions before the file is tried, and
 * accepting angles rebuilds the transform, then the curves, then the chosen contour, then the
 * picture. Closing or cancelling clears the mode so that a later text change draws nothing.
 */
#include "machining/datos.h"

#include <algorithm>

#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/execution.h"
#include "commands/options.h"
#include "commands/state.h"
#include "geometry/model.h"
#include "geometry/registration.h"
#include "geometry/transforms.h"
#include "runtime/trap.h"
#include "frame/typed_fields.h"
#include "runtime/typed_number.h"
#include "view/painting.h"
#include "view/state.h"
#include "view/surface.h"
#include "view/projection.h"
#include "frame/slots.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "runtime/files.h"

namespace machining {

namespace {
// Ties a subject number to the state field it edits, through a pointer to member, so one click
// handler can read, set and restore whichever value is chosen. Index 0 of the table is an empty
// filler, which is why subjects are range-checked to 1..8 before use.
struct SubjectSetting {
  double frame::State::*value;
  int line;  // of activo.prm
  int param_item_text, option_item_text;
};
// Subjects 1..8; the caption texts of the two menu items that show each
// value (0: the literal caption of the height items).
const SubjectSetting kSubjects[9] = {{},
                                     {&frame::State::safety_plane_z, 4, 0, 0},
                                     {&frame::State::active_param_3, 3, 181, 182},
                                     {&frame::State::path_output_z, 7, 0, 0},
                                     {&frame::State::active_param_1, 1, 183, 185},
                                     {&frame::State::active_param_9, 9, 187, 188},
                                     {&frame::State::active_param_10, 10, 189, 190},
                                     {&frame::State::active_param_11, 11, 191, 192},
                                     {&frame::State::active_param_14, 14, 193, 194}};

// The two items that show subject s, with their captions.
void renew_captions(int s, double value) {
  // Called again with the old value when a save fails, so it must depend on nothing but its
  // arguments: the number shown is the one passed in, not the one in the state.
  forms::VorlanForm& v = forms::Vorlan();
  const rt::Bytes shown = rt::rtrim(rt::print_number(value));
  auto set = [&](QAction* a, const rt::Bytes& head) { a->setText(rt::to_qstring(head + shown)); };
  // texts: 181-194
  switch (s) {
    case 1:
      set(v.para_metros_b.at(0), "Plano de seguridad en cota Z: ");
      set(v.verdosx.at(0), "Plano de seguridad en cota Z: ");
      break;
    case 3:
      set(v.para_metros_a.at(1), "Sacar trayectoria en cota Z: ");
      set(v.verdoswa.at(1), "Sacar trayectoria en cota Z: ");
      break;
    case 2: set(v.para_metros_b.at(1), frame::text(181)); set(v.verdosx.at(1), frame::text(182)); break;
    case 4: set(v.para_metros.at(2), frame::text(183, 184)); set(v.verdos.at(30), frame::text(185, 186)); break;
    case 5: set(v.para_metros.at(5), frame::text(187)); set(v.verdos.at(23), frame::text(188)); break;
    case 6: set(v.para_metros.at(6), frame::text(189)); set(v.verdos.at(24), frame::text(190)); break;
    case 7: set(v.para_metros.at(7), frame::text(191)); set(v.verdos.at(25), frame::text(192)); break;
    case 8: set(v.para_metros.at(10), frame::text(193)); set(v.verdos.at(32), frame::text(194)); break;
    default: break;
  }
}

// Null while the main form is not loaded or has no picture, so callers test the result before
// touching the line.
view::LineControl* preview_line() {
  if (!forms::vorlan_loaded() || !forms::Vorlan().Picture1) return nullptr;
  view::DrawingSurface* p = forms::Vorlan().Picture1;
  return &p->Line1[0];
}

void hide_preview() {
  // The picture is repainted only if the line was showing, which makes repeated calls cheap.
  if (view::LineControl* l = preview_line(); l && l->Visible) {
    l->Visible = false;
    forms::Vorlan().Picture1->update();
  }
}

void end_editing() {
  // Every button click passes through here first; a refused entry sets the flag back to 1 because
  // the dialog stays open.
  commands::state().command_panel_active = 0;
  hide_preview();
}

// The chosen contour is taken again under the new axis.
void rearm_contour() {
  frame::State& s = frame::state();
  // The sign of the curve number is a marker and the magnitude is the record number: -5 reads
  // record 5 and also notes 5 as the checked curve, while 5 leaves that note as it was. Zero means
  // no contour is chosen.
  const int signed_curve = s.int_settings[frame::kCurrentCurve];
  if (signed_curve == 0) return;
  const int c = std::abs(signed_curve);
  if (signed_curve < 0) s.int_settings[frame::kCheckedCurve] = c;
  rt::FileTable& f = rt::files();
  constexpr int kParameters = 33;
  // The channel is closed before opening in case it is still in use, and again right after the
  // single record is read.
  f.close(kParameters);
  f.open_random(kParameters, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
  const geometry::CurveParameterRecord rec = geometry::decode_curve_parameters(f.get(kParameters, c));
  f.close(kParameters);
  s.int_settings[frame::kContourEndOption] = rec.tail.end_option;
  commands::state().whole_curve_flag = rec.tail.whole_curve;
  s.int_settings[frame::kCurrentCurveClosed] = geometry::model().curve_state_table.at(7, c);
  s.int_settings[frame::kContourCurve] = c;
  // Marks the contour points as out of date, since they were taken under the previous axis.
  s.int_settings[frame::kContourPointsCurrent] = 0;
  commands::clear_surface();
}
}  // namespace

void datosForm_QueryUnload() {
  rt::Trap t("Form_QueryUnload ");
  commands::state().command_panel_active = 0;
  // The preview ends with the dialog: the axis typed last is not in force.
  if (view::state().axis_angle_mode == 1) {
    // The mode is cleared before the repaint, so the painting already sees the axis entry as
    // ended.
    view::state().axis_angle_mode = 0;
    t([&] { hide_preview(); });
    t([&] { view::painting(); });
  }
}

namespace {
// The caption beside a box, else the dialog's, naming the field in a refusal.
rt::Bytes field_label(DatosForm& f, int index) {
  // The label is looked up only after its presence is tested; a box without one, or whose label
  // yields no field name, falls back to the window title.
  const rt::Bytes label = f.Label1.count(index) ? frame::field_name(rt::from_qstring(f.Label1[index]->text())) : "";
  return label.empty() ? rt::from_qstring(f.windowTitle()) : label;
}
}  // namespace

void datosCommand1_Click(int index) {
  DatosForm& f = Datos();
  auto& Text1 = f.Text1;
  rt::Trap t("Command1_Click ");
  end_editing();
  commands::Options& o = commands::options();
  frame::State& s = frame::state();
  view::State& v = view::state();
  if (index == 0) {
    const int subject = std::abs(o.datos_subject);
    if (subject >= 1 && subject <= 8) {
      // The parameters file keeps its values as 4-byte reals.
      const rt::TypedValue typed = rt::typed_value(rt::from_qstring(Text1[0]->text()), rt::Holds::kReal4);
      if (!typed.ok()) {
        // Nothing is stored; the dialog stays open for a correction.
        // texts: 5201
        if (typed.kind == rt::TypedValue::kOutOfRange)
          t([&] { frame::tell_refused_number(field_label(f, 0), rt::Holds::kReal4); });
        else
          t([&] { frame::tell(5201); });
        commands::state().command_panel_active = 1;
        return;
      }
      const SubjectSetting& ss = kSubjects[subject];
      // Kept so that a failed save can put both the value and its captions back.
      const double before = s.*ss.value;
      s.*ss.value = typed.value;
      t([&] { renew_captions(subject, typed.value); });
      t([&] { f.hide(); });
      // A value its file could not keep is not kept in memory either: what
      // the program uses stays what the file holds.
      if (o.datos_subject > 0 && !t.value([&] { return commands::save_active_line(ss.line, typed.value); })) {
        s.*ss.value = before;
        t([&] { renew_captions(subject, before); });
      }
    }
    if (v.axis_angle_mode == 1) {
      // Both angles are parsed before anything changes, so one bad box leaves the axis, the mode
      // and the transform untouched.
      const auto a = rt::typed_number(rt::from_qstring(Text1[0]->text()));
      const auto b = rt::typed_number(rt::from_qstring(Text1[1]->text()));
      if (!a || !b) {
        t([&] { frame::tell(5201); });
        commands::state().command_panel_active = 1;
        return;
      }
      v.axis_angle_mode = 0;
      o.axis_angles = {*a, *b};
      t([&] { geometry::matrizeje(*a, *b); });
      // The flag is raised before the curves are initialised and dropped afterwards for angles 0
      // and 0, so returning to the plain axis also passes through the initialisation with the flag
      // set.
      s.transform_active = 1;
      t([&] { geometry::inicializa_curvas(); });
      if (*a == 0 && *b == 0) s.transform_active = 0;
      t([&] { rearm_contour(); });
      t([&] { view::painting(); });
      t([&] { f.hide(); });
    }
    return;
  }
  if (index == 1) {
    // The typed text is simply abandoned; the preview was already hidden at the top of the
    // handler.
    v.axis_angle_mode = 0;
    t([&] { f.hide(); });
    return;
  }
  if (index >= 3 && index <= 6) {
    // Buttons 3 and 4 step the first box up and down, 5 and 6 the second: button 6 on a box
    // holding 5 leaves 4.
    QLineEdit* field = Text1[index <= 4 ? 0 : 1];
    const double step = (index == 3 || index == 5) ? 1.0 : -1.0;
    // A value not below 0 keeps its leading blank.
    // A box holding no number the field can keep is left as it is.
    const rt::TypedValue now = rt::leading_value(rt::from_qstring(field->text()), rt::Holds::kReal4);
    // The sum is checked as well as the present value, because a step at the edge of the range
    // could leave it.
    if (now.ok() && rt::holds(rt::Holds::kReal4, now.value + step))
      t([&] { field->setText(rt::to_qstring(rt::rtrim(rt::print_number(now.value + step)))); });
  }
}

void datosText1_Change(int index) {
  auto& Text1 = Datos().Text1;
  view::State& v = view::state();
  // Text set while a plain setting is being edited also arrives here and must not draw an axis.
  if (v.axis_angle_mode != 1 || index > 1) return;
  rt::Trap t("Text1_Change ");
  v.axis_angle_texts = {rt::from_qstring(Text1[0]->text()), rt::from_qstring(Text1[1]->text())};
  // The typed axis beside the present Z axis, without putting it in force.
  geometry::TransformMatrix through{};
  t([&] {
    const geometry::TransformMatrix typed = geometry::axis_matrix_preview(
        rt::leading_value(v.axis_angle_texts[0]).value, rt::leading_value(v.axis_angle_texts[1]).value);
    geometry::produmat(typed, v.view_matrix, through);
  });
  // Three projected points: the tip of the present Z axis 100 units out, the origin, and the tip
  // of the typed axis. The preview line joins the two tips, and the last call draws the present
  // axis from the origin to its tip.
  const view::SurfacePoint s1 = view::project(0, 0, 100), s2 = view::project(0, 0, 0);
  const view::SurfacePoint s3 = view::project_through(through, 0, 0, 100);
  if (view::LineControl* l = preview_line()) {
    *l = view::LineControl{s1.x, s1.y, s3.x, s3.y, 7, 1, true};
    t([&] { forms::Vorlan().Picture1->update(); });
  }
  t([&] { frame::surface_line(float(s2.x), float(s2.y), float(s1.x), float(s1.y), 7); });
}


}  // namespace machining
