// Item and monster tables, the inventory, item use and loot.
#pragma once
void item_init();
void item_cleanup();
