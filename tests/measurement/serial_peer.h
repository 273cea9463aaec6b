#pragma once
// One measuring-machine stand-in per test binary: socat joins two
// pseudo-terminals, the program's end is $KTR_COM1, and machine_peer.py
// answers on the other end, logging what it receives.

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

class SerialPeer {
 public:
  // The running peer, started on first use or again after it hung up.
  static SerialPeer& get() {
    static SerialPeer peer;
    if (peer.python_.state() != QProcess::Running || peer.socat_.state() != QProcess::Running) peer.start();
    return peer;
  }
  std::string device() const { return (dir_.path() + "/com1").toStdString(); }
  // What the peer has received so far.
  std::string received() const {
    std::ifstream in((dir_.path() + "/received.log").toStdString(), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // The replies to the next point requests, one a line (see machine_peer.py).
  void script_points(const std::string& lines) const {
    std::ofstream((dir_.path() + "/point_replies.txt").toStdString(), std::ios::binary | std::ios::trunc) << lines;
  }
  void forget_received() const { std::ofstream((dir_.path() + "/received.log").toStdString(), std::ios::trunc); }
  bool running() { return python_.state() == QProcess::Running; }
  // Cuts the line: the pseudo-terminal pair goes away under the program.
  void hang_up() {
    socat_.kill();
    socat_.waitForFinished(1000);
  }

  ~SerialPeer() {
    for (QProcess* p : {&python_, &socat_}) {
      p->kill();
      p->waitForFinished(1000);
    }
  }

 private:
  SerialPeer() = default;
  void start() {
    for (QProcess* p : {&python_, &socat_}) {
      p->kill();
      p->waitForFinished(1000);
    }
    const QString com = dir_.path() + "/com1", peer = dir_.path() + "/peer";
    QFile::remove(com);
    QFile::remove(peer);
    socat_.start("socat", {"pty,raw,echo=0,link=" + com, "pty,raw,echo=0,link=" + peer});
    for (int i = 0; i < 200 && !(QFile::exists(com) && QFile::exists(peer)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const QString log = dir_.path() + "/received.log";
    QFile::remove(log);
    python_.start(MEASUREMENT_PYTHON, {QString(MEASUREMENT_FIXTURES) + "/../machine_peer.py", peer, log});
    python_.waitForStarted(2000);
    // The peer opens its log once it has the line open: bytes sent before
    // that would be lost, so wait for it (a loaded machine can take seconds).
    for (int i = 0; i < 500 && !QFile::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    qputenv("KTR_COM1", com.toUtf8());
  }
  QTemporaryDir dir_;
  QProcess socat_, python_;
};
