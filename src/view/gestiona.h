#pragma once
// The pick dispatcher of the drawing surface.

namespace view {

// Turns a pick at surface position (x, y) into what the armed command
// needs. kind is set from the command; px, py, pz and found are results.
// So far it serves the file-page commands' restore of the previous window
// selection: while restore_selection_list is 1 the element list popop.pop
// is copied into popo.pop and the flag cleared.
void gestiona(int& kind, double x, double y, double& px, double& py, double& pz, int& found);

}  // namespace view
