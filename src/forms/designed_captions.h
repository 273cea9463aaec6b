#pragma once
// The captions of a window laid out at its designed places, kept readable in
// the platform's font without moving a control: a label widens to its text as
// far as the next control to its right, then a caption that still does not
// fit takes a smaller font, and only one cut by too small a window is elided
// (its full text then shows as the tooltip).

#include <QRect>
#include <QFont>
#include <QString>
#include <QStringList>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace forms {

// A button whose caption comes while the program runs (the result of a job
// or of an output) keeps its place and width: a caption too long for it
// takes a smaller font, down to the smallest readable size, and is fitted
// again whenever the button is resized.
void set_fitted_caption(QPushButton* button, const QString& caption);

// A box that shows a text the program sets (a chosen curve, a count) keeps
// its place and width the same way, and shows the text from its start.
void set_fitted_text(QLineEdit* box, const QString& text);
// A page chooser the program fills keeps its place and width the same way:
// the entry it shows takes a smaller font where it needs one, fitted again
// whenever the entry or the chooser's size changes, and its open list is as
// wide as its longest entry.
void fit_chooser_text(QComboBox* chooser);
// The same for a button of a column too narrow for one line: a caption that
// does not fit on one line even in a smaller font is drawn on two, broken
// at a blank, in the largest font that fits both the width and the height;
// one too narrow even for the smallest font keeps the start of each line,
// cut with an ellipsis, and shows whole as its tooltip.
// The button's text stays the caption as set.
void set_wrapped_caption(QPushButton* button, const QString& caption);
// The lines and the font a wrapped caption is drawn with now.
struct CaptionLayout {
  QStringList lines;
  QFont font;
  bool elided = false;  // too narrow even in the smallest font: cut with an ellipsis
};
CaptionLayout wrapped_caption_layout(const QPushButton* button);

class DesignedCaptions {
 public:
  // The labels and buttons under `window`, at the places they have now;
  // with `buttons_grow`, a button whose caption does not fit even in the
  // smallest font may widen into free room on its right.
  void take(QWidget* window, bool buttons_grow = false);
  // Fits every caption taken to the window's present size and font.
  void fit(QWidget* window);

 private:
  struct Caption {
    QWidget* widget = nullptr;
    QRect designed;  // the designed place and size, in the parent
    QString full;    // the caption as set, before any eliding
    QString shown;   // what fit last put there
  };
  std::vector<Caption> captions_;
  bool fitting_ = false;
  bool buttons_grow_ = false;
};

}  // namespace forms
