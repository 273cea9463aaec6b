#pragma once
// The application chooser: the start screen of a run in which the application
// list enables more than one application. The user clicks one of the oval
// application boxes, after switching the language if wished; the choice comes
// back in OK (box index + 1, 0 when the window was closed).

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <cstdint>
#include <filesystem>
#include <map>

#include "runtime/text.h"

namespace forms {

using rt::Bytes;

class frmdemo;

// One oval application box: an editable multi-line text box whose text is
// kept as the program's own bytes (CR LF line ends included).
class ChooserBox : public QTextEdit {
  Q_OBJECT
 public:
  ChooserBox(frmdemo* form, int index);
  Bytes text() const { return text_; }
  void setText(const Bytes& t);

 protected:
  bool viewportEvent(QEvent* e) override;

 private:
  frmdemo* form_;
  int index_;
  Bytes text_;
};

class frmdemo : public QDialog {
  Q_OBJECT
 public:
  frmdemo();

  int16_t OK = 0;
  std::map<int, ChooserBox*> Text1;
  QPushButton* Command2 = nullptr;
  // Below the boxes: why the box under the pointer cannot be chosen here.
  QLabel* why_not = nullptr;
  // The boxes and the button at their designed places, centred in the form.
  QWidget* design_area() const { return design_; }

  void Form_Load();
  void Form_MouseMove();
  void Text1_MouseMove(int index);
  void Text1_Click(int index);
  void Command2_Click();
  void text1_InitProperties(int index);
  void MakeEllipse(QWidget* window, int width, int height);

  // The picture shown as the form's background, and its file (program path).
  const Bytes& picture_file() const { return picture_file_; }
  // The tooltip of a box, as last set by a hover.
  Bytes tooltip(int index) const;

  // Screen width in pixels; above 1000 the large pictures are used.
  static bool large_screen(double width_pixels) { return width_pixels > 1000.0; }
  // The design-time texts of the boxes, before their first fill.
  static Bytes design_text(int index);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* design_ = nullptr;
  void set_picture(const Bytes& file);
  void show_why_not(int index);
  QPixmap picture_;
  Bytes picture_file_;
  std::filesystem::file_time_type picture_written_{};
  std::uintmax_t picture_size_ = 0;
};

}  // namespace forms
