/*
 * Loads the probe orientations from a file into an offset table and a list box, and turns the
 * probe head when a row of the list is chosen. Choosing a row builds a command from its text,
 * sends it over the serial link and waits for the reply; only a complete reply updates the probe
 * radius from the table. Both steps share the one ProbeState, in which list row r belongs to table
 * entry r + 1, so the orientations must be loaded before a choice can find its radius.
 */
#include "measurement/probe_link.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>

#include <cmath>
#include <cstdlib>

#include "forms/forms.h"
#include "frame/formatting.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "measurement/machine_point.h"
#include "measurement/save_loop.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace measurement {

ProbeState& probe() {
  static ProbeState p;
  return p;
}

void carga_orientaciones() {
  rt::Trap t("carga_orientaciones ");
  int missing = 0;
  t.probe(missing, {rt::kFileNotFound, rt::kPathNotFound});
  rt::Bytes content;
  t([&] { content = read_whole_file(kProbeOrientationsPath); });
  // A file that is not there ends the load; table and list stay as they were.
  if (missing == -1) return;
  const Orientations o = parse_orientations(content);
  if (o.bad_line > 0) {
    // texts: 6909 6910
    t([&] {
      frame::show_message(frame::text(6909) + rt::Bytes(kProbeOrientationsPath) + frame::text(6910) +
                          std::to_string(o.bad_line));
    });
    return;
  }
  ProbeState& p = probe();
  // Emptied first, so entries of an earlier, longer file do not remain behind the new ones.
  p.probe_offset_table = {};
  for (size_t i = 0; i < o.offsets.size(); ++i) p.probe_offset_table[i + 1] = o.offsets[i];
  t([&] {
    QComboBox* c = forms::Vorlan().Combo1;
    if (!c) return;
    // Refilling changes the current index, and its signals would look like a choice by the user.
    const QSignalBlocker quiet(c);
    c->clear();
    for (const rt::Bytes& r : o.rows) c->addItem(rt::to_qstring(r));
    c->setCurrentIndex(-1);
  });
}

// Takes the numbers after the first A and after the next B: "A 15 B -30" gives 15 and -30. Without
// an A the text is read from its start; without a B it raises, and Combo1_Click returns with
// nothing sent.
rt::Bytes probe_command(const rt::Bytes& row_text) {
  const size_t a = row_text.find('A');
  const rt::Bytes kept = rt::ltrim(a == rt::Bytes::npos ? row_text : row_text.substr(a + 1));
  const size_t b = kept.find('B');
  if (b == rt::Bytes::npos) rt::raise(rt::kInvalidCall, "no B in " + row_text);
  const double first = rt::read_number(kept.substr(0, b)), second = rt::read_number(kept.substr(b + 1));
  // texts: 2295
  return frame::text(2295) + rt::trim(frame::formato(first, "######0.0####")) + "," +
         rt::trim(frame::formato(second, "######0.0####"));
}

ProbeOutcome Combo1_Click(int row) {
  rt::Trap t("Combo1_Click ");
  ProbeState& p = probe();
  frame::State& s = frame::state();
  ProbeOutcome out;
  p.probe_orientation = row + 1;
  // texts: 2294
  t([&] { frame::tell(2294); });
  rt::Bytes row_text;
  t([&] {
    QComboBox* c = forms::Vorlan().Combo1;
    if (c && row >= 0 && row < c->count()) row_text = rt::from_qstring(c->itemText(row));
  });
  rt::Bytes command;
  if (!t([&] { command = probe_command(row_text); })) return out;
  s.message_text = command;
  platform::SerialLink& com = platform::MSComm1();
  // A late reply to an earlier command (one whose wait timed out or was
  // cancelled) must not end this one's wait.
  t([&] { com.discard_input(); });
  p.serial_buffer.clear();
  if (!t([&] { com.Output(command + "\r"); })) return out;
  out.sent = true;
  // No other orientation can be chosen while the head turns.
  QPointer<QComboBox> list = forms::Vorlan().Combo1;
  // The earlier state is put back after the wait, so a list that was already disabled stays so.
  // The QPointer turns null if the widget is destroyed meanwhile.
  const bool was_enabled = list && list->isEnabled();
  if (list) list->setEnabled(false);
  QElapsedTimer clock;
  clock.start();
  // A line ended by LF alone also stops the wait, so a device with the wrong line end is told at
  // once and not after the full timeout.
  out.end = com.wait_for(
      p.serial_buffer, [](const rt::Bytes& b) { return reply_complete(b) || lf_only_line(b); }, p.reply_timeout_ms);
  out.ms = int(clock.elapsed());
  if (list) list->setEnabled(was_enabled);
  // Must be worked out before the buffer is cleared on the next line.
  out.lf_only = out.end == platform::WaitEnd::kDone && !reply_complete(p.serial_buffer);
  p.serial_buffer.clear();
  if (out.end != platform::WaitEnd::kDone || out.lf_only) {
    // texts: 6972 6973 6974 8202
    const int said = out.lf_only                                 ? 8202
                     : out.end == platform::WaitEnd::kTimedOut  ? 6972
                     : out.end == platform::WaitEnd::kCancelled ? 6973
                                                                : 6974;
    t([&] { frame::tell(said); });
    return out;
  }
  // Number 0 stands for no row and has no entry. The radius is half of the entry's value 4, so 3
  // gives 1.5.
  if (p.probe_orientation != 0 && p.probe_orientation <= kMaxOrientations)
    p.probe_radius = p.probe_offset_table[size_t(p.probe_orientation)][4] / 2;
  return out;
}

}  // namespace measurement
