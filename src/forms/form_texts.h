#pragma once
// The form-text loader: the program's own table of Spanish texts, numbered
// 1000 to 1602, compiled into the program, and the walk that gives a window
// the texts whose numbers its design carries (menu item captions, tags and
// tooltips), and the window's font to every control.

#include <optional>

#include "runtime/text.h"

class QWidget;

namespace forms {

// Text n of the program's own table; nothing when the table lacks it.
std::optional<rt::Bytes> resource_text(int n);

// A window's design tag is its property "Tag".
void apply_form_texts(QWidget& window);

}  // namespace forms
