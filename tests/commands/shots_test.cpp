// Pictures of the panel's pages for a developer to look at: with
// KTR_PANEL_SHOTS naming a folder, the main window is saved there showing
// pages 1, 3, 7 and 10 of the general and the curve-correction application.
#include "panel_fixture.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

namespace {

TEST_F(PanelTest, PagesOfTheGeneralAndCorrectionApplications) {
  const QString dir = qEnvironmentVariable("KTR_PANEL_SHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "set KTR_PANEL_SHOTS to a folder to save the pictures";
  QDir().mkpath(dir);
  for (int mode : {2, 17}) {
    forms::unload_all_forms();
    frame::state() = {};
    commands::state() = {};
    ASSERT_FALSE(start(mode));
    forms::VorlanForm& v = forms::Vorlan();
    v.resize(1280, 900);
    v.show();
    for (int page : {1, 3, 7, 10}) {
      open_page(page);
      QApplication::processEvents();
      const QString name = QStringLiteral("%1/mode%2_page%3.png").arg(dir).arg(mode).arg(page);
      EXPECT_TRUE(v.grab().save(name));
    }
  }
}

}  // namespace
