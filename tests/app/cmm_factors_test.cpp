// The thickness and factor items of the CMM-result correction menus, driven
// through the main window's menu items in the general application.
#include <QAction>
#include <QMenu>

#include "app_fixture.h"
#include "correction/cmm_factors.h"
#include "frame/texts.h"
#include "runtime/typed_number.h"

namespace {

// Starts the general application in the constructor. A fatal assertion cannot be used there, so
// the outcome is kept in started and each test asserts it first.
class CmmFactors : public AppTest {
 protected:
  CmmFactors() { started = !start(2); }
  // Keeps only the message records, in the order shown; the input questions are recorded too, but
  // are left out here.
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& r : drive.boxes().records())
      if (r.kind == platform::ScriptedDialogs::Record::kMessage) out.push_back(r.message.text);
    return out;
  }
  static std::string caption(QAction* a) { return rt::from_qstring(a->text()); }
  bool started = false;
};

// Blanks around the number are allowed, but the whole text must be one number: a second separator,
// a unit, a lone sign or an exponent without digits gives no value.
TEST(TypedNumber, OneNumberWithCommaOrPoint) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {{"0,02", 0.02}, {" 1.5 ", 1.5}, {"-100", -100.0}, {"1e-3", 0.001}, {".5", 0.5},
                        {"", std::nullopt}, {"  ", std::nullopt}, {"2,5,1", std::nullopt},
                        {"1.2.3", std::nullopt}, {"abc", std::nullopt}, {"3mm", std::nullopt},
                        {"-", std::nullopt}, {"1e", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(rt::typed_number(c.text), c.value) << c.text;
}

TEST_F(CmmFactors, ThicknessIsStoredConfirmedAndCaptioned) {
  ASSERT_TRUE(started);
  auto& s = frame::state();
  auto& v = forms::Vorlan();
  drive.boxes().queue(std::string("0,5"));
  v.ep_metrolog->trigger();
  EXPECT_TRUE(v.metrolog_menu->menuAction()->isVisible());
  EXPECT_EQ(s.cmm_thickness, 0.5);
  ASSERT_FALSE(messages().empty());
  EXPECT_EQ(messages().back(), frame::text(2546, 2547) + "0.5");
  EXPECT_EQ(caption(v.ep_metrolog), frame::text(2548) + "0.5");
  const std::string other = caption(v.ep_pcdmis);

  // Cancel, and an answer that is no single number, keep the value.
  const size_t shown = messages().size();
  drive.boxes().queue(std::string(""));
  v.ep_pcdmis->trigger();
  drive.boxes().queue(std::string("2,5,1"));
  v.ep_pcdmis->trigger();
  EXPECT_EQ(s.cmm_thickness, 0.5);
  EXPECT_EQ(caption(v.ep_pcdmis), other);
  ASSERT_EQ(messages().size(), shown + 1);
  EXPECT_EQ(messages().back(), frame::text(2549));
}

TEST_F(CmmFactors, FactorIsAskedAgainUntilWithinOneHundred) {
  ASSERT_TRUE(started);
  auto& s = frame::state();
  auto& v = forms::Vorlan();
  // The limit itself is allowed: 100.0001 and "x" are not taken, while -100 is stored and ends the
  // questions.
  for (const char* answer : {"100.0001", "x", "-100"}) drive.boxes().queue(std::string(answer));
  const size_t asked = drive.boxes().count();
  v.factormet->trigger();
  EXPECT_EQ(s.metrolog_factor, -100.0);
  EXPECT_EQ(drive.boxes().count() - asked, 4u);  // three questions and one refusal
  EXPECT_EQ(caption(v.factormet), frame::text(2559) + "-100.0");

  // The caption rounds to three decimals, 1.23456 to 1.235, while the state keeps the full value,
  // as checked at the end.
  drive.boxes().queue(std::string("1,23456"));
  v.factorpcdem->trigger();
  EXPECT_EQ(caption(v.factorpcdem), frame::text(2563) + "1.235");

  // Cancel keeps the factor and its caption.
  drive.boxes().queue(std::string(""));
  v.factorpcdem->trigger();
  EXPECT_EQ(s.pcdmis_factor, 1.23456);
  EXPECT_EQ(caption(v.factorpcdem), frame::text(2563) + "1.235");
}

}  // namespace
