#include "frame/errors.h"

#include "frame/kept_files.h"
#include "frame/slots.h"
#include "frame/working_files.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace frame {

namespace {
// Abort ends the program at once only when nothing of the run would be lost;
// otherwise it asks once more, No being the default. The reporter's boxes
// read their texts (the title is text 3) without a trap: should that fail,
// a box goes out with an empty text rather than reporting again.
bool confirm_end(const Bytes& title) {
  if (!work_at_risk()) return true;
  Bytes question = quiet_text(8000);
  if (question.empty())
    question = state().language == 2
                   ? Bytes("End the program? Unsaved curves, points and tool paths will be lost.")
                   : rt::from_utf8("¿Terminar el programa? Se perderán las curvas, puntos y trayectorias no guardados.");
  const int style = int(platform::kYesNo) | int(platform::kQuestion) | int(platform::kDefault2);
  return platform::msgbox(question, style, title) == platform::kYes;
}

// The error reported last in this operation and how often in a row.
struct Repeats {
  int number = 0;
  std::string name;
  int count = 0;
};
Repeats& repeats() {
  static Repeats r;
  return r;
}

// A procedure that fails the same way over and over (a damaged file, record
// after record) would ask for a click per failure: past the limit one box
// offers to stop the whole operation. Yes unwinds it; No goes on as Ignore
// and counts afresh.
// texts: 8004
bool offer_to_stop(int number, const std::string& name, const Bytes& title) {
  Repeats& r = repeats();
  if (r.number == number && r.name == name) {
    ++r.count;
  } else {
    r = {number, name, 1};
  }
  if (r.count <= kRepeatedErrorLimit) return false;
  r.count = 0;
  Bytes question = quiet_text(8004);
  if (question.empty())
    question = state().language == 2 ? Bytes("the same error keeps coming. Stop the operation?")
                                     : rt::from_utf8("se repite el mismo error. ¿Detener la operación?");
  const int style = int(platform::kYesNo) | int(platform::kQuestion) | int(platform::kDefault1);
  if (platform::msgbox(rt::trim(state().message_text) + ": " + question, style, title) != platform::kYes) return true;
  r = {};
  throw rt::OperationStopped{};
}
}  // namespace

void begin_operation() { repeats() = {}; }

// texts: 8000
void gestion_errores(int& number, std::string& name, int& answer) {
  State& s = state();
  s.message_text = rt::error_text(number, s.language) + (s.language == 2 ? " in " : " en ") + name + " ";
  // Ignore is the box's default, so that Enter, the key that dismisses a
  // box, goes on instead of ending the program.
  const int style = int(platform::kAbortRetryIgnore) | int(platform::kCritical) | int(platform::kDefault3);
  const Bytes title = quiet_text(3);
  if (offer_to_stop(number, name, title)) {
    answer = platform::kIgnore;
    return;
  }
  for (;;) {
    int reply = platform::msgbox(s.message_text, style, title);
    if (reply == platform::kAbort && !confirm_end(title)) continue;
    if (reply == platform::kAbort) {
      s.closing_flag = 1;
      end_program(3);
    }
    answer = reply;
    return;
  }
}

namespace {
// Operations under way that a write failure stops; thrown past their traps
// (which catch only run-time failures) to the operation's start.
int write_stopping_operations = 0;
struct WriteStopped {
  int number;
};
}  // namespace

bool stopping_at_write_failure(const std::function<void()>& operation) {
  struct Depth {
    Depth() { ++write_stopping_operations; }
    ~Depth() { --write_stopping_operations; }
  };
  try {
    Depth depth;
    operation();
    return true;
  } catch (const WriteStopped& stopped) {
    show_message(working_write_failure_text(Bytes(kTempFolder), stopped.number));
    return false;
  } catch (const rt::Error& e) {
    // Without a reporter the failure comes out of the traps as it is.
    if (!is_write_failure(e.number())) throw;
    tell_working_write_failure(e);
    return false;
  }
}

void install_error_reporter() {
  rt::set_reporter([](int& number, std::string& name) {
    if (write_stopping_operations > 0 && is_write_failure(number)) throw WriteStopped{number};
    int answer = 0;
    gestion_errores(number, name, answer);
    return answer;
  });
}

}  // namespace frame
