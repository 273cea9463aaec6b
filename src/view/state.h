#pragma once
// Shared state of the view and its read-outs.

namespace view {

struct State {
  // Decimals of the seven-segment read-outs; the results form sets 2.
  int morph_decimals = 0;
};

State& state();

}  // namespace view
