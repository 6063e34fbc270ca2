// After-images: a translucent snapshot of an object's sprite that fades out.
#pragma once
#include <allegro.h>

#include "world/object.h"

// Copies o's current sprite (mirrored when o faces left) and draws it with table
// _trans_start of trans_map, one level lower every _trans_duration + 1 ticks, drifting
// by (_vx, _vy) a tick; removed when the level goes below 0. With _position_follow it
// keeps o's position, with _frame_follow it retakes the snapshot every tick; both
// stop once o is deleted (the ghost then fades where it is, with its last picture).
// The inherited direction holds o's facing at the last snapshot.
class Ghost : public Object {
 public:
  ObjectRef obj;        // the object copied, not owned
  float fx, fy;         // drift since creation, pixels
  float vx, vy;         // drift per tick
  int trans_start;      // current level (trans_map index), counts down
  int trans_duration;   // ticks per level, minus one
  int trans_counter;    // ticks at the current level
  bool position_follow;
  bool frame_follow;
  BITMAP *sprite;       // the snapshot, owned; null when o had no sprite

  Ghost(Object *o, float _vx, float _vy, int _trans_start, int _trans_duration, bool _position_follow,
        bool _frame_follow);
  ~Ghost() override;
  void think() override;
  void draw_upper() override;
  void draw_lower() override;

 private:
  void _snapshot();
  // Draws the rows first_row..last_row (relative to the sprite's foot row) of the snapshot.
  void _draw(int first_row, int last_row);
};
