// The factor boxes of the measured-points grid: a typed factor that the
// point files' 4-byte reals cannot hold is told with its range, however far
// past it lies, and neither file changes.

#include <string>
#include <vector>

#include "correction/measured_points.h"
#include "correction/state.h"
#include "forms/forms.h"
#include "frame/texts.h"
#include "frame/typed_fields.h"
#include "measurement/misco_panel.h"
#include "measurement/points_state.h"
#include "measurement_fixture.h"

namespace {

using correction::MeasuredPointRecord;

class PointFactor : public MeasurementTest {
 protected:
  PointFactor() {
    correction::state() = {};
    measurement::points_state() = {};
    started = !start(17);
    frame::state().app_mode = 17;
  }
  // Three points on a line, the middle one with its deviation applied.
  void lay_out() {
    std::vector<MeasuredPointRecord> records(3);
    forms::FlexGrid& g = *forms::misco().flex1;
    g.set_rows(1);
    g.set_cols(10);
    for (size_t i = 0; i < records.size(); ++i) {
      MeasuredPointRecord& r = records[i];
      r.nominal_x = r.current_x = 10.0f * float(i);
      r.direction_j = 1;
      r.fix_state = i == 1 ? 1 : 0;
      r.deviation_factor = 1;
      const std::string n = std::to_string(i + 1);
      g.add_item(n + "\tP" + n + "\t0\t1\t" + (i == 1 ? "SI" : "NO") + "\tSI");
    }
    correction::write_both_point_files(1, records);
    correction::state().correction_point_count = int(records.size());
  }
  void double_click(int row, int col) {
    forms::misco().flex1->set_current(row, col);
    measurement::flex1_DblClick();
  }
  std::string files() {
    return drive.read(correction::kEnteredPointsFile.path()) + drive.read(correction::kCompletedPointsFile.path());
  }

  bool started = false;
};

TEST_F(PointFactor, AFactorPastTheRangeOfTheFilesIsToldWithItAndNothingChanges) {
  ASSERT_TRUE(started);
  lay_out();
  const std::string too_many_digits(5000, '9');
  const struct {
    std::string typed;
    bool told;
  } cases[] = {{"1e39", true}, {"-1e39", true}, {"1e400", true}, {"-1e400", true}, {too_many_digits, true},
               {"abc", false}, {"nan", false}, {"inf", false}};
  // The factor of all points (heading row) and of the applied point 2, with
  // their box titles.
  const struct {
    int row;
    int title;
  } boxes[] = {{0, 1284}, {2, 1287}};
  for (const auto& box : boxes)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(box.row) + " " + c.typed.substr(0, 8));
      const std::string before = files();
      const size_t shown = messages().size();
      drive.boxes().queue(rt::Bytes(c.typed));
      drive.boxes().queue(rt::Bytes());  // Cancel when asked again
      double_click(box.row, 3);
      EXPECT_EQ(drive.boxes().pending(), 0u);
      const auto told = messages();
      ASSERT_EQ(told.size(), shown + (c.told ? 1 : 0));
      if (c.told) {
        EXPECT_NE(told.back().find("\"" + frame::field_name(frame::text(box.title)) + "\""), std::string::npos)
            << told.back();
      }
      EXPECT_EQ(files(), before);
      EXPECT_EQ(forms::misco().flex1->text(2, 3), "1");
    }
}

}  // namespace
