/*
 * Asks for the thickness and the factors, keeps the accepted numbers in the shared frame state and
 * writes them into the menu items' captions. The menu argument selects the text numbers, the state
 * field and the item, so one routine serves both menus. An answer passes through read_answer
 * before it is stored, and an input step that the trap reports as failed ends the question with
 * the old value kept. connect_cmm_factor_menus can be run again: the items stay connected once,
 * while the visibility of the menus is worked out anew from the application mode.
 */
#include "correction/cmm_factors.h"

#include <QAction>
#include <QMenu>
#include <cmath>
#include <optional>

#include "forms/forms.h"
#include "frame/formatting.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "platform/dialogs.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"

namespace correction {

namespace {

// Inclusive bound on the absolute value: 100 and -100 are taken, 100.5 is asked again.
constexpr double kFactorLimit = 100.0;
constexpr int kNotANumberText = 2549;

struct Texts {
  int prompt_first, prompt_last, prompt_end, confirm_first, confirm_last, caption;
  int factor_prompt, factor_caption;
};

const Texts& texts(CmmMenu menu) {
  static const Texts metrolog{2543, 2544, 2545, 2546, 2547, 2548, 2558, 2559};
  static const Texts pcdmis{2550, 2551, 2552, 2553, 2554, 2555, 2562, 2563};
  return menu == CmmMenu::Metrolog ? metrolog : pcdmis;
}

// The answer as a number; a refusal is said and gives nothing, as does an
// empty (cancelled) answer.
std::optional<double> read_answer(const rt::Bytes& answer) {
  // Tested before parsing, so that an answer of blanks alone returns without the refusal text.
  if (rt::trim(answer).empty()) return std::nullopt;
  const auto value = rt::typed_number(answer);
  if (!value) frame::tell(kNotANumberText);
  return value;
}

}  // namespace

void ask_cmm_thickness(CmmMenu menu) {
  frame::State& s = frame::state();
  rt::Trap t(menu == CmmMenu::Metrolog ? "ep_metrolog_Click " : "ep_pcdmis_Click ");
  const Texts& x = texts(menu);
  rt::Bytes answer;
  if (!t([&] {
        s.message_text = frame::text(x.prompt_first, x.prompt_last) + "\r" + frame::text(x.prompt_end);
        answer = platform::dialogs().input({s.message_text, {}, frame::formato(s.cmm_thickness, ""), -1, -1});
        s.message_text = answer;
      }))
    return;
  const auto value = read_answer(answer);
  if (!value) return;
  // The value is in place before the message and the caption are attempted, each in a trap call of
  // its own.
  s.cmm_thickness = *value;
  t([&] { frame::show_message(frame::text(x.confirm_first, x.confirm_last) + frame::formato(s.cmm_thickness, "")); });
  t([&] {
    QAction* item = menu == CmmMenu::Metrolog ? forms::Vorlan().ep_metrolog : forms::Vorlan().ep_pcdmis;
    item->setText(rt::to_qstring(frame::text(x.caption) + frame::formato(s.cmm_thickness, "####0.0##")));
  });
}

void ask_cmm_factor(CmmMenu menu) {
  frame::State& s = frame::state();
  rt::Trap t(menu == CmmMenu::Metrolog ? "factormet_Click " : "factorpcdem_Click ");
  const Texts& x = texts(menu);
  // A reference, so the assignment in the loop writes the chosen menu's state field and the
  // caption step reads the new value.
  double& factor = menu == CmmMenu::Metrolog ? s.metrolog_factor : s.pcdmis_factor;
  for (;;) {
    rt::Bytes answer;
    if (!t([&] { answer = platform::dialogs().input({frame::text(x.factor_prompt), {}, "1", 0, 0}); })) return;
    s.message_text = answer;
    // Caught here although read_answer tests it too: there an empty answer and a refused text both
    // give nothing, and the loop would ask again instead of ending.
    if (rt::trim(answer).empty()) return;
    const auto value = read_answer(answer);
    // Typing 150 asks again without a message, a text that is no number asks again after its
    // refusal, and -2.5 passes and ends the loop.
    if (!value || std::fabs(*value) > kFactorLimit) continue;
    factor = *value;
    break;
  }
  t([&] {
    QAction* item = menu == CmmMenu::Metrolog ? forms::Vorlan().factormet : forms::Vorlan().factorpcdem;
    item->setText(rt::to_qstring(frame::text(x.factor_caption) + frame::formato(factor, "####0.0##")));
  });
}

void connect_cmm_factor_menus() {
  forms::VorlanForm& v = forms::Vorlan();
  auto hook = [](QAction* item, auto action) {
    // The property on the action marks it as connected; without it a second run would attach a
    // second handler and one click would ask twice.
    if (!item || item->property("cmm_factor_hooked").toBool()) return;
    item->setProperty("cmm_factor_hooked", true);
    QObject::connect(item, &QAction::triggered, item, rt::trapped(rt::from_qstring(item->objectName()) + "_Click ", action));
  };
  hook(v.ep_metrolog, [] { ask_cmm_thickness(CmmMenu::Metrolog); });
  hook(v.ep_pcdmis, [] { ask_cmm_thickness(CmmMenu::PcDmis); });
  hook(v.factormet, [] { ask_cmm_factor(CmmMenu::Metrolog); });
  hook(v.factorpcdem, [] { ask_cmm_factor(CmmMenu::PcDmis); });
  // Shown in the general application and in the application of their own
  // results (Metrolog 9, PC-DMIS 10, both in 19).
  const int mode = frame::state().app_mode;
  if (v.metrolog_menu) v.metrolog_menu->menuAction()->setVisible(mode == 2 || mode == 9 || mode == 19);
  if (v.pcdmis_menu) v.pcdmis_menu->menuAction()->setVisible(mode == 2 || mode == 10 || mode == 19);
}

}  // namespace correction
