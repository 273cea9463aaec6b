// The re-pass sequence form: the list of saved sets it lays out in the list
// panel, the choice among its three buttons, a listed set taken from the
// panel, and the refusals of Aceptar, which leave the path files alone.

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QPalette>
#include <filesystem>
#include <string>

#include "cad_io/file_menu.h"
#include "commands/repass_form.h"
#include "forms/flex_grid.h"
#include "forms/repasos.h"
#include "frame/command_state.h"
#include "measurement/misco_panel.h"
#include "job_esc.h"
#include "machining/jobs.h"
#include "machining/tool_path_records.h"
#include "machining/repass_sets.h"
#include "machining/state.h"
#include "panel_fixture.h"

namespace {

const std::string kTemp = "c:\\K_T_R\\temp\\";

class RepassForm : public PanelTest {
 protected:
  RepassForm() {
    machining::state() = {};
    // Set 1 as a machining job saved it; set 2 is not a set.
    drive.write_text(kTemp + "rpsguard.1", rt::to_utf8(frame::text(4139)) + "\n1\n5.2\n.2\n0\n2\n0\n" +
                                              rt::to_utf8(frame::text(1095)) +
                                              "\nrepasu.1 3\nrepasu.1 .5\nrepasu.1 4\nrepasu.1 .5\n");
    drive.write_text(kTemp + "rpsguard.2", "something else\n");
    machining::state().repass_set_count = 2;
  }
  static bool red(int b) { return forms::Repasos().Command1.at(b)->palette().color(QPalette::Button) == QColor(128, 0, 0); }
  // A straight line of 100 as the current and contour curve.
  bool line_contour_chosen() {
    if (add_curve({{{0, 0, 0}, {100, 0, 0}}}) != 1) return false;
    frame::state().int_settings[frame::kCurrentCurve] = 1;
    frame::state().int_settings[frame::kContourCurve] = 1;
    return true;
  }
  const platform::ScriptedDialogs::Record& last_box() { return drive.boxes().asked(drive.boxes().count() - 1); }
};

TEST_F(RepassForm, TheListShowsEachSavedSetAndARowIsTakenFromThePanel) {
  ASSERT_TRUE(started);
  frame::state().app_mode = 18;
  auto& m = machining::state();
  // No active set fixed: the second button marks the first.
  commands::repasosCommand1_Click(1);
  EXPECT_TRUE(red(0));
  EXPECT_FALSE(red(1));
  commands::repasosCommand1_Click(2);
  EXPECT_TRUE(red(2));
  EXPECT_FALSE(red(0));
  forms::FlexGrid& g = *forms::misco().flex1;
  ASSERT_EQ(g.rows(), 10);
  ASSERT_EQ(g.cols(), 6);
  EXPECT_EQ(g.text(0, 1), frame::text(4136));
  EXPECT_EQ(g.text(0, 5), "Lado");
  const std::vector<rt::Bytes> set1 = {frame::text(1095), " 10.4", " .2", " 0", " 2"};
  const std::vector<rt::Bytes> set2 = {"", " 0", " 0", " 0", " 0"};
  for (int c = 1; c <= 5; ++c) {
    EXPECT_EQ(g.text(1, c), set1[size_t(c - 1)]) << c;
    EXPECT_EQ(g.text(2, c), set2[size_t(c - 1)]) << c;
  }
  EXPECT_TRUE(forms::misco().Command1.at(0)->isHidden());
  EXPECT_EQ(forms::misco().Command1.at(3)->text(), rt::to_qstring(frame::text(4140)));
  // A click on row 1 puts its set in force and draws its passes.
  g.setCurrentCell(1, 1);
  measurement::flex1_Click();
  EXPECT_EQ(m.repass_count, 1);
  EXPECT_DOUBLE_EQ(geometry::model().current_radius, 5.2);
  EXPECT_EQ(drive.read(kTemp + "repasu.1"), "3\r\n.5\r\n4\r\n.5\r\n");
  measurement::miscoCommand1_Click(3);
  EXPECT_EQ(m.selected_repass_set, 1);
  EXPECT_EQ(m.chosen_repass_row, 0);
  EXPECT_TRUE(forms::misco().isHidden());
  // Opened to fix the active set, Cancelar there clears the fixed one.
  m.chosen_repass_row = 2;
  commands::repasosCommand1_Click(4);
  measurement::miscoCommand1_Click(5);
  EXPECT_EQ(m.chosen_repass_row, 0);
  EXPECT_EQ(m.selected_repass_set, 1);
  // More sets than nine rows: one row each.
  m.repass_set_count = 12;
  for (int k = 3; k <= 12; ++k) drive.write_text(kTemp + "rpsguard." + std::to_string(k), "x\n");
  commands::repasosCommand1_Click(2);
  EXPECT_EQ(g.rows(), 13);
}

// Sets saved by a machining job and by a re-pass, listed in each re-pass
// application: a click on a row marks it and puts its set back into the
// working files, a row whose set file is gone says so and leaves them, and
// the row taken with the panel's button is the set Aceptar restores.
TEST_F(RepassForm, SetsSavedByJobsAreListedRestoredAndTakenInEachApplication) {
  ASSERT_TRUE(started);
  auto& m = machining::state();
  auto& radius = geometry::model().current_radius;
  auto save = [&](int command, double r, int side, const std::string& zone1, const std::string& zone2) {
    frame::command_state().current_command = command;
    radius = r;
    m.tool_side = side;
    drive.write_text(kTemp + "repasu.1", zone1);
    drive.write_text(kTemp + "repasu.2", zone2);
    drive.write_text(kTemp + "entrer.1", "");
    drive.write_text(kTemp + "entrer.2", "");
    drive.write_text(kTemp + "zonasmec.1", "1\n");
    machining::guardarepas(zone2.empty() ? 1 : 2);
  };
  m.repass_set_count = 0;
  m.machining_allowance_a = .5;
  m.machining_allowance_b = .25;
  save(39, 4, 1, "1\n2\n", "");
  save(45, 6, 2, "7\n8\n", "9\n");
  ASSERT_EQ(m.repass_set_count, 2);
  forms::FlexGrid& g = *forms::misco().flex1;
  const int marked = forms::rgb(128, 0, 0);

  for (const int mode : {3, 18, 20}) {
    SCOPED_TRACE(mode);
    frame::state().app_mode = mode;
    m.chosen_repass_row = 0;
    frame::state().int_settings[frame::kCurrentCurve] = 0;
    commands::repasosCommand1_Click(4);
    ASSERT_TRUE(forms::misco().isVisible());
    const std::vector<std::vector<rt::Bytes>> rows = {{frame::text(1095), " 8", " .5", " .25", " 1"},
                                                      {frame::text(1096), " 12", " .5", " .25", " 2"}};
    for (int r = 1; r <= 2; ++r)
      for (int c = 1; c <= 5; ++c) EXPECT_EQ(g.text(r, c), rows[size_t(r - 1)][size_t(c - 1)]) << r << "," << c;
    // Fitted to its rows with its buttons under them, clear of the main
    // window's menus.
    forms::miscoForm& p = forms::misco();
    EXPECT_LE(p.width() - g.width(), 100 / 15 + 1);
    EXPECT_GE(p.Command1.at(3)->y(), g.geometry().bottom());
    EXPECT_LE(p.Command1.at(3)->geometry().bottom(), p.height());
    QMenuBar* menus = forms::Vorlan().menuBar();
    EXPECT_FALSE(p.frameGeometry().intersects(QRect(menus->mapToGlobal(QPoint(0, 0)), menus->size())));

    drive.write_text(kTemp + "repasu.1", "left over\n");
    g.setCurrentCell(2, 3);
    measurement::flex1_Click();
    EXPECT_EQ(g.cell_back_color(2, 0), marked);
    EXPECT_EQ(g.col(), 0);
    EXPECT_DOUBLE_EQ(radius, 6);
    EXPECT_EQ(m.repass_count, 2);
    EXPECT_EQ(drive.read(kTemp + "repasu.1"), "7\r\n8\r\n");
    EXPECT_EQ(drive.read(kTemp + "repasu.2"), "9\r\n");
    g.setCurrentCell(1, 2);
    measurement::flex1_Click();
    EXPECT_EQ(g.cell_back_color(1, 0), marked);
    EXPECT_NE(g.cell_back_color(2, 0), marked);
    EXPECT_DOUBLE_EQ(radius, 4);
    EXPECT_EQ(drive.read(kTemp + "repasu.1"), "1\r\n2\r\n");

    // The file of set 2 is gone: the click says so, the working files stay.
    const auto set2 = drive.host(kTemp + "rpsguard.2");
    std::filesystem::rename(set2, set2.string() + ".away");
    const size_t before = drive.boxes().count();
    g.setCurrentCell(2, 1);
    measurement::flex1_Click();
    ASSERT_EQ(drive.boxes().count(), before + 1);
    EXPECT_EQ(last_box().message.text, frame::text(1103));
    EXPECT_DOUBLE_EQ(radius, 4);
    EXPECT_EQ(drive.read(kTemp + "repasu.1"), "1\r\n2\r\n");
    std::filesystem::rename(set2.string() + ".away", set2);

    // Row 2 taken as the fixed set; Aceptar with the fixed set restores it
    // before it finds no contour chosen.
    g.setCurrentCell(2, 1);
    measurement::flex1_Click();
    measurement::miscoCommand1_Click(3);
    EXPECT_EQ(m.chosen_repass_row, 2);
    EXPECT_FALSE(forms::misco().isVisible());
    g.setCurrentCell(1, 1);
    measurement::flex1_Click();
    commands::repasosCommand1_Click(1);
    commands::repasosCommand1_Click(3);
    EXPECT_EQ(last_box().message.text, frame::text(4132));
    EXPECT_DOUBLE_EQ(radius, 6);
    EXPECT_EQ(drive.read(kTemp + "repasu.2"), "9\r\n");
  }
}

TEST_F(RepassForm, AceptarIsRefusedWithoutASetAContourOrAJobAndKeepsThePaths) {
  ASSERT_TRUE(started);
  ASSERT_EQ(add_curve({{{0, 0, 0}, {100, 0, 0}}}), 1);
  frame::state().app_mode = 3;
  auto& s = frame::state();
  auto& m = machining::state();
  s.int_settings[frame::kToolPathElementCount] = 4;
  s.int_settings[frame::kToolPathRecordCount] = 40;
  const struct {
    int button, fixed, counter, curve, job;
    int text;
  } cases[] = {
      // The fixed set chosen, then unfixed.
      {1, 0, 1, 1, 1, 4131},
      // The last set when none was saved: set 0 does not exist.
      {0, 0, 0, 1, 1, 1103},
      {0, 0, 1, 0, 1, 4132},
      {0, 0, 1, 1, 0, 4133},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    m.chosen_repass_row = 1;
    commands::repasosCommand1_Click(c.button);
    m.chosen_repass_row = c.fixed;
    m.repass_set_count = c.counter;
    s.int_settings[frame::kCurrentCurve] = c.curve;
    m.job_record_written = c.job;
    const size_t before = drive.boxes().count();
    commands::repasosCommand1_Click(3);
    ASSERT_EQ(drive.boxes().count(), before + 1);
    EXPECT_EQ(last_box().message.text, frame::text(c.text));
    EXPECT_EQ(s.int_settings[frame::kToolPathElementCount], 4);
    EXPECT_EQ(s.int_settings[frame::kToolPathRecordCount], 40);
  }
  // A restore that failed leaves the fixed set's number as it was.
  m.chosen_repass_row = 2;
  commands::repasosCommand1_Click(1);
  commands::repasosCommand1_Click(3);
  EXPECT_EQ(last_box().message.text, frame::text(1102));
  EXPECT_EQ(m.chosen_repass_row, 2);
}

// The re-pass's own questions: an empty diameter or Cancel at the
// confirmation ends the job with the re-pass set still in force.
TEST_F(RepassForm, ACancelledRePassKeepsTheSetInForce) {
  ASSERT_TRUE(started);
  ASSERT_TRUE(line_contour_chosen());
  auto& s = frame::state();
  auto& m = machining::state();
  geometry::model().current_radius = 5;
  const struct {
    std::vector<platform::ScriptedDialogs::Reply> answers;
  } cases[] = {{{rt::Bytes()}}, {{rt::Bytes("3"), platform::kCancel}}};
  for (const auto& c : cases) {
    m.job_record_written = 1;
    m.repass_count = 2;
    for (const auto& a : c.answers) drive.boxes().queue(a);
    cad_io::state().operation_cancelled = 0;
    commands::state().current_command = 45;
    int result = 0;
    machining::opciones_mecanizado(result);
    EXPECT_EQ(m.job_stopped, 0);
    EXPECT_EQ(cad_io::state().operation_cancelled, -1);
    EXPECT_EQ(m.repass_count, 2);
    EXPECT_EQ(geometry::model().current_radius, 5);
    EXPECT_EQ(s.int_settings[frame::kToolPathElementCount], 0);
    EXPECT_EQ(drive.boxes().pending(), 0u);
  }
}

// Esc during a re-pass ends it as cancelled: the message says so, the
// element it began stays hidden, the tool and the set in force are the ones
// before it, zone files included, so the re-pass can be run again.
TEST_F(RepassForm, ARePassStoppedWithEscKeepsTheSetInForce) {
  ASSERT_TRUE(started);
  ASSERT_TRUE(line_contour_chosen());
  auto& s = frame::state();
  auto& m = machining::state();
  s.int_settings[frame::kRepassPathFlag] = 1;
  geometry::model().current_radius = 5;
  m.job_record_written = 1;
  m.repass_count = 1;
  const std::string zone = "1\r\n0\r\n1\r\n1\r\n";
  drive.write_text(kTemp + "repasu.1", "1\n0\n1\n1\n");
  drive.write_text(kTemp + "entrer.1", "");
  drive.boxes().queue(rt::Bytes("3"));
  drive.boxes().queue(platform::kYes);
  run_job_pressing_esc(45);
  EXPECT_EQ(last_box().message.text, frame::text(884));
  EXPECT_EQ(m.job_stopped, 1);
  EXPECT_EQ(m.repass_count, 1);
  EXPECT_EQ(s.int_settings[frame::kRepassPathFlag], 1);
  EXPECT_EQ(geometry::model().current_radius, 5);
  EXPECT_EQ(drive.read(kTemp + "repasu.1"), zone);
  ASSERT_EQ(s.int_settings[frame::kToolPathElementCount], 1);
  const auto element = machining::tool_path_index_layout.decode(drive.read(machining::kToolPathIndexFile));
  EXPECT_EQ(element.element_flag, 0);
  EXPECT_EQ(drive.boxes().pending(), 0u);
}

}  // namespace
