#include "frame/errors.h"

#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace frame {

namespace {
// The title is text 3; should it fail, the box goes out with an empty title
// rather than reporting again.
Bytes error_title() {
  if (!rt::files().is_open(kMessageTableFile)) return {};
  try {
    Bytes record = rt::files().get(kMessageTableFile, 3);
    auto pos = record.find('#');
    return pos == Bytes::npos ? Bytes() : record.substr(0, pos);
  } catch (const std::exception&) {
    return {};
  }
}
}  // namespace

void gestion_errores(int& number, std::string& name, int& answer) {
  State& s = state();
  s.message_text = rt::error_text(number, s.language) + (s.language == 2 ? " in " : " en ") + name + " ";
  int reply = platform::msgbox(s.message_text, int(platform::kAbortRetryIgnore) | int(platform::kCritical), error_title());
  if (reply == platform::kAbort) {
    s.closing_flag = 1;
    end_program(3);
  }
  answer = reply;
}

void install_error_reporter() {
  rt::set_reporter([](int& number, std::string& name) {
    int answer = 0;
    gestion_errores(number, name, answer);
    return answer;
  });
}

}  // namespace frame
