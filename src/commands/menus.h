#pragma once
// Main-form menus and options of the main window that the start-up uses.

namespace commands {

// Prepares the approximation form as the option panel of the contouring
// application; in modes 3, 34 and 35 it stays visible with its caption.
void menus_contorneado();

}  // namespace commands
