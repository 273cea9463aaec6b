/*
 * Shows nine oval boxes over a background picture and leaves the user's pick in OK. Each box
 * passes the mouse moves and presses on its viewport to the form with its own index; the form
 * answers a move with a picture, tooltip and note, and a press with the choice. The constructor
 * only lays out the design texts, so Form_Load has to follow: it fills the boxes whose flag in the
 * shared state is 1 and hides the others. The language button refills those same boxes from the
 * reopened text tables.
 */
#include "forms/chooser.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "frame/settings_files.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "platform/dialogs.h"
#include "platform/palette.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace forms {

using namespace frame;

namespace {
// Whole-number division, as the chooser places its boxes.
constexpr int kWholeTwipsPerPixel = platform::kTwipsPerPixel;
// Box positions in twips.
constexpr int kBoxLeft[9] = {1920, 5040, 1920, 5040, 3480, 3480, 5040, 1920, 3480};
constexpr int kBoxTop[9] = {1080, 1080, 2040, 2040, 1560, 2520, 3000, 3000, 3480};
constexpr int kBoxWidth = 1575, kBoxHeight = 495;
// Tooltip records of each box (0 where the box has none).
// texts: 251-262
constexpr int kTipFirst[9] = {251, 253, 255, 256, 0, 258, 259, 260, 261};
constexpr int kTipLast[9] = {252, 254, 255, 257, 0, 258, 259, 260, 262};
// Pictures: large and small, in the data folder.
const char* const kPictureLarge[9] = {"correcciones.jpg", "compensacion.jpg", "contorneado_grande.jpg",
                                      "plantillas.jpg", nullptr, "Ostiva.jpg", nullptr, nullptr, nullptr};
const char* const kPictureSmall[9] = {"correcciones_peq.jpg", "compensacion_peq.jpg", "contorneado_peq.jpg",
                                      "plantillas_peq.jpg", nullptr, "Ostiva_peq.jpg", nullptr, nullptr, nullptr};
const char* const kLogoLarge = "logo.jpg";
const char* const kLogoSmall = "logo_peq.jpg";

// The record of a box's name: 4933 + i for boxes 0 to 3, 4934 + i after.
// texts: 4933-4942 4950-4958 4967-4975 5093 5094
int name_record(int i) { return i <= 3 ? 4933 + i : 4934 + i; }

// Without a primary screen the width counts as 1024, which is above 1000 and so selects the large
// pictures.
double screen_width_pixels() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? double(s->geometry().width()) : 1024.0;
}

QString display_text(const Bytes& t) {
  QString s = rt::to_qstring(t);
  // The pairs go first; replacing lone CRs before them would turn each CR LF into two line breaks.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace('\r', '\n');
  return s;
}
}  // namespace

// ---------------------------------------------------------------- the boxes

ChooserBox::ChooserBox(frmdemo* form, int index) : QTextEdit(form->design_area()), form_(form), index_(index) {
  setObjectName(QStringLiteral("Text1_%1").arg(index));
  setFrameStyle(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::NoWrap);
  // A text edit receives its mouse events on the viewport, and without tracking Qt reports moves
  // only while a button is held, so hovering would go unnoticed.
  viewport()->setMouseTracking(true);
  setMouseTracking(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, platform::system_colour(4));
  setPalette(pal);
  QFont f = font();
  f.setPixelSize(10);
  setFont(f);
  setGeometry(kBoxLeft[index] / kWholeTwipsPerPixel, kBoxTop[index] / kWholeTwipsPerPixel, kBoxWidth / kWholeTwipsPerPixel,
              kBoxHeight / kWholeTwipsPerPixel);
}

// The bytes are kept beside the displayed text because text1_InitProperties cuts them at their CR
// and LF, which the displayed version no longer holds in that form.
void ChooserBox::setText(const Bytes& t) {
  text_ = t;
  setPlainText(display_text(t));
  QTextCursor c(document());
  c.select(QTextCursor::Document);
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  c.mergeBlockFormat(centred);
}

bool ChooserBox::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::MouseMove) form_->Text1_MouseMove(index_);
  if (e->type() == QEvent::MouseButtonPress) {
    form_->Text1_Click(index_);
    // Consuming the press keeps the text edit from placing a caret or starting a selection; moves
    // still go on to it.
    return true;
  }
  return QTextEdit::viewportEvent(e);
}

// ---------------------------------------------------------------- the form

Bytes frmdemo::design_text(int i) {
  static const char* const kNames[9] = {"Correcciones", "Compensación", "Contorneado", "Plantillas", "General",
                                        "Vídeo", "Punzones", "Comprobación", "Medición"};
  const Bytes name = rt::from_utf8(kNames[i]);
  // Two shapes of text matter to text1_InitProperties: these three boxes start with the name
  // itself, the others with a blank line before it.
  if (i == 1 || i == 2 || i == 3) return "   " + name + "\r\n";
  Bytes t = "          \r\n" + name + "\r\n";
  if (i == 4) t += "          \r\n";
  return t;
}

frmdemo::frmdemo() {
  setObjectName("frmdemo");
  setWindowTitle(QStringLiteral("Inicio"));
  resize(13560 / kWholeTwipsPerPixel, 10125 / kWholeTwipsPerPixel);
  setWindowState(Qt::WindowMaximized);
  setMouseTracking(true);
  // The maximised form keeps its designed layout in its middle rather than
  // crowding the boxes into its top left corner. Moves over the area's
  // background reach the form as moves over the form.
  design_ = new QWidget(this);
  design_->resize(13560 / kWholeTwipsPerPixel, 10125 / kWholeTwipsPerPixel);
  design_->setMouseTracking(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, platform::system_colour(9));
  setPalette(pal);
  setAutoFillBackground(true);
  // design_ must exist by now, since each box takes design_area() as its parent while it is being
  // constructed.
  for (int i = 0; i <= 8; ++i) {
    Text1[i] = new ChooserBox(this, i);
    Text1[i]->setText(design_text(i));
  }
  // The general application's box is offered only when the list asks for it.
  Text1[4]->setEnabled(false);
  Text1[4]->setHidden(true);
  why_not = new QLabel(design_);
  why_not->setObjectName("why_not");
  why_not->setGeometry(0, 4080 / kWholeTwipsPerPixel, 13560 / kWholeTwipsPerPixel, 375 / kWholeTwipsPerPixel);
  why_not->setAlignment(Qt::AlignCenter);
  why_not->setPalette(QPalette(platform::system_colour(4), platform::system_colour(9)));
  why_not->setHidden(true);
  Command2 = new QPushButton(design_);
  Command2->setObjectName("Command2");
  Command2->setGeometry(3840 / kWholeTwipsPerPixel, 480 / kWholeTwipsPerPixel, 975 / kWholeTwipsPerPixel, 375 / kWholeTwipsPerPixel);
  connect(Command2, &QPushButton::clicked, this, rt::trapped("Command2_Click ", [this] { Command2_Click(); }));
}

void frmdemo::Form_Load() {
  rt::Trap t("Form_Load");
  for (int i = 6; i <= 8; ++i) {
    t([&] {
      QFont f = Text1[i]->font();
      f.setItalic(true);
      Text1[i]->setFont(f);
    });
  }
  // From here only a flag of exactly 1 keeps a box; it then gets its texts and its oval outline.
  const auto& flags = state().chooser_entry_flags;
  for (int i = 0; i <= 8; ++i) {
    t([&] {
      if (flags[size_t(i)] == 1) text1_InitProperties(i);
      else Text1[i]->setHidden(true);
    });
  }
  t([&] {
    if (state().language == 1) Command2->setText(rt::to_qstring(text(5093)));
    else if (state().language == 2) Command2->setText(rt::to_qstring(text(5094)));
  });
}

// Splits the box's text into the blank line before the name (head), the name, and everything from
// the line end after it (tail), then puts table texts in place of the name. The design text of box
// 0, ten blanks, CR LF, "Correcciones", CR LF, gives the first line as head and the last CR LF as
// tail. The new text is record 4950, CR LF, record 4967, record 4933 and the tail.
void frmdemo::text1_InitProperties(int i) {
  rt::Trap t("text1_InitProperties");
  Bytes head, tail;
  t([&] {
    const Bytes cur = Text1[i]->text();
    const Bytes lt = rt::ltrim(cur);
    Bytes rest;
    if (!lt.empty() && lt[0] == '\r') {
      auto lf = cur.find('\n');
      if (lf == Bytes::npos) rt::raise(rt::kInvalidCall);
      head = cur.substr(0, lf + 1);
      rest = cur.substr(lf + 1);
    } else {
      head.clear();
      rest = lt;
    }
    auto cr = rest.find('\r');
    // A text with no line end after the name cannot be cut.
    if (cr == Bytes::npos) rt::raise(rt::kInvalidCall, "box text without its line end");
    tail = rest.substr(cr);
  });
  Bytes first;
  t([&] {
    // Boxes 1 to 3 have no head to supply the line end after the first record, so it is added
    // outright; for the others it is what remains of head once its blanks are trimmed.
    if (i >= 1 && i <= 4) first = text(4950 + i) + "\r\n";
    else first = text(4950 + i) + rt::ltrim(head);
  });
  t([&] { Text1[i]->setText(first + text(4967 + i) + text(name_record(i)) + tail); });
  t([&] {
    const int tpp = rt::round_half_even(kWholeTwipsPerPixel);
    MakeEllipse(Text1[i], rt::round_half_even(kBoxWidth) / tpp, rt::round_half_even(kBoxHeight) / tpp);
  });
}

void frmdemo::MakeEllipse(QWidget* window, int width, int height) {
  rt::Trap t("MakeEllipse");
  t([&] {
    // The mask also limits the mouse: the corners outside the oval belong to whatever lies behind
    // the box, so a press there chooses nothing.
    window->setMask(QRegion(0, 0, width, height, QRegion::Ellipse));
    window->update();
  });
}

void frmdemo::set_picture(const Bytes& file) {
  const Bytes path = data_path(file);
  // A missing or undecodable file raises before any member changes, so the previous picture stays
  // up and the next move tries again.
  if (!rt::file_exists(path)) rt::raise(rt::kFileNotFound, path);
  const std::filesystem::path host = rt::host_path(path);
  // Every mouse move sets a picture: decode only another file, or the shown
  // one after it changed on disk.
  std::error_code time_error, size_error;
  const auto written = std::filesystem::last_write_time(host, time_error);
  const auto size = std::filesystem::file_size(host, size_error);
  const bool stamped = !time_error && !size_error;
  if (stamped && path == picture_file_ && written == picture_written_ && size == picture_size_) return;
  QPixmap p;
  if (!p.load(QString::fromStdString(host.string()))) rt::raise(rt::kInvalidPicture, path);
  picture_ = p;
  picture_file_ = path;
  picture_written_ = stamped ? written : std::filesystem::file_time_type{};
  // Without a readable time and size, values are stored that no real file should match, so the
  // next call decodes the file again.
  picture_size_ = stamped ? size : std::uintmax_t(-1);
  update();
}

void frmdemo::Text1_MouseMove(int i) {
  rt::Trap t("Text1_MouseMove");
  t([&] { Text1[i]->viewport()->setCursor(Qt::ArrowCursor); });
  // Boxes 4, 6, 7 and 8 have no picture of their own and leave the current one showing.
  if (kPictureLarge[i]) {
    t([&] { set_picture(large_screen(screen_width_pixels()) ? kPictureLarge[i] : kPictureSmall[i]); });
  }
  if (kTipFirst[i]) {
    t([&] { Text1[i]->setToolTip(rt::to_qstring(text(kTipFirst[i], kTipLast[i]))); });
  }
  show_why_not(i);
}

// texts: 8710
void frmdemo::show_why_not(int i) {
  why_not->setText(i >= 6 ? rt::to_qstring(text(8710)) : QString());
  why_not->setHidden(i < 6);
}

Bytes frmdemo::tooltip(int i) const { return rt::from_qstring(Text1.at(i)->toolTip()); }

// Moves that miss the boxes put the logo back and take the note away, undoing what Text1_MouseMove
// showed.
void frmdemo::Form_MouseMove() {
  rt::Trap t("Form_MouseMove");
  why_not->setHidden(true);
  t([&] { set_picture(large_screen(screen_width_pixels()) ? kLogoLarge : kLogoSmall); });
}

void frmdemo::Text1_Click(int i) {
  rt::Trap t("Text1_click");
  if (i >= 6) {
    // These applications start only from the application list.
    show_why_not(i);
    return;
  }
  t([&] {
    // Boxes 0 to 5 give 1 to 6, so 0 stays free to mean that nothing was chosen. The form is
    // hidden rather than destroyed, and OK can still be read.
    OK = int16_t(i + 1);
    hide();
  });
}

// The order matters: the language changes first because the next two steps are given the new
// value, and the text tables are reopened before the boxes and the button fetch their texts. Any
// language other than 1 becomes 1.
void frmdemo::Command2_Click() {
  rt::Trap t("Command2_Click");
  State& s = state();
  t([&] { s.language = s.language == 1 ? 2 : 1; });
  t([&] { rewrite_active_line(12, s.language); });
  reopen_text_tables(t, s.language);
  for (int i = 0; i <= 8; ++i) {
    t([&] {
      if (s.chooser_entry_flags[size_t(i)] == 1) text1_InitProperties(i);
    });
  }
  t([&] {
    if (s.language == 1) Command2->setText(rt::to_qstring(text(5093)));
    else if (s.language == 2) Command2->setText(rt::to_qstring(text(5094)));
  });
}

void frmdemo::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  // No picture is loaded until the first mouse move over the form or a box that has one. The form
  // paints before its children, so the picture lies behind the boxes, aligned with the design
  // area.
  if (picture_.isNull()) return;
  QPainter p(this);
  p.drawPixmap(design_->pos(), picture_);
}

void frmdemo::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // An area 900 pixels wide in a form of 1920 lands at x = 510; in a form smaller than the area
  // the position stops at 0, so the top left part remains in view.
  design_->move(std::max(0, (width() - design_->width()) / 2), std::max(0, (height() - design_->height()) / 2));
}

void frmdemo::mouseMoveEvent(QMouseEvent* e) {
  QDialog::mouseMoveEvent(e);
  Form_MouseMove();
}

}  // namespace forms
