#pragma once
// The mouse and key handlers of the drawing surface Picture1, with the
// meanings of the legacy events: buttons 1 left, 2 right, 4 middle; the
// modifier mask 1 Shift, 2 Ctrl, 4 Alt compared as a whole value; positions
// in the surface's user units; keys as virtual-key codes.

class QEvent;

namespace view {

class DrawingSurface;

void Picture1_MouseDown(int button, int shift, float x, float y);
// `button` is the sum of the buttons held.
void Picture1_MouseMove(int button, int shift, float x, float y);
void Picture1_MouseUp(int button, int shift, float x, float y);
void Picture1_KeyDown(int key_code, int shift);
void Picture1_KeyUp(int key_code, int shift);
void Picture1_DblClick();
// The platform asks for the surface to be drawn again (it was resized): the
// scene is repainted by the timer, never inside the paint event.
void Picture1_Paint();

// The virtual-key code of a Qt key, 0 for a key without one here; `shifted`
// when Shift is held, so that a shifted digit is still its key.
int virtual_key(int qt_key, bool keypad, bool shifted = false);

// Hands a Qt event of the surface to the handlers above; true when it was
// one of theirs.
bool surface_event(DrawingSurface& surface, QEvent* event);

}  // namespace view
