// Item and monster tables, the inventory, item use and loot.
#include "items/item.h"
void item_init() {}
void item_cleanup() {}
int item_delay = 0;
