#include "forms/readout.h"

#include <QColor>
#include <QDynamicPropertyChangeEvent>
#include <QVariant>

#include "widgets/morph_properties.h"

namespace forms {

namespace {

// A display whose dynamic properties named like its own set them.
class NamedReadout : public widgets::MorphDisplay {
 public:
  explicit NamedReadout(QWidget* parent) : widgets::MorphDisplay(parent) {}

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::DynamicPropertyChange) {
      const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName();
      const int index = widgets::morph_property_index(QString::fromLatin1(name));
      if (index >= 0) {
        const auto& info = widgets::morph_property_table()[size_t(index)];
        QVariant value = property(name.constData());
        // Colours are OLE colours (red in the low byte) to the display.
        if (value.typeId() == QMetaType::QColor) {
          const QColor c = value.value<QColor>();
          value = int(c.red() | c.green() << 8 | c.blue() << 16);
        }
        set(info.id, value);
      }
    }
    return widgets::MorphDisplay::event(e);
  }
};

}  // namespace

Readout* make_readout(QWidget* parent) { return new NamedReadout(parent); }

QString readout_value(const QWidget* r) {
  // What the display shows, however it was set.
  if (const auto* d = qobject_cast<const widgets::MorphDisplay*>(r)) return d->value();
  return r->property("Value").toString();
}

}  // namespace forms
