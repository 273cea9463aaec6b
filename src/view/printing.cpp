#include "view/printing.h"

#include <QPainter>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include "frame/state.h"
#include "commands/state.h"
#include "geometry/model.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/elements.h"
#include "view/painting.h"
#include "view/state.h"

namespace view {

namespace {

QString& print_file() {
  static QString f;
  return f;
}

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
  void finish() {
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

}  // namespace

void set_print_file(const QString& pdf_path) { print_file() = pdf_path; }
Canvas* print_canvas() { return running_print(); }

void imprimir(Paper paper, Orientation orientation) {
  rt::Trap t("imprimir ");
  auto& v = state();
  const auto& a = frame::state();
  QPrinter printer(QPrinter::HighResolution);
  const bool landscape = orientation == Orientation::Landscape;
  t([&] {
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(paper == Paper::A3 ? QPageSize::A3 : QPageSize::A4));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (!print_file().isEmpty()) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(print_file());
    } else if (!platform::printer_name().empty()) {
      printer.setPrinterName(rt::to_qstring(platform::printer_name()));
    }
  });
  PrintCanvas page(printer);
  if (!page.active()) {
    t([&] { rt::raise(rt::kDeviceIoError, "printer"); });
    return;
  }
  // The paper in millimetres, as it lies.
  double w = paper == Paper::A3 ? 297 : 210, h = paper == Paper::A3 ? 420 : 297;
  if (landscape) std::swap(w, h);

  const State kept = v;
  if (a.app_mode == 15) {
    page.set_scale(0, 0, w, h);
    v.view_screen_width = w;
    v.view_screen_height = h;
    v.view_screen_centre_x = w / 2;
    v.view_screen_centre_y = h / 2;
    const auto& m = v.view_matrix;
    const auto& c = v.view_centre_point;
    v.view_origin_x = m[1] * c[1] + m[2] * c[2] + m[3] * c[3] + m[4];
    v.view_origin_y = m[9] * c[1] + m[10] * c[2] + m[11] * c[3] + m[12];
  } else {
    page.set_scale(-1000, -1000, 2000, 2000);
    // The page's units are stretched to its shape as the screen's are to the
    // surface's; the vertical scale follows the page so that the part is not
    // distorted on paper.
    v.view_scale_y = v.view_scale_x * w / h;
  }

  {
    // The line controls are the screen's; the page gets copies it may move.
    std::map<int, LineControl> page_lines;
    for (int i = 0; i <= 2; ++i) page_lines[i] = LineControl{};
    PictureRedirect to_page({&page, &page_lines, nullptr});
    running_print() = &page;
    try {
      painting();
      if (commands::state().current_command == 151) {
        const auto& g = geometry::model();
        for (int k = 1; k <= std::abs(g.curve_count) && k <= g.curve_table.last_curve(); ++k)
          if (g.curve_table.width() >= 4 && g.curve_table.at(4, k) == 0) printunacurv(-k, 12);
      }
      if (commands::state().current_command == 153) {
        // Read through printunmeca's own index file number: it is closed again
        // before the printing reopens it.
        for (const auto& h : hidden_tool_path_elements(t, 443)) printunmeca(h.element, 5);
      }
    } catch (...) {
      running_print() = nullptr;
      throw;
    }
    running_print() = nullptr;
  }
  page.finish();

  v.view_scale_y = kept.view_scale_y;
  if (a.app_mode == 15) {
    v.view_screen_width = kept.view_screen_width;
    v.view_screen_height = kept.view_screen_height;
    v.view_screen_centre_x = kept.view_screen_centre_x;
    v.view_screen_centre_y = kept.view_screen_centre_y;
    v.view_origin_x = kept.view_origin_x;
    v.view_origin_y = kept.view_origin_y;
  }
}

}  // namespace view
