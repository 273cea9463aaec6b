#pragma once
// Modal display of forms. Tests install a hook that plays the user's part
// while the form is "shown", instead of running a nested event loop.

#include <functional>

class QDialog;

namespace platform {

using ModalHook = std::function<void(QDialog&)>;
// Shows the dialog modally and returns when it is hidden or closed.
void show_modal(QDialog& dialog);
void set_modal_hook(ModalHook hook);

}  // namespace platform
