#pragma once
// Owned windows: a window transient for its owner, which the window manager
// keeps above the owner and minimises with it.

class QWindow;

namespace platform {

// Makes `window` owned by `owner`. Qt tells the window system only when it
// maps a window; a window already on screen is told at once, so that one
// shown before its owner was mapped is owned as well.
void set_window_owner(QWindow& window, QWindow& owner);

}  // namespace platform
