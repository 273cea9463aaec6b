/*
 * Hands dialogs to one process-wide hook when set; an empty hook brings back the dialog's own
 * exec.
 */
#include "platform/modal.h"

#include <QDialog>

namespace platform {

namespace {
ModalHook& hook() {
  static ModalHook h;
  return h;
}
}  // namespace

void set_modal_hook(ModalHook h) { hook() = std::move(h); }

void show_modal(QDialog& dialog) {
  if (hook()) {
    hook()(dialog);
    return;
  }
  dialog.exec();
}

}  // namespace platform
