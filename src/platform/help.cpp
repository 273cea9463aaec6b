/*
 * Maps a program path to the host and hands the file to the viewer held in one shared slot, or to
 * the desktop while that slot is empty.
 */
#include "platform/help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "platform/drive.h"
#include "runtime/errors.h"

namespace platform {

namespace {
HelpViewer& viewer() {
  static HelpViewer v;
  return v;
}
}  // namespace

void open_help_contents(const rt::Bytes& path) {
  const rt::Bytes host = map_path(path).string();
  // Checked before either route, so a folder or missing file raises even with a viewer installed.
  if (!QFileInfo(QString::fromStdString(host)).isFile()) rt::raise(rt::kFileNotFound, path);
  if (viewer()) {
    viewer()(host);
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(host))))
    rt::raise(rt::kFileNotFound, path);
}

HelpViewer set_help_viewer(HelpViewer v) {
  HelpViewer previous = std::move(viewer());
  viewer() = std::move(v);
  return previous;
}

}  // namespace platform
