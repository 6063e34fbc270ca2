// Item and monster tables, the inventory, item use and loot.
#pragma once
void item_init();
void item_cleanup();

extern int item_delay;  // ticks until items can be used again
