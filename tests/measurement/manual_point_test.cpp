// Manual point entry: the typed point handed to the edge-point measurement.

#include <gtest/gtest.h>

#include <algorithm>

#include "commands/state.h"
#include "forms/puntosurf.h"
#include "forms/side_forms.h"
#include "measurement/edge_point.h"
#include "measurement/manual_point.h"
#include "measurement_fixture.h"

namespace {

using namespace measurement;

class ManualPoint : public MeasurementTest {
 protected:
  ManualPoint() {
    edge_measurement() = [this](EdgeMeasurement& m) {
      calls.push_back(m);
      rt::files().print(kPointResultPath.channel, "measured");
    };
  }
  ~ManualPoint() override { edge_measurement() = mesure_bor; }
  void type(const std::array<const char*, 6>& texts) {
    for (int i = 0; i < 6; ++i) forms::Sin_Maquina().Text1.at(i)->setText(texts[size_t(i)]);
  }
  void choose(const char* row) {
    forms::PuntosurfForm& p = forms::Puntosurf();
    p.Combo1->setCurrentIndex(p.Combo1->findText(row));
    Puntosurf_Combo1_Click();
  }
  std::vector<EdgeMeasurement> calls;
};

TEST_F(ManualPoint, AnEdgePointIsMeasuredWithTheTypedValuesAndTheProbeRadius) {
  probe().probe_radius = 1.25;
  choose("Borde");
  EXPECT_EQ(commands::state().measurement_type, 2);
  type({"1,5", "-2.25", "abc", "0", "0", "2"});
  Sin_Maquina_Command1_Click(0);
  ASSERT_EQ(calls.size(), 1u);
  const EdgeMeasurement& m = calls[0];
  EXPECT_EQ((std::array<double, 6>{m.x, m.y, m.z, m.i, m.j, m.k}), (std::array<double, 6>{1, -2.25, 0, 0, 0, 2}));
  EXPECT_DOUBLE_EQ(m.radius, 1.25);
  EXPECT_DOUBLE_EQ(m.search, 20.0);
  EXPECT_EQ(m.options[87], 300);
  EXPECT_EQ(m.options[98], 1);
  EXPECT_EQ(std::count(m.options.begin(), m.options.end(), 0), 127);
  const std::array<double, 13> identity{0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  EXPECT_EQ(m.transformation, identity);
  EXPECT_EQ(m.results.size(), 224u);
  EXPECT_EQ(file_lines("c:\\K_T_R\\temp\\resultad.dat"), (std::vector<std::string>{"measured"}));
  EXPECT_FALSE(rt::files().is_open(kPointResultPath.channel));
}

// A coordinate no 4-byte real of the point files can keep is refused in one
// message naming its box; nothing is measured and the result file is kept.
TEST_F(ManualPoint, ACoordinateThePointFilesCannotHoldIsRefusedAndNothingIsWritten) {
  choose("Borde");
  put("c:\\K_T_R\\temp\\resultad.dat", "old");
  for (const char* bad : {"1e999", "-1e400", "1e39"}) {
    type({"0", "0", bad, "0", "0", "1"});
    const size_t shown = messages().size();
    EXPECT_NO_THROW(Sin_Maquina_Command1_Click(0)) << bad;
    ASSERT_EQ(messages().size(), shown + 1) << bad;
    EXPECT_NE(messages().back().find("\"Z\""), std::string::npos) << messages().back();
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\resultad.dat"), "old");
}

TEST_F(ManualPoint, ASurfacePointIsNotMeasuredAndTheUserIsTold) {
  choose("Borde");
  choose("Superficie");
  EXPECT_EQ(commands::state().measurement_type, 1);
  put("c:\\K_T_R\\temp\\resultad.dat", "old");
  Sin_Maquina_Command1_Click(0);  // untouched boxes: the point (0, 0, 0)
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(messages().back(), frame::text(6979));
  EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\resultad.dat"), "");
  // Fin does nothing.
  const size_t shown = messages().size();
  Sin_Maquina_Command1_Click(1);
  EXPECT_EQ(messages().size(), shown);
}

TEST_F(MeasurementTest, ENVIARMeasuresATypedEdgePointAgainstTheLoadedGeometry) {
  // Armed without a machine, as the panel leaves it (nothing pending), and
  // nothing loaded: the typed point is measured and no edge is near it.
  commands::state().measurement_type = 2;
  commands::state().current_command = -152;
  commands::state().pending_command = 0;
  forms::Sin_Maquina().Text1.at(0)->setText("5");
  Sin_Maquina_Command1_Click(0);
  ASSERT_EQ(last_edge_run().points.size(), 1u);
  EXPECT_EQ(last_edge_run().points[0].error, "no edge");
  EXPECT_DOUBLE_EQ(last_edge_run().points[0].p[1], 5.0);
  EXPECT_EQ(messages().back(), frame::text(7341));
}

}  // namespace

namespace {

// Right beside: the same row, `left`'s right edge within a few pixels of
// `right`'s left edge.
bool beside(const QWidget* left, const QWidget* right, int gap = 8) {
  const QRect a = left->geometry(), b = right->geometry();
  return a.right() < b.left() && b.left() - a.right() <= gap && a.top() < b.bottom() && b.top() < a.bottom();
}

// No two controls of a form cover each other.
void expect_apart(const QWidget& form) {
  const QList<QWidget*> all = form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (int a = 0; a < all.size(); ++a)
    for (int b = a + 1; b < all.size(); ++b)
      EXPECT_FALSE(all[a]->geometry().intersects(all[b]->geometry()))
          << form.objectName().toStdString() << ": " << all[a]->objectName().toStdString() << " "
          << all[a]->property("Index").toInt() << " over " << all[b]->objectName().toStdString() << " "
          << all[b]->property("Index").toInt();
}

TEST_F(MeasurementTest, TheEntryFormsHoldEveryBoxBesideItsLabelOrScrollBar) {
  ASSERT_FALSE(start(2));
  forms::PuntosurfForm& p = forms::Puntosurf();
  // Element, kind, thickness and count, each control right of its label.
  const QWidget* controls[] = {p.Text1.at(0), p.Combo1, p.Text1.at(1), p.MorphDisplay1};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(beside(p.Label1.at(i), controls[i], 12)) << i;
  EXPECT_EQ(p.Label1.at(0)->text(), QStringLiteral("Elemento"));
  EXPECT_EQ(p.Label1.at(2)->text(), QStringLiteral("Espesor"));
  EXPECT_EQ(p.Text1.at(1)->text(), QStringLiteral("0"));
  // "Borrar último" stays left of the counter at both of its widths.
  EXPECT_EQ(p.MorphDisplay1->x(), forms::twips_to_pixels(1680));
  EXPECT_EQ(p.Command1.at(0)->width(), forms::twips_to_pixels(1335));
  EXPECT_LT(p.Command1.at(0)->geometry().right(), p.MorphDisplay1->x());
  EXPECT_LT(p.Command1.at(0)->x() + forms::twips_to_pixels(1235), forms::twips_to_pixels(1380));
  expect_apart(p);
  forms::SinMaquinaForm& s = forms::Sin_Maquina();
  for (int i = 0; i <= 5; ++i) {
    ASSERT_TRUE(s.VScroll1.count(i)) << i;
    EXPECT_EQ(s.VScroll1.at(i)->orientation(), Qt::Vertical);
    EXPECT_TRUE(beside(s.Text1.at(i), s.VScroll1.at(i), 1)) << i;
  }
  expect_apart(s);
  for (QWidget* form : {static_cast<QWidget*>(&p), static_cast<QWidget*>(&s)})
    for (QWidget* w : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      EXPECT_TRUE(form->rect().contains(w->geometry())) << w->objectName().toStdString();
}

}  // namespace
