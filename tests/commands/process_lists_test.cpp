// The process lists of the process commands: the catalogue walk, the
// operation line fields and the edit actions on a line.

#include <gtest/gtest.h>

#include <QListWidget>
#include <cstring>
#include <string>
#include <vector>

#include "commands/panel_process.h"
#include "machining/state.h"
#include "panel_fixture.h"
#include "platform/dialogs.h"
#include "view/pick_state.h"
#include "view/surface.h"

namespace {

std::string record(int16_t count, const std::string& text) {
  std::string r(75, ' ');
  std::memcpy(r.data(), &count, 2);
  r.replace(2, std::min<size_t>(text.size(), 73), text.substr(0, 73));
  return r;
}

TEST(ProcessCatalogue, TheWalkStopsAtTheEndMarkOrTheEndOfTheFile) {
  const std::string two = record(2, "A") + record(0, "op a1") + record(0, "op a2") + record(1, "B") + record(0, "op b1");
  struct Case {
    std::string bytes;
    int process;
    std::vector<std::string> first_words;
    int64_t stopped;
  };
  for (const Case& c : std::vector<Case>{
           {two + record(-1234, ""), 1, {"op b1"}, 0},
           {two + record(-1234, ""), 0, {"op a1", "op a2"}, 0},
           {two + record(-1234, ""), 2, {}, 0},
           {record(0, "empty") + record(-1234, ""), 0, {}, 0},
           // No end mark: the walk ends with the file and says where.
           {two, 1, {"op b1"}, 6},
           // A count running past the end keeps what is there.
           {record(5, "A") + record(0, "op a1"), 0, {"op a1"}, 1},
           {"", 0, {}, 1},
       }) {
    int64_t stopped = -1;
    const auto lines = commands::process_lines(c.bytes, c.process, stopped);
    std::vector<std::string> words;
    for (const auto& l : lines) words.push_back(rt::trim(l));
    EXPECT_EQ(words, c.first_words) << c.process;
    EXPECT_EQ(stopped, c.stopped) << c.process;
  }
}

TEST(ProcessCatalogue, LineFieldsAreWrittenAndReadByColumn) {
  std::string line(53, ' ');
  commands::put_field(line, 14, 10, "DIAMETRO:");
  commands::put_field(line, 24, 10, "12.5");
  commands::put_field(line, 34, 10, "SOBREESP:");
  commands::put_field(line, 44, 10, "123456789012");
  EXPECT_EQ(line.substr(23, 10), "12.5      ");
  EXPECT_EQ(line.substr(43, 10), "1234567890");
  EXPECT_EQ(commands::line_value(line, "DIAM"), 12.5);
  EXPECT_EQ(commands::line_value(line, "SOBRE"), 1234567890.0);
  EXPECT_EQ(commands::line_value(line, "NONE"), 0.0);
}

class ProcessLists : public PanelTest {
 protected:
  ProcessLists() {
    auto& m = machining::state();
    m.chosen_process_index = 0;
    m.current_process_item = m.process_item_max = 0;
    commands::state().current_command = 57;
    // Arming the command fills the five edit actions.
    QListWidget* actions = forms::Vorlan().procesoptions;
    while (actions->count() < 5) actions->addItem(QString::number(actions->count()));
    list()->clear();
    list()->addItem(QString(73, QLatin1Char(' ')));
  }
  static QListWidget* list() { return forms::Vorlan().proceso; }
  static std::string line(int row) { return rt::from_qstring(list()->item(row)->text()); }
  void act(int action) {
    forms::Vorlan().procesoptions->setCurrentRow(action);
    commands::procesoptions_Click();
  }
};

TEST_F(ProcessLists, SettingUpTheBlankLineAndKeepingItOnAnEmptyAnswer) {
  ASSERT_TRUE(started);
  drive.boxes().queue(std::string("12,5"));
  drive.boxes().queue(std::string(" 0,3"));
  act(0);
  const std::string set = line(0);
  EXPECT_EQ(set.substr(0, 12).find(frame::text(3334)), 0u);
  EXPECT_EQ(commands::line_value(set, frame::text(3328)), 12.5);
  EXPECT_EQ(commands::line_value(set, frame::text(3331)), 0.3);
  ASSERT_EQ(list()->count(), 2);
  EXPECT_EQ(line(1), std::string(73, ' '));
  EXPECT_EQ(machining::state().process_item_max, 1);
  // The operation values the panel hands to the job.
  EXPECT_EQ(commands::operation_values(set), (std::pair<double, double>{12.5, 0.3}));

  // An empty answer keeps the line as it was (no diameter 0).
  machining::state().current_process_item = 0;
  drive.boxes().queue(std::string());
  act(2);
  EXPECT_EQ(line(0), set);
  drive.boxes().queue(std::string("8"));
  act(2);
  EXPECT_EQ(commands::line_value(line(0), frame::text(3328)), 8);
  // An answer that is no number is refused with a message and stores
  // nothing (never a diameter 0); one that begins with a number is read.
  const std::string eight = line(0);
  for (const char* answer : {"abc", "-", "x12", ","}) {
    SCOPED_TRACE(answer);
    drive.boxes().queue(std::string(answer));
    const size_t asked = drive.boxes().count();
    act(2);
    EXPECT_EQ(line(0), eight);
    ASSERT_EQ(drive.boxes().count(), asked + 2);
    EXPECT_EQ(drive.boxes().asked(asked + 1).text().rfind(frame::text(8001), 0), 0u);
  }
  drive.boxes().queue(std::string("6 mm"));
  act(2);
  EXPECT_EQ(commands::line_value(line(0), frame::text(3328)), 6);
  // An empty answer to the blank line's diameter leaves it blank, no line added.
  machining::state().current_process_item = 1;
  drive.boxes().queue(std::string());
  act(1);
  EXPECT_EQ(line(1), std::string(73, ' '));
  EXPECT_EQ(list()->count(), 2);
  // Clearing keeps the list's length.
  machining::state().current_process_item = 0;
  act(4);
  EXPECT_EQ(line(0), std::string(33, ' '));
  EXPECT_EQ(list()->count(), 2);
  // Changing the diameter of a line of no kind is refused.
  drive.boxes().queue(std::string("3"));
  const size_t shown = drive.boxes().count();
  act(2);
  EXPECT_EQ(drive.boxes().asked(shown).text(), frame::text(3338));
  EXPECT_EQ(line(0), std::string(33, ' '));
}

TEST_F(ProcessLists, TheValueBoxOpensAtTheLastPointerPositionOverTheDrawing) {
  ASSERT_TRUE(started);
  view::DrawingSurface* surface = forms::Vorlan().Picture1;
  ASSERT_NE(surface, nullptr);
  surface->resize(400, 300);
  surface->set_scale(-1000, -1000, 2000, 2000);
  const QPoint origin = surface->mapToGlobal(QPoint(0, 0));
  struct Case {
    double x, y;
    int px, py;  // pixels inside the surface
  };
  for (const Case& c : {Case{-1000, -1000, 0, 0}, Case{0, 0, 200, 150}, Case{500, -500, 300, 75}}) {
    SCOPED_TRACE(c.x);
    view::pick().mouse_position = {c.x, c.y};
    list()->clear();
    list()->addItem(QString(73, QLatin1Char(' ')));
    machining::state().current_process_item = machining::state().process_item_max = 0;
    drive.boxes().queue(std::string());
    const size_t asked = drive.boxes().count();
    act(0);
    ASSERT_EQ(drive.boxes().count(), asked + 1);
    const auto& box = drive.boxes().asked(asked).input;
    EXPECT_EQ(box.x_twips, std::max(0, (origin.x() + c.px) * platform::kTwipsPerPixel));
    EXPECT_EQ(box.y_twips, std::max(0, (origin.y() + c.py) * platform::kTwipsPerPixel));
  }
}

TEST_F(ProcessLists, NoProcessChosenIsTold) {
  ASSERT_TRUE(started);
  machining::state().chosen_process_index = -1;
  act(0);
  ASSERT_EQ(drive.boxes().count(), 1u);
  EXPECT_EQ(drive.boxes().asked(0).text(), frame::text(3324));
}

}  // namespace
