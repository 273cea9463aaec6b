#pragma once
// The templates application's filters at start-up: the three filter trees
// made ready, every value filter opened, the installation's standard filter
// set loaded without a word, and every filter left off.

#include "runtime/text.h"

class QTreeWidgetItem;

namespace app {

// Filter-tree nodes are found by key, never by their place: a tree built
// with fewer branches (one software alone) keeps the keys of the nodes it
// has. The key of the node at `place` (from 1, in the order the whole tree
// is built): the value tree's three software branches are "M", "P" and "T",
// every other node "#" and its place.
rt::Bytes filter_tree_key(int place, bool value_tree);
// The key a node carries, set when it is built.
rt::Bytes filter_node_key(const QTreeWidgetItem* node);
void set_filter_node_key(QTreeWidgetItem* node, const rt::Bytes& key);

// Check boxes on the value, element and data trees, which are then shown.
void eltreeview();
// Every pair of element kind and characteristic is kept; the trees show it.
void open_all_value_filters();
// Empties the element filter's working list and loads the standard set; a
// missing set is told once (text 4679). Afterwards loading filters tells the
// user what it loaded.
void load_standard_filters_quietly();
void switch_filters_off();

}  // namespace app
