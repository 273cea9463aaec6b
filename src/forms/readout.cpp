#include "forms/readout.h"

#include <QDynamicPropertyChangeEvent>
#include <QVariant>

namespace forms {

namespace {

class LcdReadout : public QLCDNumber {
 public:
  explicit LcdReadout(QWidget* parent) : QLCDNumber(parent) { setSegmentStyle(QLCDNumber::Flat); }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::DynamicPropertyChange) {
      const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName();
      if (name == "Value") display(property("Value").toString());
      if (name == "NumDigits") setDigitCount(std::max(1, property("NumDigits").toInt()));
    }
    return QLCDNumber::event(e);
  }
};

}  // namespace

Readout* make_readout(QWidget* parent) { return new LcdReadout(parent); }

QString readout_value(const QWidget* r) { return r->property("Value").toString(); }

}  // namespace forms
