#pragma once
// The 16-colour palette by number (0 black ... 15 bright white) and the
// system colours the forms name by number.

#include <QColor>

namespace platform {

QColor palette_colour(int number);
// System colours: 4 menu background, 9 caption text of active windows,
// 15 button face.
QColor system_colour(int number);

}  // namespace platform
