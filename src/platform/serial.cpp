#include "platform/serial.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QSerialPort>
#include <QTimer>

#include <cstdlib>
#include <poll.h>
#include <sstream>
#include <vector>

#include "platform/settings_store.h"
#include "runtime/errors.h"

namespace platform {

std::optional<SerialSettings> parse_serial_settings(const std::string& text) {
  std::vector<std::string> f;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) f.push_back(rt::trim(part));
  if (f.size() != 4) return std::nullopt;
  auto whole = [](const std::string& s, int& out) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 7) return false;
    out = std::stoi(s);
    return true;
  };
  SerialSettings s;
  if (!whole(f[0], s.baud) || s.baud <= 0) return std::nullopt;
  if (f[1].size() != 1) return std::nullopt;
  s.parity = char(std::tolower(static_cast<unsigned char>(f[1][0])));
  if (std::string("neoms").find(s.parity) == std::string::npos) return std::nullopt;
  if (!whole(f[2], s.data_bits) || s.data_bits < 5 || s.data_bits > 8) return std::nullopt;
  if (f[3] == "1.5") return std::nullopt;  // the line cannot do it on this platform
  if (!whole(f[3], s.stop_bits) || (s.stop_bits != 1 && s.stop_bits != 2)) return std::nullopt;
  return s;
}

std::string serial_device(int port) {
  const std::string name = "COM" + std::to_string(port);
  if (const char* env = std::getenv(("KTR_" + name).c_str()); env && *env) return env;
  const std::string stored = get_setting("serial", name);
  if (!stored.empty()) return stored;
  return "/dev/ttyS" + std::to_string(port > 0 ? port - 1 : 0);
}

namespace {

// Watches the keyboard for Esc while a wait runs.
class EscapeWatch : public QObject {
 public:
  explicit EscapeWatch(QEventLoop& loop) : loop_(loop) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
  }
  ~EscapeWatch() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  }
  bool pressed = false;

 protected:
  // no trap: Esc ends the wait, nothing else runs
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
      pressed = true;
      loop_.quit();
      return true;
    }
    return false;
  }

 private:
  QEventLoop& loop_;
};

}  // namespace

struct SerialLink::Impl {
  QSerialPort port;
  // Received and not yet taken by Input.
  rt::Bytes pending;
  bool hung_up = false;

  void drain() {
    const QByteArray got = port.readAll();
    pending.append(got.constData(), size_t(got.size()));
  }
};

SerialLink::SerialLink() : impl_(std::make_unique<Impl>()) {
  // no trap: the link notes the hang-up for its caller
  QObject::connect(&impl_->port, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError e) {
    // A pseudo-terminal whose peer closed, or a device pulled out.
    if (e == QSerialPort::ResourceError) impl_->hung_up = true;
  });
}

SerialLink::~SerialLink() = default;

void SerialLink::set_PortOpen(bool open) {
  QSerialPort& p = impl_->port;
  if (!open) {
    if (p.isOpen()) p.close();
    return;
  }
  if (p.isOpen()) rt::raise(rt::kDeviceIoError, "COM" + std::to_string(CommPort) + " already open");
  const auto s = parse_serial_settings(Settings);
  if (!s) rt::raise(rt::kDeviceIoError, "settings " + Settings);
  const std::string device = serial_device(CommPort);
  p.setPortName(QString::fromStdString(device));
  impl_->hung_up = false;
  impl_->pending.clear();
  if (!p.open(QIODevice::ReadWrite)) rt::raise(rt::kDeviceIoError, device + ": " + p.errorString().toStdString());
  p.setBaudRate(s->baud);
  p.setDataBits(QSerialPort::DataBits(s->data_bits));
  p.setStopBits(s->stop_bits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
  switch (s->parity) {
    case 'e': p.setParity(QSerialPort::EvenParity); break;
    case 'o': p.setParity(QSerialPort::OddParity); break;
    case 'm': p.setParity(QSerialPort::MarkParity); break;
    case 's': p.setParity(QSerialPort::SpaceParity); break;
    default: p.setParity(QSerialPort::NoParity); break;
  }
  p.setFlowControl(Handshaking == 1   ? QSerialPort::SoftwareControl
                   : Handshaking == 2 ? QSerialPort::HardwareControl
                                      : QSerialPort::NoFlowControl);
  // A pseudo-terminal has no modem lines: DTR may be refused there.
  p.setDataTerminalReady(DTREnable);
}

bool SerialLink::PortOpen() const { return impl_->port.isOpen(); }

void SerialLink::Output(const rt::Bytes& text) {
  QSerialPort& p = impl_->port;
  if (!p.isOpen()) rt::raise(rt::kDeviceIoError, "COM" + std::to_string(CommPort) + " not open");
  if (p.write(text.data(), qint64(text.size())) != qint64(text.size())) rt::raise(rt::kDeviceIoError, "write");
  // Sent before the caller waits for the answer.
  while (p.bytesToWrite() > 0 && p.waitForBytesWritten(1000)) {
  }
}

rt::Bytes SerialLink::Input() {
  if (impl_->port.isOpen()) impl_->drain();
  rt::Bytes out;
  out.swap(impl_->pending);
  return out;
}

void SerialLink::discard_input() {
  QSerialPort& p = impl_->port;
  if (p.isOpen()) {
    p.clear(QSerialPort::Input);
    p.readAll();
  }
  impl_->pending.clear();
}

WaitEnd SerialLink::wait_for(rt::Bytes& buffer, const std::function<bool(const rt::Bytes&)>& done, int timeout_ms) {
  buffer += Input();
  if (done(buffer)) return WaitEnd::kDone;
  if (impl_->hung_up || !impl_->port.isOpen()) return WaitEnd::kHungUp;
  QEventLoop loop;
  EscapeWatch esc(loop);
  QTimer timer;
  timer.setSingleShot(true);
  bool timed_out = false, finished = false;
  // no trap: the wait's own flags and loop
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    timed_out = true;
    loop.quit();
  });
  // no trap: the wait's own flags and loop; its caller runs under its trap
  QObject::connect(&impl_->port, &QSerialPort::readyRead, &loop, [&] {
    buffer += Input();
    if (done(buffer)) {
      finished = true;
      loop.quit();
    }
  });
  // no trap: the wait's own flags and loop
  QObject::connect(&impl_->port, &QSerialPort::errorOccurred, &loop, [&](QSerialPort::SerialPortError e) {
    if (e == QSerialPort::ResourceError) loop.quit();
  });
  // A pseudo-terminal whose other end went away shows no error on the port;
  // its descriptor reports the hang-up, looked at a few times a second.
  QTimer line_check;
  // no trap: the wait's own flags and loop
  QObject::connect(&line_check, &QTimer::timeout, &loop, [&] {
    pollfd p{int(impl_->port.handle()), POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      impl_->hung_up = true;
      loop.quit();
    }
  });
  timer.setTimerType(Qt::PreciseTimer);
  timer.start(timeout_ms);
  line_check.start(100);
  loop.exec();
  // What came with the last notification is kept.
  buffer += Input();
  if (finished || done(buffer)) return WaitEnd::kDone;
  if (impl_->hung_up) {
    impl_->port.close();
    return WaitEnd::kHungUp;
  }
  if (esc.pressed) return WaitEnd::kCancelled;
  (void)timed_out;
  return WaitEnd::kTimedOut;
}

SerialLink& MSComm1() {
  static SerialLink link;
  return link;
}

}  // namespace platform
