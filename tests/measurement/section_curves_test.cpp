// Section curves from the element list salida.sal.

#include <gtest/gtest.h>

#include <QListWidget>

#include <algorithm>

#include "measurement/section_curves.h"
#include "forms/forms.h"
#include "measurement_fixture.h"

namespace {

using namespace measurement;

std::string element(const std::string& name, const std::vector<std::array<double, 3>>& first,
                    const std::vector<std::array<double, 3>>& second, bool marker = true) {
  auto num = [](double v) { return rt::trim(rt::print_number(v)); };
  std::string out = "1, " + name + ", Seccion\r\n ----------------------- \r\nElemento: " + name + "\r\n   \r\n";
  out += "Primera lista\r\n";
  for (size_t j = 0; j < first.size(); ++j)
    out += " x-" + std::to_string(j + 1) + ": " + num(first[j][0]) + " y-" + std::to_string(j + 1) + ": " +
           num(first[j][1]) + " z-" + std::to_string(j + 1) + ": " + num(first[j][2]) + "\r\n";
  if (marker) out += "Segunda lista con direcciones\r\n";
  for (size_t j = 0; j < second.size(); ++j)
    out += " x-" + std::to_string(j + 1) + ": " + num(second[j][0]) + " y-" + std::to_string(j + 1) + ": " +
           num(second[j][1]) + " z-" + std::to_string(j + 1) + ": " + num(second[j][2]) + " i-1: 0 j-1: 0 k-1: 1\r\n";
  return out;
}

TEST(SectionCurves, SegmentsCarryTheQuarterTurnedUnitNormal) {
  const std::string file = element("OTRA", {{0, 0, 0}}, {{0, 0, 0}}) +
                           element("S1", {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {{0, 0, 0}, {3, 4, 0}, {3, 4, 0}, {3, 0, 0}});
  const SectionElement e = read_section_element(file, "S1", "Elemento:", "con direcciones");
  ASSERT_TRUE(e.found);
  ASSERT_TRUE(e.complete);
  ASSERT_EQ(e.list[1].size(), 4u);
  const auto files = section_files(e, 2, 0.5);
  // curv2: (0,0,0)->(3,4,0): t = (-0.6,-0.8,0), normal (t.y, -t.x) = (-0.8, 0.6); the
  // repeated point gives no segment; (3,4,0)->(3,0,0): t = (0,1,0), normal (1, 0).
  EXPECT_EQ(files[1],
            "0,0,0,1,-0.8,0.6,0,0,0.5\r\n3,4,0,1,-0.8,0.6,0,0,0.5\r\n"
            "3,4,0,2,1,0,0,0,0.5\r\n3,0,0,2,1,0,0,0,0.5\r\n");
  // curv1: first minus second; the fourth first-list point is missing (0, 0, 0).
  EXPECT_EQ(files[0].substr(0, 20), "1,1,1,1,0.8320502943");
  EXPECT_EQ(std::count(files[0].begin(), files[0].end(), '\n'), 6);
  EXPECT_EQ(e.min, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(e.max, (std::array<double, 3>{3, 4, 3}));
}

TEST(SectionCurves, TheReaderStopsAtTheEndAndSkipsStepsOfNoLength) {
  // No second-list marker: the element is not complete, and the read ends.
  const SectionElement open = read_section_element(element("S1", {{1, 2, 3}}, {{1, 1, 1}}, false), "S1", "Elemento:",
                                                   "con direcciones");
  EXPECT_TRUE(open.found);
  EXPECT_FALSE(open.complete);
  EXPECT_FALSE(read_section_element(element("S1", {}, {}), "s1", "Elemento:", "con direcciones").found);
  // Equal differences in list 1 outside application 15: no segment, no failure.
  const SectionElement e =
      read_section_element(element("S", {{1, 1, 0}, {2, 1, 0}}, {{0, 0, 0}, {1, 0, 0}}), "S", "Elemento:", "con direcciones");
  const auto files = section_files(e, 2, 0);
  EXPECT_EQ(files[0], "");
  EXPECT_EQ(files[1], "0,0,0,1,0,1,0,0,0\r\n1,0,0,1,0,1,0,0,0\r\n");
  // In application 15 the same difference gives a segment with a zero normal.
  EXPECT_EQ(section_files(e, 15, 0)[0], "1,1,0,1,0,0,0,0,0\r\n1,1,0,1,0,0,0,0,0\r\n");
}

TEST(SectionCurves, SectionNamesAreEachHeadersNameOnceInFileOrder) {
  const struct {
    std::string file;
    std::vector<rt::Bytes> names;
  } cases[] = {
      {"Elemento: S1\r\n   \r\nElemento: S1\r\nElemento:  S2 \nElemento: S3", {"S1", "S2", "S3"}},
      // No colon, an empty name, a marker elsewhere in the line, bytes of all kinds.
      {"Elemento S9\r\nElemento:\r\nx Elemento: a:b\r\n" + std::string("Elemento: \0\xff", 12), {"a:b", std::string("\0\xff", 2)}},
      {"", {}},
      {std::string(100000, ':'), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(section_names(c.file, "Elemento:"), c.names) << c.file.substr(0, 40);
  EXPECT_TRUE(section_names("Elemento: S1", "").empty());
}

class SectionCurveFiles : public MeasurementTest {};

TEST_F(SectionCurveFiles, ADoubleClickNameWritesBothFilesOrTellsWhy) {
  put("c:\\K_T_R\\temp\\salida.sal", element("S1", {{1, 1, 1}, {2, 2, 2}}, {{0, 0, 0}, {1, 0, 0}}) +
                                         element("S2", {{1, 1, 1}}, {{0, 0, 0}}, false));
  cogesec("S1");
  EXPECT_EQ(file_lines("c:\\K_T_R\\temp\\curv2.1mm").size(), 2u);
  EXPECT_EQ(messages(), (std::vector<std::string>{frame::text(4087, 4088), frame::text(4087, 4088)}));
  cogesec("S2");
  EXPECT_EQ(messages().back(), frame::text(6978) + "S2");
  cogesec("S9");
  EXPECT_EQ(messages().back(), frame::text(4090));
  EXPECT_EQ(file_lines("c:\\K_T_R\\temp\\curv2.1mm").size(), 2u);
  // A coordinate beyond a number's range is told with its line; nothing is written.
  put("c:\\K_T_R\\temp\\salida.sal", "Elemento: S3\r\ncon direcciones\r\n x-1: 1 y-1: 2e400 z-1: 0\r\n");
  const size_t shown = messages().size();
  cogesec("S3");
  ASSERT_EQ(messages().size(), shown + 1);
  EXPECT_EQ(messages().back(), frame::text(6909) + "c:\\K_T_R\\temp\\salida.sal" + frame::text(6910) + "3");
  EXPECT_EQ(file_lines("c:\\K_T_R\\temp\\curv2.1mm").size(), 2u);
}

// The sections menu's first item reads an element list from anywhere: it
// becomes salida.sal, its sections fill List1 once each, and a double
// click on one writes its curves.
TEST_F(SectionCurveFiles, TheSectionsMenuFillsTheListAndADoubleClickDrawsASection) {
  const std::string elsewhere = "c:\\K_T_R\\data\\programa.sal";
  put(elsewhere, "1, P, Punto\r\n" + element("S1", {{1, 1, 1}, {2, 2, 2}}, {{0, 0, 0}, {1, 0, 0}}) +
                     element("S2", {{1, 1, 1}}, {{0, 0, 0}, {0, 2, 0}}));
  drive.boxes().queue(rt::Bytes(elsewhere));
  lee_secciones_mmc();
  QListWidget* list = forms::Vorlan().List1;
  ASSERT_TRUE(list);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("S2"));
  EXPECT_TRUE(drive.exists("c:\\K_T_R\\temp\\salida.sal"));
  list->setCurrentRow(1);
  List1_DblClick();
  EXPECT_EQ(file_lines("c:\\K_T_R\\temp\\curv2.1mm").size(), 2u);
  // A file without sections is told and leaves the list as it was.
  put(elsewhere, "1, P, Punto\r\n");
  drive.boxes().queue(rt::Bytes(elsewhere));
  lee_secciones_mmc();
  EXPECT_EQ(messages().back(), frame::text(8207) + elsewhere);
  EXPECT_EQ(list->count(), 2);
}

}  // namespace
