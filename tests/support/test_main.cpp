#include <QApplication>
#include <QByteArray>
#include <gtest/gtest.h>

#include "support/test_drive.h"

// Every test binary runs a real QApplication on the offscreen platform, so
// widgets and painting work without a display.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
