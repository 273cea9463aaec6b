#pragma once
// Connects the main window's IGES item and the entity list to the IGES
// import, and gives the import the zoom to extents.

namespace app {

void wire_iges();

}  // namespace app
