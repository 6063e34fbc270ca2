// After-images: a translucent snapshot of an object's sprite that fades out.
#include "effects/ghost.h"

#include "core/lookup.h"
#include "core/main.h"
#include "world/palette.h"

static const int LAST_TRANS_TABLE = 8;  // trans_map has tables 0..8
static const int FACING_LEFT = 3;
static const int HALF = 16;  // rows of a character sprite above and below its foot row

Ghost::Ghost(Object *o, float _vx, float _vy, int _trans_start, int _trans_duration, bool _position_follow,
             bool _frame_follow)
    : obj(o), fx(0), fy(0), vx(_vx), vy(_vy), trans_start(_trans_start), trans_duration(_trans_duration),
      trans_counter(0), position_follow(_position_follow), frame_follow(_frame_follow), sprite(nullptr) {
  // Levels index trans_map; callers pass at most 7.
  if (trans_start > LAST_TRANS_TABLE) trans_start = LAST_TRANS_TABLE;
  BITMAP *s = o ? o->get_current_sprite() : nullptr;
  if (s) sprite = create_bitmap_ex(8, s->w, s->h);
  if (o) {
    x = o->x;
    y = sort_y = o->y;
  }
  _snapshot();
}

Ghost::~Ghost() {
  if (sprite) destroy_bitmap(sprite);
}

void Ghost::_snapshot() {
  Object *o = obj;
  if (!o) return;
  direction = o->direction;
  if (!sprite) return;
  clear_to_color(sprite, 0);
  BITMAP *s = o->get_current_sprite();
  if (!s) return;
  if (direction == FACING_LEFT) draw_sprite_h_flip(sprite, s, 0, 0);
  else draw_sprite(sprite, s, 0, 0);
}

void Ghost::think() {
  if (trans_counter + 1 > trans_duration) {
    trans_counter = 0;
    trans_start--;
  } else {
    trans_counter++;
  }
  if (trans_start < 0 || kill_counter != -1) {
    remove = true;
    return;
  }
  if (frame_follow) _snapshot();
  if (position_follow && obj) {
    x = obj->x;
    y = sort_y = obj->y;
  }
  fx += vx;
  fy += vy;
}

void Ghost::_draw(int first_row, int last_row) {
  if (!sprite || kill_counter != -1 || trans_start < 0) return;
  color_map = &trans_map[trans_start];
  int X = (int)fx + x - cam_x;
  int Y = (int)fy + y - cam_y;
  set_clip_rect(buf, 0, Y + first_row, buf->w - 1, Y + last_row);
  draw_trans_sprite(buf, sprite, X - 8, Y - HALF);
  set_clip_rect(buf, 0, 0, buf->w - 1, buf->h - 1);
}

// The sprite is split at its foot row like a character's: the upper half goes
// between the middle and upper map layers, the lower half under the middle layer.
// The foot row itself is drawn in both passes.
void Ghost::draw_upper() { _draw(-HALF, 0); }
void Ghost::draw_lower() { _draw(0, HALF); }
