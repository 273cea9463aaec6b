#pragma once
// The templates application's filters at start-up: the three filter trees
// built, every value filter opened, the installation's standard filter set
// loaded without a word, and every filter left off.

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
// The element kind and characteristic a value-tree node stands for (0 where
// the node is above that level); the item number of a data-tree node.
int filter_node_kind(const QTreeWidgetItem* node);
int filter_node_characteristic(const QTreeWidgetItem* node);
int filter_node_item(const QTreeWidgetItem* node);

// Builds the value tree (one branch per report software: Metrolog "M",
// PC-DMIS "P", Tutor "T"; PC-DMIS alone in app_mode 142), the element tree
// and the data tree, all with check boxes, and shows them.
void eltreeview();
// Check marks from the filters in force: a characteristic node is unchecked
// when its software's matrix drops the pair, a data node when its item is
// dropped.
void show_filters_in_trees();
// A parent is checked only when every child is; mixed children mark it with
// the button-face colour, others stay white.
void refresh_value_tree_parents();
// Loads the installation's standard filter set into the filters, their
// working files and the trees; a missing set is told (text 4679) and changes
// nothing. It tells what it loaded only while filter_messages_on is 1.
void restaura_filtros_estandar_Click();

// Every pair of element kind and characteristic is kept, for each software.
void open_all_value_filters();
// Empties the element filter's working list and loads the standard set
// quietly. Afterwards loading filters tells the user what it loaded.
void load_standard_filters_quietly();
void switch_filters_off();

}  // namespace app
