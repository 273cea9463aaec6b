#pragma once
// The menus, buttons and panels that each application shows.

namespace app {

void menus_3_34_35();
void menus_4_44();
void menus_5();
void menus_6();
void menus_7_77();
void menus_8_88();
void menus_9();
void menus_10();
void menus_11();
void menus_12();
void menus_4_14_141_142_143_144_145();
void menus_15();
void menus_16();
void menus_17();
void menus_18();
void menus_20();
void menus_21();
void menus_22();

// The menu set of the running application that the first stage of the main
// window's start-up applies (modes 3 to 12), and the side panels and menu
// sets of the second stage (modes 15 to 22).
void apply_menu_set_first_stage();
void apply_menu_set_second_stage();

}  // namespace app
