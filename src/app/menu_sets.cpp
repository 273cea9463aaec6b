#include "app/menu_sets.h"

#include "app/about.h"
#include "app/app_files.h"
#include "app/measurement_wiring.h"
#include "forms/forms.h"
#include "forms/asociar.h"
#include "forms/corr_curv.h"
#include "forms/puntosurf.h"
#include "forms/side_forms.h"
#include "frame/state.h"
#include "commands/menus.h"
#include "correction/correction_menus.h"
#include "frame/working_files.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace app {

using namespace frame;
using namespace forms;

namespace {
// Which of the application menus a set shows; the general menus stay.
enum Special { kNone = 0, kContour = 1, kInvert = 2, kMeasure = 4, kTemplates = 8, kCorrection = 16, kGeometry = 32 };

void show_menus(int special, bool bar_buttons) {
  VorlanForm& v = Vorlan();
  v.Invertir->menuAction()->setVisible(special & kInvert);
  v.isovda->menuAction()->setVisible(special & (kContour | kInvert));
  v.medic_pcdmis->menuAction()->setVisible(special & kMeasure);
  v.plantillas->menuAction()->setVisible(special & kTemplates);
  // Only the curve-correction application keeps the correction menus, and
  // it reaches "Correciones" through its approximation panel instead.
  v.correcciones->menuAction()->setVisible(false);
  for (QMenu* m : {v.crearpuntos, v.anadirpuntos, v.curvacorregida, v.lineacero})
    m->menuAction()->setVisible(special & kCorrection);
  v.geometria->menuAction()->setVisible(special & kGeometry);
  // The customer workbook menu: the template set shows it in 144 and 145.
  v.opciones_trevo->menuAction()->setVisible((special & kTemplates) && (state().app_mode == 144 || state().app_mode == 145));
  if (!bar_buttons) {
    for (int i = 1; i <= 48; ++i) v.dos[i]->setVisible(false);
  }
}

// Items of the options menu, by index; "a-b" ranges are written out.
struct OptionItems {
  std::vector<int> hidden, shown;
};
std::vector<int> items(std::initializer_list<std::pair<int, int>> ranges) {
  std::vector<int> out;
  for (auto [first, last] : ranges)
    for (int i = first; i <= last; ++i) out.push_back(i);
  return out;
}

// The options items each application's set hides, and the few it shows again
// after a wider hide.
OptionItems option_items(int mode) {
  switch (mode) {
    case 3: case 34: case 35: return {items({{1, 5}, {7, 15}, {17, 21}}), {}};
    case 4: case 44: return {items({{5, 5}, {8, 9}, {12, 15}, {17, 26}}), {}};
    case 9: return {items({{5, 5}, {8, 9}, {14, 14}, {17, 26}}), {}};
    case 5: case 6: case 7: case 77: case 8: case 88: case 10: case 11: case 12:
      return {items({{5, 5}, {8, 9}, {14, 15}, {17, 26}}), {}};
    case 14: case 141: case 142: case 143: case 144: case 145:
      return {items({{0, 0}, {6, 6}, {12, 13}, {15, 15}, {18, 18}, {22, 32}}), {5, 8, 14}};
    case 15: return {items({{1, 11}, {14, 15}, {17, 26}}), {0}};
    case 16: case 22: return {items({{1, 15}, {17, 26}}), {}};
    case 17: return {items({{0, 11}, {14, 14}, {17, 17}, {19, 26}}), {}};
    case 20: return {items({{0, 11}, {14, 14}, {17, 26}}), {}};
    case 18: return {items({{0, 11}, {14, 14}, {17, 21}}), {6}};
    case 21: return {items({{0, 11}, {14, 14}, {17, 26}}), {6}};
    default: return {};
  }
}

void run(const char* name, int special, bool bar_buttons) {
  rt::Trap t(name);
  t([&] { show_menus(special, bar_buttons); });
  const OptionItems options = option_items(state().app_mode);
  VorlanForm& v = Vorlan();
  for (int i : options.hidden) t([&] { v.verdos.at(i)->setVisible(false); });
  for (int i : options.shown) t([&] { v.verdos.at(i)->setVisible(true); });
}
}  // namespace

void menus_3_34_35() { run("menus_3_34_35 ", kContour, false); }
void menus_4_44() { run("menus_4_44 ", kInvert, true); }
void menus_5() {
  run("menus_5 ", kInvert, false);
  Vorlan().verdos.at(12)->setChecked(false);
}
void menus_6() { run("menus_6 ", kInvert, false); }
void menus_7_77() { run("menus_7_77 ", kInvert, false); }
void menus_8_88() { run("menus_8_88 ", kMeasure, false); }
void menus_9() { run("menus_9 ", kInvert, false); }
void menus_10() { run("menus_10 ", kInvert, false); }
void menus_11() { run("menus_11 ", kInvert, false); }
void menus_12() { run("menus_12 ", kInvert, false); }

void menus_4_14_141_142_143_144_145() {
  run("menus_4_14_141_142_143_144_145", kTemplates, false);
  rt::Trap t("menus_4_14_141_142_143_144_145");
  // The standard filters become the active element filters; an installation
  // without them starts with none.
  int missing = 1;
  t.probe(missing, {rt::kFileNotFound, rt::kPathNotFound});
  t([&] { rt::file_copy(kStandardFiltersPath, kElementFiltersPath); });
}

void menus_15() {
  run("menus_15 ", kNone, true);
  aplicaciones();
}
void menus_16() { run("menus_16 ", kMeasure | kGeometry, true); }

namespace {
// The correction panel's twin is sized to its controls and kept out of
// view: the correction form is the panel in use.
void size_and_hide_twin() {
  VorlanForm& v = Vorlan();
  const QRect tension = v.Text12.at(2)->geometry(), adding = v.Frame3.at(2)->geometry(),
              store = v.Command4.at(5)->geometry();
  const double margin = 20.0 / kTwipsPerPixel;
  const double width_px = std::max(tension.x() + tension.width(), adding.x() + adding.width()) + margin;
  const double height_px = store.y() + store.height() + margin;
  const QSize client = v.client_size();
  v.place(v.opciones_frame[1], std::nullopt, std::nullopt, width_px * v.ScaleWidth() / client.width(),
          height_px * v.ScaleHeight() / client.height());
  v.opciones_frame[1]->hide();
}
}  // namespace

void menus_17() {
  run("menus_17 ", kCorrection, true);
  rt::Trap t("menus_17 ");
  correction::MenuState& m = correction::menu_state();
  m.correction_approx_mode = 1;
  m.correction_start_marked = m.correction_end_marked = 0;
  m.point_marker1_shown = m.point_marker2_shown = 0;
  t([&] { size_and_hide_twin(); });
}
void menus_18() {
  run("menus_18 ", kContour, true);
  rt::Trap t("menus_18 ");
  t([&] { size_and_hide_twin(); });
}
void menus_20() { run("menus_20 ", kMeasure, true); }
void menus_21() { run("menus_21 ", kMeasure, true); }
void menus_22() { run("menus_22 ", kMeasure | kGeometry, true); }

void apply_menu_set_first_stage() {
  commands::standard_menu_set(state().app_mode);
  switch (state().app_mode) {
    case 3: case 34: case 35:
      show_owned(&aproximacion());
      menus_3_34_35();
      break;
    case 4: case 44: menus_4_44(); break;
    case 5: menus_5(); break;
    case 6: menus_6(); break;
    case 7: case 77: menus_7_77(); break;
    case 8: case 88: menus_8_88(); break;
    case 9: menus_9(); break;
    case 10: menus_10(); break;
    case 11: menus_11(); break;
    case 12: menus_12(); break;
    default: break;
  }
}

void apply_menu_set_second_stage() {
  const int m = state().app_mode;
  auto shown_then_hidden = [](QWidget* f) {
    show_owned(f);
    f->hide();
  };
  switch (m) {
    case 15: menus_15(); break;
    case 16: menus_16(); break;
    case 17:
    case 18:
      shown_then_hidden(&misco());
      show_owned(&Corr_Curv());
      shown_then_hidden(&Asociar());
      if (m == 17) menus_17();
      else menus_18();
      break;
    case 20:
      show_owned(&resulpunzones());
      menus_20();
      break;
    case 21:
      shown_then_hidden(&misco());
      menus_21();
      break;
    case 22:
      shown_then_hidden(&misco());
      Puntosurf().hide();
      resultados().hide();
      Sin_Maquina().hide();
      menus_22();
      break;
    default: break;
  }
  machine_menus(m);
}

}  // namespace app
