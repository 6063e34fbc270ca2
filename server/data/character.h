// A character as the server keeps and stores it.
#pragma once

namespace tolvar {

struct Character {
  int map = 0;
  int x = 16, y = 16;  // pixels, top-left of the 16 by 16 body
  int level = 1;
  int experience = 0;  // towards the next level
  int hp = 100, mhp = 100, mp = 50, mmp = 50;
  int st = 100, energy = 100;
  int free_statpoints = 0;
  int stats[6] = {5, 5, 5, 5, 5, 5};
  int body = 0, head = 0, headgear = 0;
  int body_pal = 0, head_pal = 0, headgear_pal = 0;
  int speed = 10;  // tiles per second
};

}  // namespace tolvar
