/*
 * Records the ownership in Qt and, for a window already on screen, also writes it to the X server
 * directly as the WM_TRANSIENT_FOR property.
 */
#include "platform/window_owner.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace platform {

void set_window_owner(QWindow& window, QWindow& owner) {
  if (&window == &owner) return;
  if (window.transientParent() != &owner) window.setTransientParent(&owner);
  // winId() creates a native window where none exists, so both handles must be there first.
  if (!window.isVisible() || !owner.handle() || !window.handle()) return;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  const auto own = xcb_window_t(window.winId());
  const auto by = xcb_window_t(owner.winId());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, own, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &by);
  xcb_flush(c);
}

}  // namespace platform
