#include "view/printing.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>

#include "commands/state.h"
#include "correction/measured_points.h"
#include "correction/state.h"
#include "forms/forms.h"
#include "frame/command_codes.h"
#include "frame/numbered_settings.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "machining/tool_drawing.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/trap.h"
#include "view/curves.h"
#include "view/elements.h"
#include "view/painting.h"
#include "view/pick_dispatch.h"
#include "view/projection.h"
#include "view/scene.h"
#include "view/state.h"

namespace cmd = frame::cmd;

namespace view {

namespace {

Canvas*& running_print() {
  static Canvas* c = nullptr;
  return c;
}

// The page of a printer; one painter serves the whole print.
class PrintCanvas : public PainterCanvas {
 public:
  explicit PrintCanvas(QPrinter& printer) : printer_(printer), painter_(&printer) {
    painter_.setRenderHint(QPainter::Antialiasing);
  }
  bool active() const { return painter_.isActive(); }
  void set_font(const QFont& f) { painter_.setFont(f); }
  void finish() {
    if (!painter_.isActive()) return;
    flush_batch();
    painter_.end();
  }

 protected:
  QPainter* begin_paint() override {
    painter_.save();
    return &painter_;
  }
  void end_paint(QPainter* p) override { p->restore(); }
  QSizeF device_size() const override {
    return printer_.pageLayout().fullRectPixels(printer_.resolution()).size();
  }
  // Screen pixels are 1/96 inch; on paper they keep that size.
  double pixel_factor() const override { return printer_.resolution() / 96.0; }
  bool can_clear() const override { return false; }

 private:
  QPrinter& printer_;
  QPainter painter_;
};

constexpr int kBlankingFile = 345;
constexpr int kIndexFile = 343, kScratchFile = 333;

// One printout: the page set-up, the layers, the report and the title block.
// The view values it changes for the page come back when it ends, however
// it ends.
class Printout {
 public:
  Printout(Canvas& page, double sheet_width, double sheet_height, const std::function<void(const QFont&)>& font)
      : c_(page), font_(font), sheet_width_(sheet_width), sheet_height_(sheet_height), kept_(state()) {}
  ~Printout() { restore(); }
  Printout(const Printout&) = delete;
  Printout& operator=(const Printout&) = delete;
  void run();

 private:
  template <class F>
  bool step(F&& f) {
    return t_(std::forward<F>(f));
  }
  SurfacePoint at(double x, double y, double z, bool widen) {
    const auto s = project(x, y, z);
    if (widen) widen_drawn_extents(s);
    return s;
  }
  // The curve or path-element mark of record n of the blanking file.
  bool blanked(int n, int16_t BlankingRecord::*mark) {
    return t_.value([&] { return blanking_layout.decode(rt::files().get(kBlankingFile, n)).*mark == 1; }, false);
  }

  // A routine of its own under the printout's trap: what it reports or
  // passes over is its own business, not the printout's closing report.
  template <class F>
  void call(F&& f) {
    const frame::ScopedValue kept(rt::trap_globals().error_number);
    step(std::forward<F>(f));
  }
  void page_setup();
  void axes();
  void correction_points();
  void hidden_curves();
  void hidden_path_elements();
  void tool();
  void curves();
  void report();
  void title_block();
  void restore();

  rt::Trap t_{"imprimir "};
  Canvas& c_;
  std::function<void(const QFont&)> font_;
  double sheet_width_, sheet_height_;
  State kept_;
  bool restored_ = false;
  int missing_ = 0;
  int path_points_ = 0;
  SceneLayers layers_{t_, missing_, path_points_, c_, Target::kPaper};
  // The line controls are the screen's; the page gets copies it may move.
  std::map<int, LineControl> page_lines_{{0, {}}, {1, {}}, {2, {}}};
};

void Printout::run() {
  rt::trap_globals().error_number = 0;
  t_.pass_over(missing_, {rt::kFileNotFound, rt::kPathNotFound}, 1, 0);
  // An overflow restarts the path polyline; it is still reported at the end.
  t_.pass_over_always({rt::kOverflow}, [this] { path_points_ = 0; });
  page_setup();
  const auto& a = frame::state();
  const int command = commands::state().current_command;
  PictureRedirect to_page({&c_, &page_lines_, nullptr});
  running_print() = &c_;
  step([&] { rt::files().close(kBlankingFile); });
  step([&] { rt::files().open_random(kBlankingFile, kBlankingPath, kBlankingSlot); });
  axes();
  if (correction::state().correction_points_created == 1) correction_points();
  if (command == cmd::kShow || command == cmd::kShowPaths) {
    // The selection printouts hold the hidden elements alone.
    if (command == cmd::kShow) hidden_curves();
    if (command == cmd::kShowPaths) hidden_path_elements();
  } else {
    if (a.app_mode != 4 && a.app_mode != 44) tool();
    layers_.point_layers();
    if (geometry::model().geometry_loaded == 1) curves();
  }
  report();
  step([&] { rt::files().close(kBlankingFile); });
  if (a.app_mode == 15 && command != cmd::kShow && command != cmd::kShowPaths) title_block();
  restore();
}

void Printout::page_setup() {
  auto& v = state();
  const auto& m = v.view_matrix;
  geometry::model().drawn_extents = {9999999, -9999999, 9999999, -9999999};
  if (frame::state().app_mode == 15) {
    // Millimetres on the sheet, the view centre point in its middle.
    c_.set_scale(0, 0, sheet_width_, sheet_height_);
    v.view_screen_width = v.view_world_width = sheet_width_;
    v.view_screen_height = v.view_world_height = sheet_height_;
    v.view_screen_centre_x = sheet_width_ / 2;
    v.view_screen_centre_y = sheet_height_ / 2;
    const auto& c = v.view_centre_point;
    v.view_origin_x = m[1] * c[1] + m[2] * c[2] + m[3] * c[3] + m[4];
    v.view_origin_y = m[9] * c[1] + m[10] * c[2] + m[11] * c[3] + m[12];
  } else {
    c_.set_scale(-1000, -1000, 2000, 2000);
    // The page's units are stretched to its shape as the screen's are to the
    // surface's; the vertical scale follows the page so that the part is not
    // distorted on paper.
    v.view_scale_y = v.view_scale_x * sheet_width_ / sheet_height_;
  }
  step([&] { c_.set_draw_mode(13); });
}

void Printout::axes() {
  const auto& v = state();
  const auto& cp = v.view_centre_point;
  SurfacePoint o;
  step([&] { o = at(cp[1], cp[2], cp[3], false); });
  const double lengths[] = {50, 100, 150};
  for (int k = 0; k < 3; ++k) {
    step([&] {
      c_.dot(o.x, o.y, 7);
      std::array<double, 4> e = cp;
      e[size_t(k + 1)] += lengths[k];
      const auto s = at(e[1], e[2], e[3], false);
      c_.line_to(s.x, s.y, 7);
    });
  }
  // The axis icon: the three axes' directions on the page, from a fixed
  // anchor. Its size follows the square root of the summed lengths.
  std::array<SurfacePoint, 3> d{};
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    step([&] {
      std::array<double, 4> e = cp;
      e[size_t(k + 1)] += 100;
      const auto s = at(e[1], e[2], e[3], false);
      d[size_t(k)] = {s.x - o.x, s.y - o.y};
      sum += std::hypot(d[size_t(k)].x, d[size_t(k)].y);
    });
  }
  const double f = 9 / std::sqrt(sum);
  const double ax = 0.45 * v.view_screen_width, ay = 0.33 * v.view_screen_height;
  for (const auto& dk : d) {
    step([&] {
      c_.dot(ax, ay, 7);
      c_.line(ax, ay, ax + dk.x * f, ay + dk.y * f, 7);
    });
  }
}

void Printout::correction_points() {
  step([&] { rt::files().close(kScratchFile); });
  step([&] {
    rt::files().open_random(kScratchFile, correction::kCompletedPointsFile, correction::kMeasuredPointSlot);
  });
  for (int i = 1; i <= correction::state().correction_point_count; ++i) {
    step([&] {
      const auto r = correction::measured_point_layout.decode(rt::files().get(kScratchFile, i));
      const double x = r.nominal_x, y = r.nominal_y, z = r.nominal_z;
      const double dev = r.deviation;
      const double di = r.direction_i, dj = r.direction_j, dk = r.direction_k;
      const auto n = at(x, y, z, false);
      c_.circle(n.x, n.y, 3, 4);
      const auto m = at(x + dev * di, y + dev * dj, z + dev * dk, false);
      c_.circle(m.x, m.y, 3, 10);
    });
  }
  step([&] { rt::files().close(kScratchFile); });
}

void Printout::hidden_curves() {
  const auto& s = frame::state().int_settings;
  const auto& g = geometry::model();
  // Light red, as the screen shows hidden curves, until a curve of the
  // parameter file sets it.
  int colour = 12;
  step([&] { rt::files().close(kScratchFile); });
  step([&] {
    rt::files().open_random(kScratchFile, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
  });
  for (int i = 1; i <= s[frame::kRegisteredCurveCount]; ++i) {
    int registered = 1;
    if (!step([&] {
          registered = geometry::decode_curve_parameters(rt::files().get(kScratchFile, i)).tail.registered;
        }))
      continue;
    if (registered >= 1) continue;
    colour = i == s[frame::kCurrentCurve] ? 4 : 10;
    if (registered == -1) colour = 7;
    if (blanked(i, &BlankingRecord::curve)) colour = 7;
    call([&] { printunacurv(i, colour); });
  }
  step([&] { rt::files().close(kScratchFile); });
  const int last = std::min(std::abs(g.curve_count), g.curve_table.last_curve());
  if (g.curve_table.width() < 5) return;
  for (int i = 1; i <= last; ++i) {
    if (g.curve_table.at(4, i) >= 1) continue;
    if (g.curve_table.at(5, i) == 1) colour = 7;
    call([&] { printunacurv(i, colour); });
  }
}

void Printout::hidden_path_elements() {
  for (const auto& h : hidden_tool_path_elements(t_, kIndexFile)) {
    int colour = h.flag == -1 ? 7 : 5;
    if (blanked(h.element, &BlankingRecord::path_element)) colour = 7;
    call([&] { printunmeca(h.element, colour); });
  }
}

void Printout::tool() { call([&] { machining::dibutil(); }); }

void Printout::curves() {
  const auto& g = geometry::model();
  CurveScratch scratch = curve_scratch();
  const int last = std::min(std::abs(g.curve_count), g.curve_table.last_curve());
  for (int i = 1; i <= last; ++i) {
    // The page shows what the screen shows: hidden curves stay off it.
    if (g.curve_table.width() >= 4 && g.curve_table.at(4, i) != 1) continue;
    int colour = 12;
    call([&] { dibunew(i, scratch, colour); });
  }
}

void Printout::report() {
  auto& a = frame::state();
  if (rt::trap_globals().error_number == 0) return;
  step([&] { frame::tell(449); });
  step([&] {
    a.message_text = frame::text(450);
    if (rt::files().is_open(frame::kMessageLogFile))
      rt::files().print(frame::kMessageLogFile, frame::text(450) + frame::text(451));
  });
  rt::trap_globals().error_number = 0;
}

// Five rows of caption and value at the foot of the sheet, whatever its
// size and orientation.
void Printout::title_block() {
  if (!forms::vorlan_loaded()) return;
  auto& w = forms::Vorlan();
  const double top = sheet_height_ - 42;
  step([&] { c_.set_current(5, top); });
  for (int i = 0; i <= 4; ++i) {
    const double y = top + 5 * i;
    QLabel* label = w.Label13.count(i) ? w.Label13.at(i) : nullptr;
    QLineEdit* text = w.Text11.count(i) ? w.Text11.at(i) : nullptr;
    if (!label || !text) continue;
    if (font_) step([&] { font_(label->font()); });
    step([&] {
      c_.set_current(5, y + 0.5);
      c_.print(rt::from_qstring(label->text()));
    });
    step([&] {
      c_.set_current(50, y + 0.5);
      c_.print(rt::from_qstring(text->text()));
    });
    step([&] {
      c_.box(5, y, 49, y + 4.5, -1);
      c_.box(50, y, 195, y + 4.5, -1);
    });
  }
}

void Printout::restore() {
  if (std::exchange(restored_, true)) return;
  running_print() = nullptr;
  auto& v = state();
  v.view_screen_width = kept_.view_screen_width;
  v.view_screen_height = kept_.view_screen_height;
  v.view_screen_centre_x = kept_.view_screen_centre_x;
  v.view_screen_centre_y = kept_.view_screen_centre_y;
  v.view_world_width = kept_.view_world_width;
  v.view_world_height = kept_.view_world_height;
  v.view_scale_x = kept_.view_scale_x;
  v.view_scale_y = kept_.view_scale_y;
  v.view_origin_x = kept_.view_origin_x;
  v.view_origin_y = kept_.view_origin_y;
}

}  // namespace

void set_print_file(const QString& pdf_path) {
  platform::PrinterChoice choice = platform::chosen_printer();
  choice.output_file = rt::from_qstring(pdf_path);
  platform::set_chosen_printer(choice);
}
Canvas* print_canvas() { return running_print(); }

void empty_output_hook(int& /*value*/) {}

void print_scene(Canvas& page, double sheet_width, double sheet_height,
                 const std::function<void(const QFont&)>& font) {
  Printout(page, sheet_width, sheet_height, font).run();
}

namespace {

void print_on(const platform::PrinterChoice& choice) {
  rt::Trap t("imprimir ");
  QPrinter printer(QPrinter::HighResolution);
  t([&] {
    printer.setFullPage(true);
    platform::set_up_printer(printer, choice);
  });
  // The sheet in millimetres, as it lies.
  double w = choice.paper_width_mm, h = choice.paper_height_mm;
  if (choice.landscape) std::swap(w, h);
  auto& v = state();
  v.saved_view_origin_x = v.view_origin_x;
  v.saved_view_origin_y = v.view_origin_y;
  PrintCanvas page(printer);
  if (!page.active()) {
    t([&] { rt::raise(rt::kDeviceIoError, "printer"); });
    return;
  }
  print_scene(page, w, h, [&](const QFont& f) { page.set_font(f); });
  // The end of the document sends the page.
  t([&] { page.finish(); });
}

}  // namespace

void imprimir() { print_on(platform::chosen_printer()); }

void imprimir(Paper paper, Orientation orientation) {
  platform::PrinterChoice choice = platform::chosen_printer();
  choice.paper_width_mm = paper == Paper::A3 ? 297 : 210;
  choice.paper_height_mm = paper == Paper::A3 ? 420 : 297;
  choice.landscape = orientation == Orientation::Landscape;
  print_on(choice);
}

}  // namespace view
