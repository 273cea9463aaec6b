// The machine's serial line: the start-up commands, the probe-head command
// and the bounded wait for its reply, against a peer on a pseudo-terminal.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include "measurement/machine_config.h"
#include "measurement/probe_link.h"
#include "measurement_fixture.h"
#include "platform/serial.h"
#include "serial_peer.h"

namespace {

using namespace measurement;
using platform::WaitEnd;

// The text holds exactly four fields: baud, parity, data bits and stop bits. The refused ones
// cover missing and extra fields, a baud that is no number, an unknown parity letter, 9 data bits
// and 3 stop bits.
TEST(SerialSettings, SettingsTextsAreReadOrRefused) {
  const auto s = platform::parse_serial_settings("4800,o,7,2");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->baud, 4800);
  EXPECT_EQ(s->parity, 'o');
  EXPECT_EQ(s->data_bits, 7);
  EXPECT_EQ(s->stop_bits, 2);
  for (const char* bad : {"", "9600", "9600,n,8", "x,n,8,1", "9600,q,8,1", "9600,n,9,1", "9600,n,8,3", "9600,n,8,1,1"})
    EXPECT_FALSE(platform::parse_serial_settings(bad)) << bad;
}

TEST(ProbeCommands, RowsGiveTheCommandAndRepliesEndWithCrLfAfterOneCharacter) {
  // The command text 2295 comes from the table: compare after it.
  EXPECT_TRUE(reply_complete("X\r\n"));
  EXPECT_FALSE(reply_complete("\r\n"));
  EXPECT_FALSE(reply_complete("X\r"));
  EXPECT_FALSE(reply_complete("\r\nX"));
  const Orientations o = parse_orientations("A0 B90;0;0;0;0;4.0\r\n\r\nA45 B-90;1;2;3;4;3.5\r\n");
  EXPECT_EQ(o.bad_line, 0);
  EXPECT_EQ(o.rows, (std::vector<rt::Bytes>{"A0 B90", "A45 B-90"}));
  EXPECT_DOUBLE_EQ(o.offsets[1][4], 3.5);
  EXPECT_EQ(parse_orientations("A0 B90;0;0;0;0;4.0\nA0;0;0;0;0;1\n").bad_line, 2);
  EXPECT_EQ(parse_orientations("A0 B90;0;0;0;0\n").bad_line, 1);
  EXPECT_EQ(parse_orientations("A0 B90;0;0;0;0;x\n").bad_line, 1);
}

// The peer's log is emptied before the port is opened, so it begins with what this test's own
// opening sends. Closing the port first makes abre_puerto_maquina open it anew.
class SerialLink : public MeasurementTest {
 protected:
  SerialLink() : peer(SerialPeer::get()) {
    peer.forget_received();
    machine().serial_settings = {0, 1, 9600, 1, 8, 1, 1, 0, 0, 0, 0};
    platform::MSComm1().set_PortOpen(false);
    abre_puerto_maquina();
    QComboBox* c = forms::Vorlan().Combo1;
    c->clear();
    for (const char* row : {"A0 B90", "A1 B0", "A2 B0", "A3 B0", "A  4B0", "A7.5 B-7.5"}) c->addItem(row);
    // The rows above, not the installation's (which the window's load read).
    probe().probe_offset_table = {};
    // List row 0 uses table entry 1, and the radius is half of column 4: 5.0 gives 2.5. The
    // cleared entries give 0.
    probe().probe_offset_table[1][4] = 5.0;
    probe().reply_timeout_ms = 400;
  }
  ~SerialLink() override { platform::MSComm1().set_PortOpen(false); }
  // What the peer received, once it has had time to log it.
  std::string received(size_t at_least) {
    std::string got;
    // Polls for about one second, 100 times 10 ms, and returns what has come even if it is shorter
    // than asked, so a missing command fails the caller's comparison instead of hanging the test.
    for (int i = 0; i < 100 && (got = peer.received()).size() < at_least; ++i) QThread::msleep(10);
    return got;
  }
  SerialPeer& peer;
};

TEST_F(SerialLink, StartUpCommandsAndTheProbeCommandReachThePeerExactly) {
  ASSERT_TRUE(platform::MSComm1().PortOpen());
  EXPECT_EQ(machine().serial_port_open, 1);
  const ProbeOutcome out = Combo1_Click(0);
  EXPECT_EQ(out.end, WaitEnd::kDone);
  // Each command starts with a blank and ends with a CR without LF.
  const std::string startup = " INITCM\r ENABLE FLY\r SHOW HAVE_PH9\r SHOW AUTZER\r SHOW MOVPAR\r";
  const std::string command = frame::text(2295) + "0.0,90.0\r";
  EXPECT_EQ(received(startup.size() + command.size()), startup + command);
  EXPECT_EQ(frame::state().message_text, frame::text(2295) + "0.0,90.0");
  EXPECT_EQ(probe().probe_orientation, 1);
  EXPECT_DOUBLE_EQ(probe().probe_radius, 2.5);
  EXPECT_EQ(messages(), (std::vector<std::string>{frame::text(2294)}));
  // Blanks after "A" change nothing; negative and fractional angles keep one decimal or more.
  EXPECT_EQ(probe_command("A  4B0"), frame::text(2295) + "4.0,0.0");
  EXPECT_EQ(probe_command("A7.5 B-7.5"), frame::text(2295) + "7.5,-7.5");
}

TEST_F(SerialLink, ALoneCrLfDoesNotEndTheWaitAndSilenceOrGarbageTimeOut) {
  struct Case {
    int row;
    WaitEnd end;
    int min_ms, max_ms;
  };
    probe().reply_timeout_ms = 1000;
  // Row 1 is answered late: its limit of 999 ms shows that the reply ended the wait, not the 1000
  // ms timeout. For the other two, 990 leaves 10 ms of slack below the timeout.
  const Case cases[] = {{1, WaitEnd::kDone, 250, 999}, {2, WaitEnd::kTimedOut, 990, 2500}, {3, WaitEnd::kTimedOut, 990, 2500}};
  for (const Case& c : cases) {
    // The table entries of these rows are 0, so -1 tells a radius that was kept from one that was
    // set.
    probe().probe_radius = -1;
    const size_t shown = messages().size();
    const ProbeOutcome out = Combo1_Click(c.row);
    EXPECT_EQ(out.end, c.end) << c.row;
    EXPECT_GE(out.ms, c.min_ms) << c.row;
    EXPECT_LE(out.ms, c.max_ms) << c.row;
    if (c.end == WaitEnd::kDone) {
      EXPECT_DOUBLE_EQ(probe().probe_radius, 0.0);
    } else {
      EXPECT_DOUBLE_EQ(probe().probe_radius, -1.0);  // kept
      EXPECT_EQ(messages().back(), frame::text(6972));
    }
    EXPECT_EQ(messages().size(), shown + (c.end == WaitEnd::kDone ? 1 : 2));
  }
}

TEST_F(SerialLink, EscCancelsTheWaitAndTheWindowKeepsItsEvents) {
  probe().reply_timeout_ms = 5000;
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(20);
  // The key press is posted from a timer, so it arrives only if the wait runs the event loop.
  // postEvent takes ownership of the event, which must therefore be on the heap.
  QTimer::singleShot(300, [] {
    QCoreApplication::postEvent(&forms::Vorlan(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  });
  const ProbeOutcome out = Combo1_Click(2);
  EXPECT_EQ(out.end, WaitEnd::kCancelled);
  EXPECT_LT(out.ms, 1500);
  EXPECT_GE(ticks, 5);  // timers ran during the wait
  EXPECT_EQ(messages().back(), frame::text(6973));
}

TEST_F(SerialLink, AHangUpIsToldAtOnce) {
  probe().reply_timeout_ms = 5000;
  QTimer::singleShot(200, [this] { peer.hang_up(); });
  const ProbeOutcome out = Combo1_Click(2);
  EXPECT_EQ(out.end, WaitEnd::kHungUp);
  EXPECT_LT(out.ms, 1500);
  EXPECT_EQ(messages().back(), frame::text(6974));
  // The hang-up closes the port without a call from the test, so a later command needs it opened
  // again.
  EXPECT_FALSE(platform::MSComm1().PortOpen());
}

TEST_F(SerialLink, ALateReplyNeverEndsTheNextCommandsWaitAndAnLfOnlyLineIsNamed) {
  QComboBox* c = forms::Vorlan().Combo1;
  for (const char* row : {"A5 B0", "A6 B0", "A8 B0"}) c->addItem(row);
  const int late = c->count() - 3, slow = late + 1, lf = late + 2;
  probe().reply_timeout_ms = 1000;
  // The list stays disabled for as long as the head turns.
  bool disabled_while_waiting = false;
  // Fires 300 ms into a wait of 1000 ms, so the flag is taken while Combo1_Click is still running.
  QTimer::singleShot(300, [&] { disabled_while_waiting = !c->isEnabled(); });
  EXPECT_EQ(Combo1_Click(late).end, WaitEnd::kTimedOut);
  EXPECT_TRUE(disabled_while_waiting);
  EXPECT_TRUE(c->isEnabled());
  // The late "OK" arrives 2.5 s after its command, before the next one goes.
  QThread::msleep(2000);
  peer.forget_received();
  // The 1 s timeout and 2 s of sleep are past the late reply's 2.5 s, so that reply is already
  // there when this command goes. Taken as the answer, it would end the wait well before 250 ms.
  const ProbeOutcome next = Combo1_Click(slow);
  EXPECT_EQ(next.end, WaitEnd::kDone);
  EXPECT_GE(next.ms, 250);  // its own reply, 300 ms after the peer read it
  EXPECT_EQ(received(1), frame::text(2295) + "6.0,0.0\r");
  // "OK" LF: refused at once, by its line end, the radius kept.
  probe().probe_radius = -1;
  const ProbeOutcome bare = Combo1_Click(lf);
  EXPECT_TRUE(bare.lf_only);
  EXPECT_LT(bare.ms, 900);
  EXPECT_DOUBLE_EQ(probe().probe_radius, -1.0);
  EXPECT_EQ(messages().back(), frame::text(8202));
}

TEST_F(SerialLink, TheProbeToolPrintsWhatItSentAndEachOrientation) {
  QProcess tool;
  tool.start(EXCHANGE_DUMP, {"probe", QString::fromStdString(peer.device()), "--startup", "--row", "A0 B90", "--row",
                             "A2 B0", "--timeout-ms", "300"});
  platform::MSComm1().set_PortOpen(false);  // the tool has the line now
  ASSERT_TRUE(tool.waitForFinished(20000));
  // Five start-up commands (0 to 4), then for each of the two rows its command (5, 7) and its
  // result (6, 8).
  const QStringList out = QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(out.size(), 9) << out.join("\n").toStdString();
  EXPECT_EQ(out[0].toStdString(), R"({"kind":"sent","text":" INITCM"})");
  EXPECT_TRUE(out[5].startsWith(R"({"kind":"sent","text":")")) << out[5].toStdString();
  EXPECT_TRUE(out[6].startsWith(R"({"kind":"orient","row":"A0 B90","ms":)")) << out[6].toStdString();
  // Matched as a prefix, so 2 and 2.5 both pass. The tool is a process of its own and does not see
  // the table entry set by the fixture.
  EXPECT_TRUE(out[6].contains(R"("probe_radius":2)")) << out[6].toStdString();
  EXPECT_TRUE(out[8].contains(R"("error":"timeout")")) << out[8].toStdString();
}

}  // namespace
