/*
 * Tests how rt::Trap runs single statements and decides what follows a failure. A statement is
 * handed over as a lambda; when it throws, the number is recorded in trap_globals(), then probes
 * and the suppress flag may pass over it, and otherwise the installed reporter is asked whether to
 * retry or ignore. The reporter and trap_globals() are shared by the whole process, so each trap
 * test sets them up first and clears them at the end. The closing tests cover the mapping from
 * exceptions to numbers and the message texts.
 */
#include <gtest/gtest.h>

#include <deque>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/error_of.h"
#include "runtime/errors.h"
#include "runtime/trap.h"

namespace {

// Plays the error reporter: records every call and answers from a queue
// (Ignore when it runs dry).
class ScriptedReporter {
 public:
  // Resets the shared trap state before installing itself. The reporter keeps a pointer to this
  // object, so the object must stay in place for as long as it is installed.
  explicit ScriptedReporter(std::deque<int> answers = {}) : answers_(std::move(answers)) {
    rt::trap_globals() = {};
    rt::set_reporter([this](int& number, std::string& name) {
      calls.push_back({number, name});
      // Overwrites the argument on purpose, to show that a trap hands out its name in a way that
      // later reports do not suffer from.
      name = "changed by the reporter";
      if (answers_.empty()) return 5;
      int a = answers_.front();
      answers_.pop_front();
      return a;
    });
  }
  // Removes the callback before the members it uses are destroyed.
  ~ScriptedReporter() {
    rt::set_reporter({});
    rt::trap_globals() = {};
  }
  // Number and name of each report as they arrived, noted before the name is overwritten.
  std::vector<std::pair<int, std::string>> calls;

 private:
  std::deque<int> answers_;
};

constexpr int kRetry = 4, kIgnore = 5;

TEST(Trap, RetryRunsExactlyTheFailedStatementAgain) {
  ScriptedReporter reporter({kRetry, kRetry});
  rt::Trap t("proc ");
  int first = 0, failing = 0, next = 0;
  t([&] { ++first; });
  // The result is true because the statement did finish in the end, whatever it took: runs 1 and 2
  // raise, and run 3 goes through.
  EXPECT_TRUE(t([&] {
    if (++failing < 3) rt::raise(53);
  }));
  t([&] { ++next; });
  // The statements before and after ran once, so a retry repeats the failed lambda and nothing
  // else.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(failing, 3);
  EXPECT_EQ(next, 1);
  using Call = std::pair<int, std::string>;
  EXPECT_EQ(reporter.calls, (std::vector<Call>{{53, "proc "}, {53, "proc "}}));  // the name stays the trap's
  EXPECT_EQ(t.failures(), 2);
  // The later success does not clear the recorded number.
  EXPECT_EQ(rt::trap_globals().error_number, 53);
}

TEST(Trap, AnyAnswerButIgnoreRetries) {
  // 0 and 7 are neither of the named answers, yet both run the statement again; the third answer
  // ends it after three runs.
  ScriptedReporter reporter({0, 7, kIgnore});
  rt::Trap t("proc ");
  int runs = 0;
  EXPECT_FALSE(t([&] {
    ++runs;
    rt::raise(6);
  }));
  EXPECT_EQ(runs, 3);
}

TEST(Trap, IgnoreContinuesWithTheNextStatementOfTheLoopOrBranch) {
  ScriptedReporter reporter;  // answers Ignore
  rt::Trap t("proc ");
  std::vector<std::string> done;
  for (int i = 0; i < 3; ++i) {
    t([&] {
      // Raised before the push, so "a1" is missing from the list below while "b1" from the next
      // statement is there.
      if (i == 1) rt::raise(11);
      done.push_back("a" + std::to_string(i));
    });
    t([&] { done.push_back("b" + std::to_string(i)); });
    if (i == 2) {
      // A standard exception is trapped like a run-time error and reported under its mapped
      // number.
      t([&] { throw std::out_of_range("index"); });
      t([&] { done.push_back("branch"); });
    }
  }
  EXPECT_EQ(done, (std::vector<std::string>{"a0", "b0", "b1", "a2", "b2", "branch"}));
  ASSERT_EQ(reporter.calls.size(), 2u);
  EXPECT_EQ(reporter.calls[0].first, 11);
  EXPECT_EQ(reporter.calls[1].first, rt::kSubscriptOutOfRange);
  EXPECT_EQ(rt::trap_globals().error_number, rt::kSubscriptOutOfRange);
  EXPECT_EQ(t.last_error(), rt::kSubscriptOutOfRange);
}

TEST(Trap, ValueGivesTheFallbackWhenSkipped) {
  ScriptedReporter reporter({kIgnore, kIgnore, kRetry});
  rt::Trap t("proc ");
  EXPECT_EQ(t.value([] { return 7; }), 7);
  // The return type is spelled out because a lambda that just raises has no return statement to
  // deduce int from.
  EXPECT_EQ(t.value([]() -> int { rt::raise(13); }, -1), -1);
  // Without a fallback argument, a skipped statement yields a value-initialised result, here the
  // empty string.
  EXPECT_EQ(t.value([]() -> std::string { rt::raise(13); }), "");
  // Retried until it works.
  int runs = 0;
  // The first run raises and takes the last queued answer, Retry; the second returns 2.5, so the
  // fallback 0 is not used.
  EXPECT_DOUBLE_EQ(t.value([&] {
    if (++runs == 1) rt::raise(62);
    return 2.5;
  }, 0), 2.5);
  EXPECT_EQ(runs, 2);
}

TEST(Trap, ProbesPassOverExpectedNumbersAtTheProbedStatement) {
  ScriptedReporter reporter;
  rt::Trap t("tomadatos ");
  int missing = 0;
  // Arming sets the variable to 1 straight away. The trap then watches it and turns it to -1 when
  // one of the listed numbers occurs.
  t.probe(missing, {53, 76});
  EXPECT_EQ(missing, 1);
  int after = 0;
  // Passing over still means the statement did not finish, hence false, even though no report is
  // made.
  EXPECT_FALSE(t([] { rt::raise(76); }));
  t([&] { ++after; });
  EXPECT_EQ(missing, -1);
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(reporter.calls.empty());
  // A number that was passed over is recorded all the same, so the code after the statement can
  // look at it.
  EXPECT_EQ(rt::trap_globals().error_number, 76);

  // Fired once, the probe no longer holds: the same number is reported.
  t([] { rt::raise(53); });
  ASSERT_EQ(reporter.calls.size(), 1u);
  EXPECT_EQ(reporter.calls[0].first, 53);

  // Armed again but cleared by the procedure after its statement.
  t.probe(missing, {53});
  // Writing to the variable is enough to disarm the probe, because the trap looks at its value
  // when the failure happens and not when it was armed.
  missing = 0;
  t([] { rt::raise(53); });
  EXPECT_EQ(reporter.calls.size(), 2u);

  // Numbers it does not expect are reported while it is armed.
  t.probe(missing, {53});
  t([] { rt::raise(70); });
  EXPECT_EQ(reporter.calls.size(), 3u);
  // A number outside the list neither fires the probe nor disarms it.
  EXPECT_EQ(missing, 1);
}

TEST(Trap, ASecondProbeWithItsOwnValues) {
  ScriptedReporter reporter;
  rt::Trap t("limpia ");
  int flag = 0;
  // The last two arguments are the value that arms the rule and the value it leaves behind. Both
  // rules watch the same flag, so the flag's current value selects which one applies.
  t.pass_over(flag, {53}, 1, -1);
  t.pass_over(flag, {53, 70}, 2, -2);
  // With the flag at 2 the second rule applies, and its list includes 70, so the flag becomes -2
  // without a report.
  flag = 2;
  t([] { rt::raise(70); });
  EXPECT_EQ(flag, -2);
  flag = 1;
  t([] { rt::raise(70); });  // the value-1 probe does not expect 70
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(reporter.calls.size(), 1u);
}

TEST(Trap, SuppressNextErrorSwallowsExactlyOneFailure) {
  ScriptedReporter reporter;
  auto& g = rt::trap_globals();
  // The second argument makes this trap honour suppress_next_error; the flag has no effect on
  // traps built without it.
  rt::Trap curve("curva ", true);
  g.suppress_next_error = 1;
  EXPECT_FALSE(curve([] { rt::raise(6); }));
  // The flag is used up by one failure, which is why the next one, 11, is reported.
  EXPECT_EQ(g.suppress_next_error, 0);
  EXPECT_TRUE(reporter.calls.empty());
  EXPECT_EQ(g.error_number, 6);
  curve([] { rt::raise(11); });
  EXPECT_EQ(reporter.calls.size(), 1u);

  // A trap that does not honour it reports and leaves the flag alone.
  rt::Trap other("otra ");
  g.suppress_next_error = 1;
  other([] { rt::raise(6); });
  EXPECT_EQ(reporter.calls.size(), 2u);
  EXPECT_EQ(g.suppress_next_error, 1);

  // Probes are tested first: a probed failure leaves the flag set.
  int missing = 0;
  // The probe takes the 53 first, so the suppression stays available for a later failure.
  curve.probe(missing, {53});
  curve([] { rt::raise(53); });
  EXPECT_EQ(missing, -1);
  EXPECT_EQ(g.suppress_next_error, 1);
}

TEST(Trap, DrawingRoutinesPassOverEveryOverflowAndReportTheRest) {
  ScriptedReporter reporter;
  rt::Trap draw("dibujo ");
  int restarts = 0;
  // Needs no flag and does not wear out: the callback runs at each listed failure, three times in
  // the loop below.
  draw.pass_over_always({6}, [&] { ++restarts; });
  int after = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(draw([] { rt::raise(6); }));
    draw([&] { ++after; });
  }
  EXPECT_EQ(restarts, 3);
  EXPECT_EQ(after, 3);
  EXPECT_TRUE(reporter.calls.empty());
  EXPECT_EQ(rt::trap_globals().error_number, 6);
  draw([] { rt::raise(9); });
  ASSERT_EQ(reporter.calls.size(), 1u);
  EXPECT_EQ(reporter.calls[0].first, 9);
}

TEST(Trap, WithoutAReporterTheFailurePropagates) {
  // Cleared by hand, as this test has no ScriptedReporter to do it and needs the state without any
  // reporter.
  rt::set_reporter({});
  rt::trap_globals() = {};
  ASSERT_FALSE(rt::has_reporter());
  rt::Trap t("proc ");
  EXPECT_EQ(error_of([&] { t([] { rt::raise(62); }); }), 62);
  // The number is recorded before the failure leaves the trap.
  EXPECT_EQ(rt::trap_globals().error_number, 62);
  // It keeps its own words, and other failures arrive as their number.
  try {
    t([] { rt::raise(53, "c:\\K_T_R\\data\\jdatos.dat"); });
    // Reached only if the trap lets the statement end without throwing, which would lose the
    // failure.
    ADD_FAILURE() << "the failure was swallowed";
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.detail(), "c:\\K_T_R\\data\\jdatos.dat");
  }
  // The foreign exception reaches the caller under its mapped number, as it would have reached a
  // reporter.
  EXPECT_EQ(error_of([&] { t([] { throw std::out_of_range("at"); }); }), rt::kSubscriptOutOfRange);
  rt::trap_globals() = {};
}

TEST(Trap, AbortEndsTheProcedure) {
  // Abort is not a return value: the reporter throws ProgramEnd, which must pass through the trap
  // without being handled as one more failed statement.
  rt::set_reporter([](int&, std::string&) -> int { throw rt::ProgramEnd{3}; });
  rt::Trap t("proc ");
  int next = 0;
  try {
    t([] { rt::raise(5); });
    t([&] { ++next; });
    ADD_FAILURE() << "the program went on after Abort";
  } catch (const rt::ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 3);
  }
  // Still 0, because the exception left the block before the second statement.
  EXPECT_EQ(next, 0);
  rt::set_reporter({});
  rt::trap_globals() = {};
}

TEST(Errors, NumbersOfFailures) {
  struct Case {
    const char* what;
    // An exception_ptr keeps the thrown type, so one table can hold unrelated exception classes;
    // rethrowing then gives error_number_of() the real object to examine.
    std::exception_ptr failure;
    int number;
  } cases[] = {
      {"run-time error", std::make_exception_ptr(rt::Error(76)), 76},
      {"index", std::make_exception_ptr(std::out_of_range("at")), 9},
      {"memory", std::make_exception_ptr(std::bad_alloc()), 7},
      {"overflow", std::make_exception_ptr(std::overflow_error("big")), 6},
      {"range", std::make_exception_ptr(std::range_error("big")), 6},
      {"anything else", std::make_exception_ptr(std::logic_error("?")), 5},
  };
  for (const auto& c : cases) {
    try {
      std::rethrow_exception(c.failure);
    } catch (const std::exception& e) {
      EXPECT_EQ(rt::error_number_of(e), c.number) << c.what;
    }
  }
  const rt::Error e(53, "c:\\K_T_R\\data\\jdatos.dat");
  EXPECT_EQ(e.detail(), "c:\\K_T_R\\data\\jdatos.dat");
  // Looks just for the number, leaving the wording of what() free to change.
  EXPECT_NE(std::string(e.what()).find("53"), std::string::npos);
}

TEST(Errors, StandardTextsInBothLanguages) {
  struct Case {
    int number;
    const char* spanish;  // code page 1252
    const char* english;
  } cases[] = {
      {53, "No se ha encontrado el archivo", "File not found"},
      {11, "Divisi\xF3n por cero", "Division by zero"},
      {63, "N\xFAmero de registro incorrecto", "Bad record number"},
      {55, "El archivo ya est\xE1 abierto", "File already open"},
      {32755, "Se ha seleccionado Cancelar", "Cancel was selected"},
      {12345, "Error definido por la aplicaci\xF3n o el objeto", "Application-defined or object-defined error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rt::error_text(c.number, 1), c.spanish) << c.number;
    EXPECT_EQ(rt::error_text(c.number, 2), c.english) << c.number;
    EXPECT_EQ(rt::error_text(c.number, 0), c.spanish) << c.number;  // only 2 is English
  }
  // Every number the run time names has a text of its own in both languages.
  const std::string fallback_es = rt::error_text(12345, 1), fallback_en = rt::error_text(12345, 2);
  for (int n : {3, 5, 6, 7, 9, 11, 13, 52, 53, 54, 55, 57, 58, 59, 61, 62, 63, 64, 67, 70, 75, 76, 91, 380, 429,
                440, 32755}) {
    EXPECT_NE(rt::error_text(n, 1), fallback_es) << n;
    EXPECT_NE(rt::error_text(n, 2), fallback_en) << n;
  }
}

}  // namespace
