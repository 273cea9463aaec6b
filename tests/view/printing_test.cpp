/*
 * Prints through view::imprimir into PDF files in a temporary directory and judges each result
 * from the outside: by the MediaBox in the file, by a raster from pdftoppm or by the words
 * pdftotext finds. Tests that name the file themselves call set_print_file before the print and
 * clear it right after; the PrintTarget tests take file and paper from the chosen printer instead.
 * Scene supplies a full drawing, while the millimetre tests set app_mode 15 and measure positions
 * on the sheet. One test paints on a screen surface rather than on paper. pdftoppm and pdftotext
 * must be on the path.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <optional>
#include <cmath>

#include "commands/state.h"
#include "forms/forms.h"
#include "platform/dialogs.h"
#include "platform/palette.h"
#include "view/printing.h"
#include "view/surface.h"
#include "view_fixture.h"

namespace {

// A scene with a coordinate system, stored points, a tool path, contour
// points and part limits, seen obliquely.
class Scene : public ViewTest {
 protected:
  Scene() {
    auto& a = frame::state();
    a.app_mode = 4;
    auto& g = geometry::model();
    g.ucs_count = 1;
    // Element 0 is a filler; the twelve after it are three rows of four that form an identity
    // without a shift, so this system coincides with the world axes.
    g.ucs_matrices_inverse[1] = {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    write_records("c:\\K_T_R\\temp\\puntos.par", 90,
                  {stored_point(-300, 0, 200), stored_point(300, 200, 250), stored_point(0, -200, -250)});
    // The table is indexed from 1, in step with the records just written, and the count below must
    // equal the number of those records.
    g.point_state_table[1] = {0, 1, 0, 1};
    g.point_state_table[2] = {0, 2, 0, 1};
    g.point_state_table[3] = {0, 1, 1, 1};
    a.int_settings[frame::kStoredPointCount] = 3;
    std::vector<Rec> pts;
    // Steps of 15 degrees round an ellipse of 400 by 300. The loop runs to 24 inclusive, so the
    // 25th point falls on the first and closes the path; points 0, 6, 12, 18 and 24 get type 3,
    // the others type 1.
    for (int i = 0; i <= 24; ++i) {
      const double t = i * 2 * view::kPi / 24;
      pts.push_back(path_point(1, float(400 * std::cos(t)), float(300 * std::sin(t)), -50, i % 6 == 0 ? 3 : 1));
    }
    write_records("c:\\K_T_R\\temp\\reg44.dat", 83, pts);
    // Points 1 to 25 make up the element, numbered from 1; the range has to cover exactly the
    // records written above.
    write_records("c:\\K_T_R\\temp\\regs44.dat", 83, {path_element(1, 25, 1)});
    a.int_settings[frame::kToolPathElementCount] = 1;
    // A closed rectangle of 1000 by 800: after the first line, each line names just the axis that
    // changes.
    drive.write_text("c:\\piezas\\limites.lim", "X-500 Y-400 Z0\nX500\nY400\nX-500\nY-400\n");
    a.int_settings[frame::kDrawContourPoints] = 1;
    geometry::model().current_radius = 40;
    std::string contour;
    for (int i = 0; i <= 12; ++i) {
      const double t = i * 2 * view::kPi / 12;
      contour += " G01 X" + std::to_string(250 * std::cos(t)) + " Y" + std::to_string(150 * std::sin(t)) +
                 " Z0 C1 I" + std::to_string(std::cos(t)) + " J" + std::to_string(std::sin(t)) + "\n";
    }
    drive.write_text("c:\\K_T_R\\temp\\paradib.num", contour);
    auto& v = view::state();
    // Angles are kept in radians. Both are stored before calcwmat, which takes no arguments and so
    // can only work from state already set.
    v.view_angle_a = -30 * view::kPi / 180;
    v.view_angle_b = 60 * view::kPi / 180;
    view::calcwmat();
    v.view_scale_x = 1.2;
    // That is 1.8. The 600 by 400 surface of the screen test has the same ratio, and the paper
    // test compares against this same product after each print.
    v.view_scale_y = 1.2 * 1.5;  // a surface one and a half times as wide as high
    v.view_screen_width = 2000, v.view_screen_height = 1636;
  }
};

TEST_F(Scene, ScreenPictureShowsTheLayersAndTheLineControls) {
  view::DrawingSurface surface;
  surface.resize(600, 400);
  surface.clear();
  view::PictureRedirect on_screen({&surface.canvas(), &surface.Line1, &surface});
  auto& v = view::state();
  // The line runs from X -400 to X 400 at Z 100. Its index 1 is also that of the Line1 control
  // that gets colour and visibility below.
  v.marker_lines[1] = {{0, -400, 0, 100}, {0, 400, 0, 100}, 1};
  surface.Line1[1].BorderColor = 13;
  surface.Line1[1].Visible = true;
  view::painting();
  for (const auto& r : error_reports()) ADD_FAILURE() << r;
  // grab renders the widget with what lies over it, whereas surface.image() holds the picture
  // alone; the comparison below rests on this difference.
  const QImage shot = surface.grab().toImage();
  QTemporaryDir tmp;
  shot.save(tmp.filePath("screen.png"));
  keep_shot("screen.png", tmp.filePath("screen.png"));
  EXPECT_GT(inked_pixels(shot), 1500);
  // The marker line is over the picture, not in it.
  const QColor red = platform::palette_colour(13);
  int red_in_picture = 0, red_on_screen = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) {
      // Only exact matches count, so pixels blended with the background are left out; the limit of
      // 20 needs just a stretch of solid line.
      red_in_picture += surface.image().pixelColor(x, y) == red;
      red_on_screen += shot.pixelColor(x, y) == red;
    }
  EXPECT_EQ(red_in_picture, 0);
  EXPECT_GT(red_on_screen, 20);
}

TEST_F(Scene, PrintsOnA4AndA3InBothOrientations) {
  struct Case {
    view::Paper paper;
    view::Orientation orientation;
    // Points are 1/72 inch: 210 mm / 25.4 * 72 = 595.3, 297 mm gives 841.9 and 420 mm gives
    // 1190.6.
    double width_pt, height_pt;
    const char* name;
  };
  const Case cases[] = {
      {view::Paper::A4, view::Orientation::Portrait, 595.3, 841.9, "a4-portrait"},
      {view::Paper::A4, view::Orientation::Landscape, 841.9, 595.3, "a4-landscape"},
      {view::Paper::A3, view::Orientation::Landscape, 1190.6, 841.9, "a3-landscape"},
      {view::Paper::A3, view::Orientation::Portrait, 841.9, 1190.6, "a3-portrait"},
  };
  QTemporaryDir tmp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString pdf = tmp.filePath(QString(c.name) + ".pdf");
    view::set_print_file(pdf);
    view::imprimir(c.paper, c.orientation);
    view::set_print_file({});
    EXPECT_TRUE(error_reports().empty());
    EXPECT_EQ(view::print_canvas(), nullptr);
    // Compared exactly, because the print has to put the saved scale back; one recomputed from the
    // page could differ in its last bits.
    EXPECT_EQ(view::state().view_scale_y, 1.2 * 1.5);

    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A PDF holds binary streams. Latin-1 maps every byte to one character, so the plain-text page
    // entries survive for the search.
    const QString text = QString::fromLatin1(f.readAll());
    // Width comes first, so a landscape sheet must have its sides swapped in the MediaBox itself;
    // a page merely marked as rotated would not pass.
    const auto box = QRegularExpression(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])").match(text);
    ASSERT_TRUE(box.hasMatch());
    EXPECT_NEAR(box.captured(1).toDouble(), c.width_pt, 0.5);
    EXPECT_NEAR(box.captured(2).toDouble(), c.height_pt, 0.5);

    const QString png_base = tmp.filePath(c.name);
    // With -singlefile the tool writes exactly the base name plus .png, without a page number. At
    // 40 dots per inch an upright A4 sheet is about 331 by 468 pixels.
    ASSERT_EQ(QProcess::execute("pdftoppm", {"-r", "40", "-png", "-singlefile", pdf, png_base}), 0);
    const QImage page(png_base + ".png");
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(double(page.width()) / page.height(), c.width_pt / c.height_pt, 0.02);
    EXPECT_GT(inked_pixels(page), 300);
    keep_shot(QString(c.name) + ".png", png_base + ".png");
  }
}

TEST_F(Scene, PrintInMillimetresRestoresTheView) {
  frame::state().app_mode = 15;
  auto& v = view::state();
  v.view_centre_point = {0, 100, 0, 50};
  // auto drops the reference, so this is a copy from before the print; with a reference the view
  // would be compared with itself.
  const auto before = v;
  QTemporaryDir tmp;
  view::set_print_file(tmp.filePath("mm.pdf"));
  view::imprimir(view::Paper::A4, view::Orientation::Landscape);
  view::set_print_file({});
  EXPECT_EQ(v.view_screen_width, before.view_screen_width);
  EXPECT_EQ(v.view_screen_centre_x, before.view_screen_centre_x);
  EXPECT_EQ(v.view_origin_x, before.view_origin_x);
  EXPECT_EQ(v.view_origin_y, before.view_origin_y);
  EXPECT_TRUE(QFile::exists(tmp.filePath("mm.pdf")));
}

}  // namespace

TEST_F(ViewTest, PrintInMillimetresPutsTheViewCentreInTheMiddleOfThePage) {
  frame::state().app_mode = 15;
  write_records("c:\\K_T_R\\temp\\puntos.par", 90, {stored_point(130, 0, 70)});
  geometry::model().point_state_table[1] = {0, 1, 0, 1};
  frame::state().int_settings[frame::kStoredPointCount] = 1;
  struct Case {
    std::array<double, 4> centre;
    double dx_mm, dz_mm;  // where the point lies from the page's middle
  };
  // The point is at X 130, Z 70. With the centre at X 100, Z 50 it must lie 130 - 100 = 30 mm to
  // the right and 70 - 50 = 20 mm up.
  const Case cases[] = {{{0, 130, 0, 70}, 0, 0}, {{0, 100, 0, 50}, 30, 20}};
  QTemporaryDir tmp;
  for (const auto& c : cases) {
    view::state().view_centre_point = c.centre;
    const QString pdf = tmp.filePath("mm.pdf");
    view::set_print_file(pdf);
    view::imprimir(view::Paper::A4, view::Orientation::Portrait);
    view::set_print_file({});
    const QString png = tmp.filePath("mm");
    ASSERT_EQ(QProcess::execute("pdftoppm", {"-r", "50", "-png", "-singlefile", pdf, png}), 0);
    const QImage page(png + ".png");
    ASSERT_FALSE(page.isNull());
    keep_shot("mm-centre.png", png + ".png");
    // The point's circle, in light green: the middle of its box.
    int x0 = page.width(), x1 = -1, y0 = page.height(), y1 = -1;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) {
        const QColor p = page.pixelColor(x, y);
        // A range rather than one exact colour, since smoothing in the raster blends the edges
        // with the paper. Nothing else on the page may be this green, or the box would grow and
        // its middle shift.
        if (p.red() < 60 && p.green() > 200 && p.blue() < 60) {
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
      }
    ASSERT_GE(x1, 0) << "no circle on the page";
    // At 50 dots per inch the sheet is about 413 pixels wide, or 1.97 pixels per millimetre, so
    // the tolerance of 3 pixels is about 1.5 mm.
    const double px_per_mm = page.width() / 210.0;
    EXPECT_NEAR((x0 + x1) / 2.0, (105 + c.dx_mm) * px_per_mm, 3);
    // Rows count downwards while Z points up, hence the minus: the second case expects 148.5 - 20
    // = 128.5 mm from the top.
    EXPECT_NEAR((y0 + y1) / 2.0, (148.5 - c.dz_mm) * px_per_mm, 3);
  }
}

// The title block on paper: its first row 42 mm above the foot of the sheet,
// in either orientation, inside the page.
TEST_F(ViewTest, TheTitleBlockIsPrintedAtTheFootOfTheSheet) {
  frame::state().app_mode = 15;
  forms::Vorlan().Text11[0]->setText("Pieza-7");
  struct Case {
    view::Orientation orientation;
    double height_mm;
  };
  QTemporaryDir tmp;
  for (const Case c : {Case{view::Orientation::Portrait, 297}, Case{view::Orientation::Landscape, 210}}) {
    SCOPED_TRACE(c.height_mm);
    const QString pdf = tmp.filePath("title.pdf"), html = tmp.filePath("title.html");
    view::set_print_file(pdf);
    view::imprimir(view::Paper::A4, c.orientation);
    view::set_print_file({});
    // With -bbox the tool lists each word with its box in points, measured from the top left
    // corner of the page.
    ASSERT_EQ(QProcess::execute("pdftotext", {"-bbox", pdf, html}), 0);
    if (!qEnvironmentVariableIsEmpty("KTR_VIEW_SHOTS")) {
      QProcess::execute("pdftoppm", {"-r", "60", "-png", "-singlefile", pdf, tmp.filePath("title")});
      keep_shot(QString("title-%1.png").arg(c.height_mm), tmp.filePath("title.png"));
    }
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString words = QString::fromUtf8(f.readAll());
    const double mm_per_pt = 25.4 / 72;
    // Where a word stands on the page, in millimetres: left, top, bottom.
    auto place = [&](const QString& word) -> std::optional<std::array<double, 3>> {
      // The raw string needs its own delimiter because the pattern contains a bracket followed by
      // a quote. The bracket of the next tag after the escaped word makes it match whole words
      // only, and the first match on the page wins.
      const auto m = QRegularExpression(R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">)re" +
                                        QRegularExpression::escape(word) + "<")
                         .match(words);
      if (!m.hasMatch()) return std::nullopt;
      return std::array{m.captured(1).toDouble() * mm_per_pt, m.captured(2).toDouble() * mm_per_pt,
                        m.captured(3).toDouble() * mm_per_pt};
    };
    const auto value = place("Pieza-7");
    ASSERT_TRUE(value);
    // On the upright sheet the first row lies between 255 and 259.5 mm from the top, on the lying
    // one between 168 and 172.5 mm.
    EXPECT_GT((*value)[1], c.height_mm - 42);
    EXPECT_LT((*value)[2], c.height_mm - 37.5);
    EXPECT_GT((*value)[0], 49.5);  // at 50 mm
    // Each caption in its own row of 5 mm, in order, left of the values.
    for (int i = 0; i < 5; ++i) {
      // Words are listed separately, so only the caption's first word can be looked up. The five
      // first words must differ, or place would find an earlier row again.
      const QString first = forms::Vorlan().Label13[i]->text().section(' ', 0, 0);
      SCOPED_TRACE(first.toStdString());
      const auto caption = place(first);
      ASSERT_TRUE(caption);
      EXPECT_GT((*caption)[1], c.height_mm - 42 + 5 * i);
      EXPECT_LT((*caption)[2], c.height_mm - 37.5 + 5 * i);
      EXPECT_LT((*caption)[0], 49);
    }
  }
  EXPECT_TRUE(error_reports().empty());
}

namespace {

// The text of a PDF file as pdftotext reads it.
QString pdf_text(const QString& pdf) {
  QProcess p;
  // The dash sends the text to standard output. If the tool cannot start, the result is empty and
  // the callers' search for the word fails.
  p.start("pdftotext", {pdf, "-"});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

class PrintTarget : public ViewTest {
 protected:
  PrintTarget() : kept_(platform::chosen_printer()) {
    frame::state().app_mode = 15;
    forms::Vorlan().Text11[0]->setText("Pieza-7");
  }
  // The chosen printer outlives a single test, so it is put back here. A failed ASSERT only leaves
  // the test body, and the destructor still runs.
  ~PrintTarget() override { platform::set_chosen_printer(kept_); }
  platform::PrinterChoice kept_;
  QTemporaryDir tmp;
};

// What the printer dialog returns is what the print goes to: its file, its
// paper and how the paper lies.
TEST_F(PrintTarget, ThePrintGoesToTheFileAndPaperTheDialogReturned) {
  const QString pdf = tmp.filePath("chosen.pdf");
  platform::PrinterChoice a3_lying;
  a3_lying.output_file = rt::from_qstring(pdf);
  // The size is given upright and the landscape flag turns it, so the MediaBox is expected to be
  // 420 mm wide and 297 mm high.
  a3_lying.paper_width_mm = 297, a3_lying.paper_height_mm = 420;
  a3_lying.landscape = true;
  // Dialog answers come from a queue; one left over would be taken in place of the choice queued
  // next.
  ASSERT_EQ(drive.boxes().pending(), 0u);
  drive.boxes().queue(a3_lying);
  ASSERT_TRUE(platform::dialogs().printer({"Imprimir", false}));
  view::imprimir();
  EXPECT_TRUE(error_reports().empty());
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const auto box = QRegularExpression(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])").match(QString::fromLatin1(f.readAll()));
  ASSERT_TRUE(box.hasMatch());
  EXPECT_NEAR(box.captured(1).toDouble(), 1190.6, 0.5);
  EXPECT_NEAR(box.captured(2).toDouble(), 841.9, 0.5);
  EXPECT_TRUE(pdf_text(pdf).contains("Pieza-7"));
}

// The toolkit's own print dialog, set to print to a file, then the print.
TEST_F(PrintTarget, TheRealPrintDialogPrintsToAFile) {
  auto previous = platform::set_dialogs(std::make_unique<platform::QtDialogs>());
  platform::set_chosen_printer({});  // the system's printer, as at start
  const QString pdf = tmp.filePath("to-file.pdf");
  bool operated = false;
  QTimer poll;
  // The call that opens the dialog blocks until it closes, so the timer works it from within the
  // dialog's own event loop. Ticks before the dialog is up do nothing; the first that finds it
  // stops the timer, so it is operated once.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    poll.stop();
    // These are object names inside Qt's own dialog and not part of its public interface. If
    // either is gone, the dialog is rejected so that the call returns and the test fails instead
    // of hanging.
    auto* printers = dlg->findChild<QComboBox*>("printers");
    auto* file = dlg->findChild<QLineEdit*>("filename");
    if (printers && file) {
      printers->setCurrentIndex(printers->count() - 1);  // Print to File (PDF)
      file->setText(pdf);
      operated = true;
      dlg->accept();
    } else {
      dlg->reject();
    }
  });
  poll.start(50);
  const bool chosen = platform::dialogs().printer({"Imprimir", false});
  // Put back before the first ASSERT, which would otherwise leave the real dialogs in place for
  // later tests.
  platform::set_dialogs(std::move(previous));
  ASSERT_TRUE(operated) << "the dialog has no printer list or file name";
  ASSERT_TRUE(chosen);
  EXPECT_EQ(platform::chosen_printer().output_file, rt::from_qstring(pdf));
  view::imprimir();
  EXPECT_TRUE(error_reports().empty());
  ASSERT_TRUE(QFile::exists(pdf));
  EXPECT_TRUE(pdf_text(pdf).contains("Pieza-7"));
}

}  // namespace
