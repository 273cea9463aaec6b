#include "forms/designed_captions.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>
#include <optional>

namespace forms {

namespace {

QString designed_caption_of(const QWidget* w) {
  if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (const auto* b = qobject_cast<const QPushButton*>(w)) return b->text();
  return {};
}

void set_designed_caption(QWidget* w, const QString& text) {
  if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
  else if (auto* b = qobject_cast<QPushButton*>(w)) b->setText(text);
}

// The width a caption needs beside its text: a button's bevel and margins.
int caption_margin(const QWidget* w) { return qobject_cast<const QPushButton*>(w) ? 8 : 2; }

constexpr double kSmallestPoint = 6.5;

// The width `text` takes on `w` in `font`, margins included.
int needed_width(const QWidget* w, const QFont& font, const QString& text) {
  return QFontMetrics(font).horizontalAdvance(text) + caption_margin(w);
}

// `font` at `base` points, made smaller by half points until `text` takes no
// more than `room` or the smallest readable size is reached.
QFont font_to_fit(const QWidget* w, QFont font, double base, const QString& text, int room) {
  if (base <= 0) return font;
  font.setPointSizeF(base);
  while (needed_width(w, font, text) > room && font.pointSizeF() - 0.5 >= kSmallestPoint)
    font.setPointSizeF(font.pointSizeF() - 0.5);
  return font;
}

// Fits a button's caption to its width each time it is resized.
class ButtonCaptionFitter : public QObject {
 public:
  explicit ButtonCaptionFitter(QPushButton* button) : QObject(button) { setObjectName(kName); }
  static constexpr const char* kName = "caption_fitter";
  static void fit(QPushButton* b) {
    const QWidget* from = b->parentWidget() ? b->parentWidget() : b;
    b->setFont(font_to_fit(b, b->font(), from->font().pointSizeF(), b->text(), b->width()));
  }
  // no trap: the captions' layout and drawing alone
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) fit(static_cast<QPushButton*>(watched));
    return false;
  }
};

// The largest font from `base` down that fits every line into `room`
// and the lines' height into `height`; nothing when none does.
std::optional<QFont> lines_font(const QWidget* w, QFont font, double base, const QStringList& lines, int room,
                                int height) {
  if (base <= 0) return std::nullopt;
  for (double point = base; point >= kSmallestPoint; point -= 0.5) {
    font.setPointSizeF(point);
    const QFontMetrics m(font);
    bool fits = m.lineSpacing() * int(lines.size()) + 2 <= height;
    for (const QString& l : lines) fits = fits && needed_width(w, font, l) <= room;
    if (fits) return font;
  }
  return std::nullopt;
}

// Draws a button's caption on two lines when one does not fit.
class ButtonCaptionWrapper : public QObject {
 public:
  explicit ButtonCaptionWrapper(QPushButton* button) : QObject(button) { setObjectName(kName); }
  static constexpr const char* kName = "caption_wrapper";
  static CaptionLayout layout(const QPushButton* b) {
    const QWidget* from = b->parentWidget() ? b->parentWidget() : b;
    const double base = from->font().pointSizeF();
    const QString text = b->text();
    if (auto one = lines_font(b, b->font(), base, {text}, b->width(), b->height())) return {{text}, *one};
    // The break that leaves the longer line shortest.
    QStringList best;
    int widest = 0;
    for (int at = text.indexOf(' '); at > 0; at = text.indexOf(' ', at + 1)) {
      const QStringList two = {text.left(at), text.mid(at + 1)};
      const int w = std::max(QFontMetrics(b->font()).horizontalAdvance(two[0]),
                             QFontMetrics(b->font()).horizontalAdvance(two[1]));
      if (best.isEmpty() || w < widest) best = two, widest = w;
    }
    if (!best.isEmpty())
      if (auto two = lines_font(b, b->font(), base, best, b->width(), b->height())) return {best, *two};
    // Too narrow even for the smallest font: each line keeps its start and
    // is cut with an ellipsis, rather than losing both ends to the bevel.
    QFont smallest = b->font();
    smallest.setPointSizeF(kSmallestPoint);
    const QFontMetrics m(smallest);
    QStringList lines = best.isEmpty() || m.lineSpacing() * 2 + 2 > b->height() ? QStringList{text} : best;
    for (QString& line : lines) line = m.elidedText(line, Qt::ElideRight, std::max(0, b->width() - caption_margin(b)));
    return {lines, smallest, true};
  }
  // no trap: the captions' layout and drawing alone
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* b = static_cast<QPushButton*>(watched);
    const CaptionLayout l = layout(b);
    // A cut caption shows whole as the tooltip, which goes when it fits again.
    if (l.elided && b->toolTip() != b->text()) b->setToolTip(b->text());
    if (!l.elided && !b->toolTip().isEmpty() && b->toolTip() == b->text()) b->setToolTip(QString());
    if (l.lines.size() < 2 && !l.elided) {
      if (b->font() != l.font) b->setFont(l.font);
      return false;
    }
    // The button drawn without its caption, then the two lines over it.
    QStylePainter p(b);
    QStyleOptionButton o;
    o.initFrom(b);
    o.state |= b->isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    p.drawControl(QStyle::CE_PushButton, o);
    p.setFont(l.font);
    p.setPen(b->palette().color(QPalette::ButtonText));
    p.drawText(b->rect(), Qt::AlignCenter, l.lines.join('\n'));
    return true;
  }
};

}  // namespace

void set_wrapped_caption(QPushButton* button, const QString& caption) {
  if (!button->findChild<QObject*>(ButtonCaptionWrapper::kName, Qt::FindDirectChildrenOnly))
    button->installEventFilter(new ButtonCaptionWrapper(button));
  button->setText(caption);
  button->update();
}

CaptionLayout wrapped_caption_layout(const QPushButton* button) { return ButtonCaptionWrapper::layout(button); }

void set_fitted_caption(QPushButton* button, const QString& caption) {
  if (!button->findChild<QObject*>(ButtonCaptionFitter::kName, Qt::FindDirectChildrenOnly))
    button->installEventFilter(new ButtonCaptionFitter(button));
  button->setText(caption);
  ButtonCaptionFitter::fit(button);
}

namespace {
// Fits a chooser's shown entry to its field each time it is resized.
class ChooserTextFitter : public QObject {
 public:
  explicit ChooserTextFitter(QComboBox* chooser) : QObject(chooser) {}
  static void fit(QComboBox* c) {
    QStyleOptionComboBox option;
    option.initFrom(c);
    option.editable = c->isEditable();
    option.currentText = c->currentText();
    const int room = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c).width();
    const QWidget* from = c->parentWidget() ? c->parentWidget() : c;
    c->setFont(font_to_fit(c, c->font(), from->font().pointSizeF(), c->currentText(), room));
    int widest = 0;
    const QFontMetrics m(c->view()->font());
    for (int i = 0; i < c->count(); ++i) widest = std::max(widest, m.horizontalAdvance(c->itemText(i)));
    // The entries' margins and a scroll bar beside them.
    c->view()->setMinimumWidth(widest + 4 * m.averageCharWidth() + c->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  }
  // no trap: the chooser's layout alone
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) fit(static_cast<QComboBox*>(watched));
    return false;
  }
};
}  // namespace

void fit_chooser_text(QComboBox* chooser) {
  chooser->installEventFilter(new ChooserTextFitter(chooser));
  const auto fit = [chooser] { ChooserTextFitter::fit(chooser); };
  // no trap: the chooser's font and list width alone
  QObject::connect(chooser, &QComboBox::currentTextChanged, chooser, fit);
  // Entries added or taken away change the longest one.
  // no trap: the chooser's font and list width alone
  QObject::connect(chooser->model(), &QAbstractItemModel::rowsInserted, chooser, fit);
  // no trap: the chooser's font and list width alone
  QObject::connect(chooser->model(), &QAbstractItemModel::rowsRemoved, chooser, fit);
}

void set_fitted_text(QLineEdit* box, const QString& text) {
  const QWidget* from = box->parentWidget() ? box->parentWidget() : box;
  // The box's frame and inner margins take about as much as a button's.
  const int room = box->width() - caption_margin(box) - 8;
  box->setFont(font_to_fit(box, box->font(), from->font().pointSizeF(), text, room));
  box->setText(text);
  // setText leaves the cursor at the end, which scrolls the start away.
  box->setCursorPosition(0);
}

void DesignedCaptions::take(QWidget* window, bool buttons_grow) {
  buttons_grow_ = buttons_grow;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w)) captions_.push_back({w, w->geometry(), {}, {}});
  }
}

void DesignedCaptions::fit(QWidget* window) {
  if (fitting_) return;
  fitting_ = true;
  for (Caption& c : captions_) {
    QWidget* w = c.widget;
    QWidget* parent = w->parentWidget();
    const QString now = designed_caption_of(w);
    if (c.full.isNull() || now != c.shown) c.full = now;
    // Room: a label may grow to the next control on its right, a button
    // keeps its designed width; neither passes its frame nor the window.
    const auto room_beside = [&] {
      int beside = parent->width() - 2 - c.designed.left();
      for (QWidget* o : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (o == w || o->isHidden()) continue;
        const QRect r = o->geometry();
        if (r.left() > c.designed.left() && r.top() < c.designed.bottom() && r.bottom() > c.designed.top())
          beside = std::min(beside, r.left() - c.designed.left());
      }
      return std::max(beside, 1);
    };
    const bool label = qobject_cast<QLabel*>(w) != nullptr;
    const int room = label ? room_beside() : c.designed.width();
    const int visible = parent->mapTo(window, QPoint(0, 0)).x() + c.designed.left();
    const int window_room = std::max(1, window->width() - visible);

    // The caption's own font (the compute button's italic is a state) at
    // the window's size.
    const QFont font = font_to_fit(w, w->font(), window->font().pointSizeF(), c.full, room);
    auto needed = [&](const QFont& f) { return needed_width(w, f, c.full); };
    w->setFont(font);
    int width = label ? std::max(c.designed.width(), std::min(needed(font), room)) : c.designed.width();
    // Where the window allows it, a button too narrow for its caption even
    // in the smallest font widens into the free room on its right.
    if (!label && buttons_grow_ && needed(font) > width) width = std::max(width, std::min(needed(font), room_beside()));
    w->setGeometry(c.designed.left(), c.designed.top(), width, c.designed.height());
    // Eliding is left to a window too small for the caption.
    const int shown_width = std::min(width, window_room);
    QString text = c.full;
    if (needed(font) > shown_width && shown_width < width)
      text = QFontMetrics(font).elidedText(c.full, Qt::ElideRight, shown_width - caption_margin(w));
    c.shown = text;
    set_designed_caption(w, text);
    w->setToolTip(text == c.full ? QString() : c.full);
  }
  fitting_ = false;
}

}  // namespace forms
