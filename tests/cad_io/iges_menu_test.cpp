// The IGES item of the file menu and the IGES output as the user meets
// them: the chooser, the entity list or the direct import, the messages, the
// work list and the written file.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>

#include <fstream>

#include "../geometry/geo_fixture.h"
#include "cad_io/iges_convert.h"
#include "cad_io/iges_menu.h"
#include "cad_io/iges_preread.h"
#include "cad_io/iges_writer.h"
#include "cad_io/output_writers.h"
#include "geometry/segments.h"
#include "forms/forms.h"
#include "iges_compose.h"

namespace {

class IgesMenu : public GeoTest {
 protected:
  std::string write_iges(const std::string& text) {
    const auto p = drive.host("c:\\K_T_R\\temp\\in.igs");
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // A fresh IGES session in this mode, the file waiting in the open dialog.
  void choose_file(int mode) {
    frame::state().app_mode = mode;
    cad_io::iges_session() = {};
    drive.boxes().queue(rt::Bytes(write_iges(file)));
  }
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& r : drive.boxes().records())
      if (r.kind == platform::ScriptedDialogs::Record::kMessage) out.push_back(r.message.text);
    return out;
  }
  const std::string file = iges_compose({{110, "0,0,0,10,0,0"}, {110, "0,0,0,0,10,0"}, {116, "1,2,3,0"}});
};

}  // namespace

TEST_F(IgesMenu, DirectImportConvertsEverythingAndWritesTheWorkList) {
  ASSERT_TRUE(started);
  choose_file(17);
  cad_io::leeiges_Click();
  EXPECT_EQ(geometry::model().curve_count, 2);
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], 1);
  EXPECT_TRUE(messages().empty()) << messages().front();  // no start or end message here
  EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\igesinter.dat"), cad_io::iges_work_list_text(cad_io::iges_preread(file, 17)));
  EXPECT_EQ(cad_io::iges_session().iges_file_loaded, 0);
}

// The work list is made before the file is judged: a refused file leaves it
// too, and it is gone at exit.
TEST_F(IgesMenu, TheWorkListOfARefusedFileIsDeletedAtExit) {
  ASSERT_TRUE(started);
  frame::state().app_mode = 17;
  cad_io::iges_session() = {};
  drive.boxes().queue(rt::Bytes(write_iges("not an IGES file\n")));
  cad_io::leeiges_Click();
  EXPECT_EQ(geometry::model().curve_count, 0);
  ASSERT_TRUE(drive.exists("c:\\K_T_R\\temp\\igesinter.dat"));
  forms::delete_working_files();
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\igesinter.dat"));
}

TEST_F(IgesMenu, ListedEntitiesWaitForTheAcceptButtonAndRowsSwitchOff) {
  ASSERT_TRUE(started);
  choose_file(2);
  cad_io::leeiges_Click();
  EXPECT_EQ(geometry::model().curve_count, 0);
  QTableWidget* grid = forms::misco().flex1;
  ASSERT_NE(grid->item(2, 2), nullptr);
  EXPECT_EQ(grid->item(2, 2)->text(), "110");
  EXPECT_EQ(grid->item(3, 2)->text(), "116");
  cad_io::iges_list_toggle(1);  // the first line stays out
  EXPECT_EQ(grid->item(1, 6)->text(), "NO");
  cad_io::iges_import_listed();
  ASSERT_EQ(geometry::model().curve_count, 1);
  const int b = geometry::model().curve_table.at(10, 1);
  EXPECT_NEAR(geometry::geo_get(geometry::geo_int(b + 16) + 8 + 2 + 1), 10.0, 1e-12);  // y of the direction
  const auto m = messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], frame::text(1370));
  EXPECT_EQ(m[1], frame::text(1374));
}

TEST_F(IgesMenu, RefusedFileImportsNothingAndCancelChangesNothing) {
  ASSERT_TRUE(started);
  frame::state().app_mode = 17;
  cad_io::iges_session() = {};
  drive.boxes().queue(rt::Bytes(""));
  int status = 0;
  cad_io::iges_previo(status);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(messages().empty());
  // No terminate record: text 2012, nothing imported.
  drive.boxes().queue(rt::Bytes(write_iges(file.substr(0, file.rfind("S0000001G")))));
  cad_io::leeiges_Click();
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], frame::text(2012) + " (in.igs)");
  EXPECT_EQ(geometry::model().curve_count, 0);
  // An entity refused on its order names the order, its DE and the file.
  std::string order31 = "30,30,0,0,1,0,";
  for (int k = 0; k < 62; ++k) order31 += k < 31 ? "0," : "1,";
  for (int k = 0; k < 31; ++k) order31 += "1,";
  for (int k = 0; k < 31; ++k) order31 += std::to_string(k) + ",0,0,";
  order31 += "0,1,0,0,1";
  drive.boxes().queue(rt::Bytes(write_iges(iges_compose({{126, order31}, {110, "0,0,0,1,0,0"}}))));
  cad_io::leeiges_Click();
  EXPECT_EQ(messages().back(), frame::text(1381) + "1 (31) (in.igs)");
  EXPECT_EQ(geometry::model().curve_count, 1);
}

TEST_F(IgesMenu, StoredCurveWrittenAtOneDegreeIsReadBack) {
  ASSERT_TRUE(started);
  const int c = add_curve({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 1, 0}, {1, 2, 0}}});
  ASSERT_EQ(c, 1);
  // As the panel's IGES output writes a stored curve.
  cad_io::IgesWriter w(cad_io::iges_writer_texts("out.igs"));
  w.curve(cad_io::iges_curve_poles(geometry::read_segments(geometry::model().curve_table.at(10, c))));
  const cad_io::IgesPreRead pre = cad_io::iges_preread(w.finish(), 2);
  EXPECT_EQ(pre.refusal, 0);
  // Orders 3 and 2 at one common degree, meeting smoothly: one entity.
  ASSERT_EQ(pre.listed.size(), 1u);
  const cad_io::IgesConverter conv(pre.file, 0.01, nullptr);
  const auto curve = conv.curve(pre.work[0].sequence, cad_io::identity_matrix());
  ASSERT_EQ(curve.blocks.size(), 2u);
  EXPECT_EQ(curve.blocks[1].nu, 3);
  const auto joint = curve.blocks[0].point(1.0), end = curve.blocks[1].point(1.0);
  EXPECT_NEAR(joint[0], 1.0, 1e-9);
  EXPECT_NEAR(joint[1], 1.0, 1e-9);
  EXPECT_NEAR(end[0], 2.0, 1e-9);
  EXPECT_NEAR(end[1], 3.0, 1e-9);
}

TEST_F(IgesMenu, TheFileMenuItemAndTheListButtonReachTheImport) {
  ASSERT_TRUE(started);
  choose_file(2);
  forms::Vorlan().leevda[2]->trigger();
  ASSERT_GE(drive.boxes().count(), 1u);
  EXPECT_EQ(drive.boxes().asked(0).file.filter, frame::text(2011));
  EXPECT_TRUE(forms::misco().Command1[0]->isVisibleTo(&forms::misco()));
  forms::misco().Command1[0]->click();
  EXPECT_EQ(geometry::model().curve_count, 2);
}
