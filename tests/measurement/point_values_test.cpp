// Values typed for a measuring point that the point files' 4-byte reals
// cannot hold, however far past them they lie: the grid's factor boxes and
// the displacement dialog tell them with the field's range, and neither file
// changes.

#include <string>
#include <vector>

#include "correction/measured_points.h"
#include "correction/state.h"
#include "forms/desplazamientos.h"
#include "forms/forms.h"
#include "frame/texts.h"
#include "frame/typed_fields.h"
#include "measurement/displacement.h"
#include "measurement/misco_panel.h"
#include "measurement/points_state.h"
#include "measurement_fixture.h"

namespace {

using correction::MeasuredPointRecord;

class PointValues : public MeasurementTest {
 protected:
  PointValues() { started = start_correction(); }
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
  // Typed as a user types: each change of the text runs the coupling.
  void type(int k, const std::string& text) {
    for (size_t n = 1; n <= text.size(); ++n)
      forms::Desplazamientos().Text1.at(k)->setText(QString::fromStdString(text.substr(0, n)));
  }
  std::string files() {
    return drive.read(correction::kEnteredPointsFile.path()) + drive.read(correction::kCompletedPointsFile.path());
  }

  bool started = false;
};

TEST_F(PointValues, AFactorPastTheRangeOfTheFilesIsToldWithItAndNothingChanges) {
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

// With an offset of 3 in X, a total typed past the range moves no offset and
// Accept refuses the total by name (1e400 read as 0 once took the point back
// to its nominal place without a word); an offset past the range is refused
// by its own name.
TEST_F(PointValues, ADisplacementPastTheRangeOfTheFilesMovesNoFieldAndIsToldByName) {
  ASSERT_TRUE(started);
  lay_out();
  const struct {
    int mode;  // 1 2D-XY, 2 3D
    int field;
    std::string typed;
  } cases[] = {{2, 3, "1e39"}, {2, 3, "1e400"}, {2, 3, "-1e400"}, {2, 3, std::string(5000, '9')},
               {1, 3, "1e400"}, {2, 0, "1e39"}, {2, 0, std::string(5000, '9')}, {1, 1, "-1e400"}};
  forms::DesplazamientosForm& d = forms::Desplazamientos();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.field) + " " + c.typed.substr(0, 8));
    correction::state().deviation_mode_3d = c.mode == 2 ? 1 : 0;
    correction::state().deviation_mode_2d_xy = c.mode == 1 ? 1 : 0;
    double_click(2, 2);
    ASSERT_TRUE(d.isVisible());
    type(0, "3");
    type(c.field, c.typed);
    const std::string before = files();
    const size_t shown = messages().size();
    measurement::desplazamientos_command_Click(0);
    ASSERT_EQ(messages().size(), shown + 1);
    const std::string name = frame::field_name(rt::from_qstring(d.Label1.at(c.field)->text()));
    EXPECT_NE(messages().back().find("\"" + name + "\""), std::string::npos) << messages().back();
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(d.isVisible());
    measurement::desplazamientos_close_box();
  }
}

}  // namespace
