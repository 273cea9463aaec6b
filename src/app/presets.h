#pragma once
// The menu-activation presets: each turns one of the installation's three
// ready-made profiles into the active profile menuacti.tad.

namespace app {

void opcion1();  // menuacti.tot
void opcion2();  // menuacti.iso
void opcion3();  // menuacti.tnc

}  // namespace app
