// Where the side windows open: beside their anchor, off the other side
// windows shown, never over the main window's menus, and where nothing fits
// where they lie least over the others.
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <memory>
#include <vector>

#include "app_fixture.h"
#include "cad_io/file_menu.h"
#include "correction/corr_curv.h"
#include "correction/correction_menus.h"
#include "correction/points.h"
#include "correction/state.h"
#include "forms/form_registry.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/numbered_settings.h"

namespace {

QRect screen_room() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST(SidePlacement, AWindowGoesBesideItsAnchorAndOffTheWindowsShown) {
  forms::unload_all_forms();
  const QRect s = screen_room();
  struct Case {
    const char* name;
    QRect anchor;
    std::vector<QRect> shown;
    // The place wanted; from the frame of the first window shown when set.
    QPoint want;
    bool right_of_shown = false;
  } cases[] = {
      {"right", {s.left(), s.top(), 200, 100}, {}, {s.left() + 200, s.top()}},
      {"under", {s.left() + 10, s.top(), s.width() - 100, 100}, {}, {s.left() + 10, s.top() + 100}},
      {"left", {s.right() + 1 - 200, s.top(), 200, s.height() - 50}, {}, {s.right() + 1 - 500, s.top()}},
      {"past the window shown right of the anchor",
       {s.left(), s.top(), 200, 100}, {{s.left() + 200, s.top(), 280, 300}}, {}, true},
      // Nothing fits: the corner where it lies least over the anchor.
      {"least over", {s.left(), s.top() + 5, s.width() - 100, s.height() - 50}, {},
       {s.right() + 1 - 300, s.bottom() + 1 - 100}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QWidget anchor, form;
    anchor.setGeometry(k.anchor);
    std::vector<std::unique_ptr<QWidget>> shown;
    for (const QRect& r : k.shown) {
      shown.push_back(std::make_unique<QWidget>(nullptr, Qt::Tool));
      shown.back()->setGeometry(r);
      shown.back()->show();
    }
    form.resize(300, 100);
    forms::place_beside(form, anchor);
    const QPoint want = k.right_of_shown ? QPoint(shown[0]->frameGeometry().right() + 1, s.top()) : k.want;
    EXPECT_EQ(form.pos(), want);
    // Once placed, the window stays where it is.
    anchor.move(anchor.pos() + QPoint(7, 7));
    forms::place_beside(form, anchor);
    EXPECT_EQ(form.pos(), want);
  }
}

class SidePlacementInCorrection : public AppTest {
 protected:
  SidePlacementInCorrection() { started = !start(17); }
  static QRect menu_bar() {
    const QMenuBar* bar = forms::Vorlan().menuBar();
    return {bar->mapToGlobal(QPoint(0, 0)), bar->size()};
  }
  bool started = false;
};

TEST_F(SidePlacementInCorrection, ThePanelOpensBesideTheMainWindowAndNeverOverItsMenus) {
  ASSERT_TRUE(started);
  QWidget& panel = correction::Corr_Curv();
  ASSERT_TRUE(panel.isVisible());
  EXPECT_FALSE(panel.frameGeometry().intersects(forms::Vorlan().frameGeometry()));
  EXPECT_TRUE(screen_room().contains(panel.frameGeometry()));

  // A main window over the whole screen leaves no room beside it: a window
  // placed beside it stands below its menus, on the screen.
  const QRect s = screen_room();
  forms::Vorlan().setGeometry(s.adjusted(0, 30, 0, 0));
  QWidget probe(nullptr, Qt::Tool);
  probe.resize(panel.size());
  forms::place_beside(probe, forms::Vorlan());
  const QRect placed(probe.pos(), probe.size());
  EXPECT_FALSE(placed.intersects(menu_bar())) << placed.y() << " " << menu_bar().bottom();
  EXPECT_TRUE(s.contains(placed));
}

// The list window of a new point list takes its designed size once shown:
// it is placed at that size, so that it stays on the screen and off the
// panel where the screen has room for both.
TEST_F(SidePlacementInCorrection, TheGridOfANewListOpensOnTheScreenOffThePanel) {
  ASSERT_TRUE(started);
  const QRect s = screen_room();
  QWidget& panel = correction::Corr_Curv();
  panel.setGeometry(s.right() + 1 - 250, s.top() + 10, 240, 250);
  constexpr const char* kFile = "c:\\K_T_R\\temp\\line.vda";
  drive.write_text(kFile,
                   "LINE = HEADER / 1\none straight curve\nC1 = CURVE / 1, 0., 1., 2, 0., 100., 0., 0., 0., 0.\n");
  drive.boxes().queue(rt::Bytes(kFile));
  cad_io::gesvdb_new();
  frame::state().int_settings[frame::kCurrentCurve] = 1;
  auto& m = correction::menu_state();
  m.points_by_count = 1;
  m.point_spacing_mode = {0, 0};
  correction::Corr_Curv().Text15.at(7)->setText("25");
  correction::crear_puntos();
  ASSERT_EQ(correction::state().correction_point_count, 25);

  const QWidget& grid = forms::misco();
  const QRect g = grid.frameGeometry();
  ASSERT_TRUE(grid.isVisible());
  EXPECT_FALSE(g.intersects(panel.frameGeometry())) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
  EXPECT_FALSE(g.intersects(menu_bar()));
  // On the screen, as far as a window that wide can be.
  EXPECT_GE(g.left(), s.left());
  EXPECT_LE(g.left(), std::max(s.left(), s.right() + 1 - g.width()));
  EXPECT_GE(g.top(), s.top());
  EXPECT_LE(g.bottom(), s.bottom());
}

}  // namespace
