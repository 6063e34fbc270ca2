// Player characters: what local and remote characters share, remote players and the
// local player with its keyboard control.
#include "actors/player.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actors/effect_links.h"
#include "actors/messages.h"
#include "common/protocol.h"
#include "core/lookup.h"
#include "core/main.h"
#include "core/packet.h"
#include "net/network.h"
#include "net/packet_handling.h"
#include "world/map.h"
#include "world/palette.h"

// Combat mode, menu and console all start off. With combat mode off, input_attack does nothing.
PlayerGates player_gates = {false, false, false};
// Slots follow KEYMAP_NAMES: up, down, left, right, a, b, l, x, y, r.
int keymap[10] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_A, KEY_S, KEY_Q, KEY_Z, KEY_X, KEY_W};
// The random starting angle of the slashes of the latest attack.
float rot = 0;
// Counted down by the local player. It is reset by a regeneration, an evasion and player_reset,
// and a DelayEnd appears when it reaches 1.
long regen_timer = 600;
char energy = 100;
// The three aura shares add up to 100. The target is what is reported, and the current value
// follows it one step at a time.
signed char aura_target[3] = {33, 33, 34};
signed char aura_current[3] = {33, 33, 34};
bool aura_updated = false;
unsigned free_statpoints = 0;
bool pvp_mode = false;
char player_login_name[PLAYER_NAME_MAX + 1];

namespace {

const char *const KEYMAP_NAMES[10] = {"up", "down", "left", "right", "a", "b", "l", "x", "y", "r"};
const int KEYMAP_DEFAULTS[10] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_A,
                                        KEY_S,  KEY_Q,    KEY_Z,    KEY_X,     KEY_W};
// The configuration lists the keys in this order (a before x, l before r).
const int KEYMAP_READ_ORDER[10] = {0, 1, 2, 3, 4, 5, 7, 8, 6, 9};

const int REGEN_TICKS = 600;
const int MOVE_ANIM_TICKS = 5;
// Walk frames change when the counter passes this value, so each picture lasts 8 ticks.
const int WALK_STEP_TICKS = 7;      // a walk picture lasts this many ticks plus one
static const int ATTACK_PICTURE_TICKS = 15;
const int HURT_TICKS = 30;
const int HARD_DELAY_MS = 350;
const int CORRECTION_PIXELS = 64;   // the server's position wins beyond this
// send_packet_timer must pass 4 before a report goes out.
static const int REPORT_TICKS = 4;         // a position report goes out every fifth tick
static const int STAMINA_TICKS = 29;       // one stamina point every 30 ticks
static const int STAMINA_MAX = 100;
const int STAMINA_A_ATTACK = 10;
const int AURA_STEP = 2;
const int AURA_MAX = 100;

// Frames come in blocks of 16 per facing: down from 0, sideways from 16 (left is right flipped),
// and up from 32.
int _facing_offset(int direction) {
  switch (direction) {
    case 2: return 0;
    case 0: return 32;
    default: return 16;
  }
}

// The attack kind of a report (bits 2 and 3 of its flags) as a vertical offset.
int _kind_offset(int flags) {
  // For example, flags 0x04 give kind 1 and an offset of 10, and flags 0x0C give kind 3 and an
  // offset of -10.
  int kind = (flags >> 2) & 3;
  return kind == 1 ? 10 : kind == 3 ? -10 : 1;
}

}  // namespace

// --- PlayerBase ---------------------------------------------------------------

PlayerBase::PlayerBase()
    : move_anim_delay(0), moved(false), die_blur(false),
      last_frame_moved(false), fx(0), fy(0), walk_anim_counter(0), walk_anim_frame(0),
      anim_current_frame(0), head_sprite(nullptr), job(0), colorize_color(0), colorize_phase(1),
      colorize_speed(0), colorize_timer(0) {
  name[0] = 0;
  for (BITMAP *&s : sprites) s = nullptr;
  // An 8-bit scratch frame used by the tinted drawing in _draw.
  temp_sprite = create_bitmap_ex(8, PLAYER_FRAME_SIZE, PLAYER_FRAME_SIZE);
}

PlayerBase::~PlayerBase() {
  _destroy_sprites();
  destroy_bitmap(temp_sprite);
  // The global player pointer is cleared if it still points at this object, so it is not left
  // dangling.
  if (player == this) object_set_player(nullptr);
  anim_queue.clear();
}

void PlayerBase::_destroy_sprites() {
  for (BITMAP *&s : sprites) {
    if (s) destroy_bitmap(s);
    s = nullptr;
  }
  if (head_sprite) destroy_bitmap(head_sprite);
  head_sprite = nullptr;
}

void PlayerBase::setx(int _x) {
  x = _x;
  fx = _x;
}

void PlayerBase::sety(int _y) {
  y = _y;
  sort_y = _y;
  fy = _y;
}

void PlayerBase::load_sprites(int body, int head, int /*headgear*/, unsigned body_pal, unsigned head_pal,
                              unsigned /*headgear_pal*/) {
  player_compose(sprites, &head_sprite, body, head, (int)body_pal, (int)head_pal, job);
}

// Byte 0 is the body and byte 3 the headgear. Byte 1 holds the body palette in its low nibble and
// the headgear palette in its high nibble. Byte 2 holds the head in its low nibble and the head
// palette in its high nibble. For example, 0x3A in byte 1 gives body palette 10 and headgear
// palette 3.
void PlayerBase::reload_sprites(unsigned char *data) {
  _destroy_sprites();
  load_sprites(data[0], data[2] & 15, data[3], data[1] & 15, data[2] >> 4, data[1] >> 4);
}

void PlayerBase::_end_evasion() {
  if (eva_1) eva_1->remove = true;
  if (eva_2) eva_2->remove = true;
  eva_1 = eva_2 = nullptr;
}

void PlayerBase::think() {
  if (evade_counter != 0) {
    evade_counter--;
    // The two evasion ghosts swing in opposite directions, up to 24 px on either side, as the
    // counter runs down.
    float swing = sinf(evade_counter / 30.0f * 3.14f) * 24;
    if (eva_1) static_cast<Ghost *>(eva_1.get())->fx = swing;
    if (eva_2) static_cast<Ghost *>(eva_2.get())->fx = -swing;
  } else {
    _end_evasion();
  }

  // die_blur makes the burst of eight ghosts happen once per death, and it is cleared again once
  // the character is alive.
  if (dead && !die_blur) {
    die_blur = true;
    for (int i = 0; i < 4; i++) {
      new Ghost(this, i * 0.5f, 0, 6, i + 5, true, false);
      new Ghost(this, -i * 0.5f, 0, 6, i + 5, true, false);
    }
  }
  if (!dead) die_blur = false;

  if (move_anim_delay != 0) move_anim_delay--;

  // While stunned, the character drifts a tenth of the way to its server position each tick and
  // leaves a ghost every third tick.
  if (stunlock != 0) {
    stunlock--;
    if (stunlock % 3 == 0) new Ghost(this, 0, 0, 5, 2, false, false);
    fx += (net_x - fx) / 10;
    fy += (net_y - fy) / 10;
  }

  anim_select();

  // The tint phase advances every colorize_speed + 1 ticks and ends after 15 steps. For example, l
  // = 160 gives a speed of 10, so about 165 ticks.
  if (colorize_color) {
    if (++colorize_timer > colorize_speed) {
      colorize_timer = 0;
      if (++colorize_phase > 15) colorize_color = 0;
    }
  }
}

// Frame priority, from highest to lowest: dead, sitting, queued animation, walking, standing.
void PlayerBase::anim_select() {
  int offset = _facing_offset(direction);
  if (dead) {
    anim_current_frame = FRAME_DEAD;
    anim_queue.clear();
    return;
  }
  if (sitting) {
    direction = 2;
    anim_current_frame = FRAME_SITTING;
    anim_queue.clear();
    return;
  }
  if (!anim_queue.empty()) {
    _anim &a = anim_queue.front();
    // Frames from FRAME_SITTING on are the same for every facing. Lower ones get the facing
    // offset.
    anim_current_frame = a.frame >= FRAME_SITTING ? a.frame : a.frame + offset;
    // A longer queue plays faster.
    a.duration -= (int)anim_queue.size();
    if (a.duration <= 0) anim_queue.pop_front();
    return;
  }
  if (moved || last_frame_moved || move_anim_delay) {
    // Walk frames cycle from 1 to 6 and keep cycling for MOVE_ANIM_TICKS after movement stops.
    if (++walk_anim_counter > WALK_STEP_TICKS) {
      walk_anim_counter = 0;
      if (++walk_anim_frame > 6) walk_anim_frame = 1;
    }
    anim_current_frame = walk_anim_frame + offset;
    return;
  }
  anim_current_frame = offset;
}

void PlayerBase::_draw() {
  // A frame without a picture draws nothing.
  BITMAP *pic = sprites[anim_current_frame];
  if (!pic) return;
  int sx = x - cam_x - 8, sy = y - cam_y - 16;
  bool left = direction == 3;
  if (!colorize_color) {
    if (left)
      draw_sprite_h_flip(buf, pic, sx, sy);
    else
      draw_sprite(buf, pic, sx, sy);
    return;
  }
  // A tinted silhouette, then the picture itself translucently over it.
  clear_to_color(temp_sprite, colorize_color);
  color_map = &trans_map[8];
  draw_trans_sprite(temp_sprite, pic, 0, 0);
  for (int r = 0; r < PLAYER_FRAME_SIZE; r++)
    for (int c = 0; c < PLAYER_FRAME_SIZE; c++)
      if (pic->line[r][c] == 0) temp_sprite->line[r][c] = 0;
  if (left)
    draw_sprite_h_flip(buf, temp_sprite, sx, sy);
  else
    draw_sprite(buf, temp_sprite, sx, sy);
  // The overlay's translucency follows the phase: abs(phase - 8) & 7 is 7 at phases 1 and 15 and 0
  // at phase 8. The flipped case builds the mirror in temp_sprite first, since draw_trans_sprite
  // has no flip.
  color_map = &trans_map[abs(colorize_phase - 8) & 7];
  if (left) {
    clear_to_color(temp_sprite, 0);
    draw_sprite_h_flip(temp_sprite, pic, 0, 0);
    draw_trans_sprite(buf, temp_sprite, sx, sy);
  } else {
    draw_trans_sprite(buf, pic, sx, sy);
  }
}

// The upper half of the picture (its rows above the feet line) draws after the
// middle layer and the lower half before it, so a character stands behind
// upper-layer tiles only with its upper body.
void PlayerBase::draw_upper() {
  // The clip keeps only the 16 screen rows above the character's y. draw_lower keeps the 16 rows
  // from y down.
  if (evade_counter != 0 || kill_counter > 0) return;
  int top = y - cam_y - 16;
  set_clip_rect(buf, 0, top, buf->w - 1, top + 15);
  _draw();
  set_clip_rect(buf, 0, 0, buf->w - 1, buf->h - 1);
}

void PlayerBase::draw_lower() {
  if (evade_counter != 0 || kill_counter > 0) return;
  int top = y - cam_y;
  set_clip_rect(buf, 0, top, buf->w - 1, top + 15);
  _draw();
  set_clip_rect(buf, 0, 0, buf->w - 1, buf->h - 1);
}

void PlayerBase::display_name() {
  // A character that is fading out after leaving is no longer drawn; neither is its name.
  if (kill_counter > 0) return;
  // The name is centred 8 px right of x, just below the 16 px body.
  textout_centre_ex(buf, font, name, x - cam_x + 8, y - cam_y + 16, COLOR_NAME, -1);
}

void PlayerBase::queue_attack_animation() {
  anim_queue.push_back({FRAME_ATTACK_1, ATTACK_PICTURE_TICKS});
  anim_queue.push_back({FRAME_ATTACK_2, ATTACK_PICTURE_TICKS});
}

void PlayerBase::attack(int target, Packet *attack_data) {
  // A random start angle from 0 to 6.28 radians, used by combat_hit for this attack's slashes.
  rot = (rand() % 100) / 100.0f * 6.28f;
  _attack(target, attack_data);
  // The tables map directions 0 to 3 to up, right, down and left, so the three ghosts sit 1 to 3
  // px ahead of the attacker.
  static const int DX[4] = {0, 1, 0, -1}, DY[4] = {-1, 0, 1, 0};
  int dx = DX[direction & 3], dy = DY[direction & 3];
  new Ghost(this, 3.0f * dx, 3.0f * dy, 6, 3, true, true);
  new Ghost(this, 2.0f * dx, 2.0f * dy, 6, 3, true, true);
  new Ghost(this, 1.0f * dx, 1.0f * dy, 6, 3, true, true);
}

void PlayerBase::combat_hit(int target, Packet *attack_data, int num) {
  Object *t = objects[target & 255];
  if (!t) return;
  const unsigned char *m = attack_data->data;
  int offset = _kind_offset(m[3]);
  // Bit 0 of the flags byte makes the slash larger (15 instead of 10), and the spark burst scales
  // with it.
  int size = (m[3] & 1) ? 15 : 10;
  Slash *s = new Slash(t, num * 0.6f + rot, COLOR_SLASH, size, offset);
  s->show_delay = num * 10;
  s->animators.push_back(new AttachAnimator(t, true));
  // Bit num of m[4] adds sparks to hit num, delayed like its slash.
  if (m[4] & (1 << num)) {
    ParticleSystem *ps = new ParticleSystem(300, COLOR_SPARK, 8, 1);
    ps->x = t->x + 8;
    ps->y = t->y + offset;
    ps->lifetime = 5;
    ps->show_delay = num * 10;
    ps->animators.push_back(new AttachAnimator(t, true));
    ps->set_point_emitter(0, 0, 4, 2, -8, -4, size * 10, size * 2, size * 4);
  }
}

void PlayerBase::get_dmg(unsigned int /*dmg*/, int /*delay*/, float /*_vx*/, float /*_vy*/) {
  anim_queue.push_back({FRAME_HURT, HURT_TICKS});
}

// Evading resets the regeneration timer. A new evasion while one is running neither adds ghosts
// nor extends it.
void PlayerBase::evade(int effect_duration) {
  regen_timer = REGEN_TICKS;
  if (evade_counter == 0) {
    eva_1 = new Ghost(this, 0, 0, 6, effect_duration, true, true);
    eva_2 = new Ghost(this, 0, 0, 6, effect_duration, true, true);
    evade_counter = effect_duration;
  }
}

// While a tint is running, a new one changes only the colour and keeps the running phase and
// timing.
void PlayerBase::effect_colorize(int color, int l) {
  if (colorize_color) {
    colorize_color = color;
    return;
  }
  colorize_color = color;
  colorize_speed = l / 16;
  colorize_timer = 0;
  colorize_phase = 1;
}

// Tests the half-plane ahead with 16 px of slack. For example, facing right at x = 100, objects
// with ox above 84 count.
bool PlayerBase::_is_in_front(Object *o) {
  int ox = o->x, oy = o->y;
  switch (direction) {
    case 0: return oy < y + 16;
    case 1: return ox > x - 16;
    case 2: return oy > y - 16;
    default: return ox < x + 16;
  }
}

// Like the monster's turn, ties between the axes face vertically.
void PlayerBase::_turn_to_target(Object *o) {
  int dx = x - o->x, dy = y - o->y;
  if (abs(dy) >= abs(dx))
    direction = dy <= 0 ? 2 : 0;
  else
    direction = dx <= 0 ? 1 : 3;
}

// --- OtherPlayer --------------------------------------------------------------

OtherPlayer::OtherPlayer(const unsigned char *data, int length) {
  OtherPlayerRecord r;
  if (length < 0 || !other_player_record_decode(data, (size_t)length, r)) return;
  obj_num = r.obj;
  // The new player is entered under the object number from the record, taking that slot in
  // objects.
  objects[obj_num] = this;
  load_sprites(r.body, r.head, r.headgear, (unsigned)r.body_pal, (unsigned)r.head_pal, (unsigned)r.headgear_pal);
  // Speed is converted from tiles per second to pixels per tick at 60 ticks a second. For example,
  // 10 tiles a second gives about 2.67 px.
  speed = r.speed / 60.0f * 16;
  setx(r.x);
  sety(r.y);
  net_x = r.x;
  net_y = r.y;
  net_updated = true;
  memcpy(name, r.name, sizeof name);
}

OtherPlayer::~OtherPlayer() {}

void OtherPlayer::think() {
  // A kill_counter of 300 marks the start of the fade-out, which leaves a ghost. The character is
  // removed when the counter reaches 0.
  if (kill_counter == 300) new Ghost(this, 0, 0, 7, 2, false, false);
  if (kill_counter > 0 && --kill_counter == 0) remove = true;
  // Other players can be targeted only while PvP mode is on.
  targetable = pvp_mode;

  moved = false;
  // Steps toward the server position at speed per tick. The snap to the exact position happens
  // only on the tick after a move.
  if (net_x - x > speed) {
    fx += speed;
    direction = 1;
    moved = true;
    move_anim_delay = MOVE_ANIM_TICKS;
  } else if (x - net_x > speed) {
    fx -= speed;
    direction = 3;
    moved = true;
    move_anim_delay = MOVE_ANIM_TICKS;
  } else if (last_frame_moved) {
    fx = net_x;
  }
  if (net_y - y > speed) {
    fy += speed;
    direction = 2;
    moved = true;
    move_anim_delay = MOVE_ANIM_TICKS;
  } else if (y - net_y > speed) {
    fy -= speed;
    direction = 0;
    moved = true;
    move_anim_delay = MOVE_ANIM_TICKS;
  } else if (last_frame_moved) {
    fy = net_y;
  }
  last_frame_moved = moved;
  x = (int)fx;
  y = sort_y = (int)fy;

  PlayerBase::think();
}

void OtherPlayer::attack(int target, Packet *attack_data) {
  queue_attack_animation();
  PlayerBase::attack(target, attack_data);
}

void OtherPlayer::get_dmg(unsigned int dmg, int delay, float _vx, float _vy) {
  anim_queue.push_back({FRAME_HURT, HURT_TICKS});
  Damage *d = new Damage(dmg, COLOR_DAMAGE_OTHER, x + 8, y, _vx, _vy);
  d->show_delay = delay;
  d->animators.push_back(new AttachAnimator(this, true));
}

// --- Player -------------------------------------------------------------------

Player::Player(const unsigned char *playerdata, int length)
    : hard_delay(0), soft_delay(0), hard_time{}, soft_time{}, range(1600), hp(0), mhp(0), mp(0), mmp(0),
      st(0), level(0), attack_a_pressed(false), attack_x_pressed(false), stat{}, stamina_regen_counter(0),
      send_packet_timer(REPORT_TICKS) {
  // Building the local player also resets the shared timer, energy and aura.
  regen_timer = REGEN_TICKS;
  memcpy(name, player_login_name, sizeof name);
  name[PLAYER_NAME_MAX] = 0;
  for (int i = 0; i < 3; i++) aura_target[i] = aura_current[i] = i < 2 ? 33 : 34;
  energy = 100;
  PlayerRecord r;
  if (playerdata && length >= 0 && player_record_decode(playerdata, (size_t)length, r)) {
    level = (unsigned)r.level;
    // The record gives a tile, and the position is set in pixels, 16 per tile.
    setx(r.tx * 16);
    sety(r.ty * 16);
    net_x = x;
    net_y = y;
    speed = r.speed / 60.0f * 16;
    hp = (unsigned)r.hp;
    mhp = (unsigned)r.mhp;
    mp = (unsigned)r.mp;
    mmp = (unsigned)r.mmp;
    st = (unsigned)r.st;
    energy = (char)r.energy;
    free_statpoints = (unsigned)r.free_statpoints;
    for (int i = 0; i < 6; i++) stat[i] = (unsigned short)r.stats[i];
    load_sprites(r.body, r.head, r.headgear, (unsigned)r.body_pal, (unsigned)r.head_pal, (unsigned)r.headgear_pal);
    // r.hotkey_delays go to the hotkey slots once they exist.
  } else {
    // Without a valid record the player keeps zeroed numbers and the default look.
    load_sprites(0, 0, 0, 0, 0, 0);
  }
  player_read_keymap();
}

Player::~Player() {}

// Slots outside 0 to 9 and key codes outside Allegro's key array read as not held.
bool keymap_held(int slot) {
  if (slot < 0 || slot >= 10) return false;
  int k = keymap[slot];
  return k > 0 && k < KEY_MAX && key[k];
}

void Player::think() {
  if (regen_timer != 0) {
    regen_timer--;
    // The DelayEnd appears on the tick the timer reaches 1.
    if (regen_timer == 1) new DelayEnd(100, this);
  }
  // The local player never fades out, and any kill_counter is forced back to -1.
  if (kill_counter != 0) kill_counter = -1;

  NLtime now;
  nlTime(&now);
  // Both delays count milliseconds since the time stored when they were set. Only the soft delay's
  // end shows a DelayEnd.
  if (hard_delay && time_diff(&now, &hard_time) > hard_delay) hard_delay = 0;
  if (soft_delay && time_diff(&now, &soft_time) > soft_delay) {
    soft_delay = 0;
    new DelayEnd(50, this);
  }

  if (!stunlock && !hard_delay && !dead && !player_gates.menu_active && !sitting) {
    // Each direction is tested on the position of the previous tick; the last
    // step taken decides the facing.
    if (keymap_held(KEYMAP_LEFT) && x - speed > 0 && map_check((int)(x - speed), y + 1) &&
        map_check((int)(x - speed), y + 15)) {
      fx -= speed;
      direction = 3;
      moved = true;
      move_anim_delay = MOVE_ANIM_TICKS;
    }
    if (keymap_held(KEYMAP_RIGHT) && x + speed + 16 < map_w * 16 && map_check((int)(x + 16 + speed), y + 1) &&
        map_check((int)(x + 16 + speed), y + 15)) {
      fx += speed;
      direction = 1;
      moved = true;
      move_anim_delay = MOVE_ANIM_TICKS;
    }
    if (keymap_held(KEYMAP_UP) && y - speed > 0 && map_check(x + 1, (int)(y - speed)) &&
        map_check(x + 15, (int)(y - speed))) {
      fy -= speed;
      direction = 0;
      moved = true;
      move_anim_delay = MOVE_ANIM_TICKS;
    }
    if (keymap_held(KEYMAP_DOWN) && y + 16 + speed < map_h * 16 && map_check(x + 1, (int)(y + 16 + speed)) &&
        map_check(x + 15, (int)(y + 16 + speed))) {
      fy += speed;
      direction = 2;
      moved = true;
      move_anim_delay = MOVE_ANIM_TICKS;
    }
  }
  x = (int)fx;
  y = sort_y = (int)fy;

  // Small differences from the server are left to local prediction. The server's position wins
  // only beyond 64 px on an axis.
  if (net_updated && !stunlock && !network_disabled) {
    if (abs(x - net_x) > CORRECTION_PIXELS) x = net_x, fx = net_x;
    if (abs(y - net_y) > CORRECTION_PIXELS) y = sort_y = net_y, fy = net_y;
    net_updated = false;
  }

  if (buf) {
    cam_target_x = x - buf->w / 2 + 8;
    cam_target_y = y - buf->h / 2 + 8;
  }

  if (dead) st = STAMINA_MAX;
  // Stamina gains one point once the counter passes 29.
  if (st < STAMINA_MAX && ++stamina_regen_counter > STAMINA_TICKS) {
    stamina_regen_counter = 0;
    st++;
  }

  // Holding b blocks both attacks, and x takes precedence over a.
  if (!hard_delay && !soft_delay && !player_gates.console_active && !player_gates.menu_active && !dead &&
      !sitting) {
    bool b = keymap_held(KEYMAP_B);
    if (keymap_held(KEYMAP_X) && !b)
      input_attack(keymap[KEYMAP_X]);
    else if (keymap_held(KEYMAP_A) && !b)
      input_attack(keymap[KEYMAP_A]);
  }
  attack_x_pressed = keymap_held(KEYMAP_X);
  attack_a_pressed = keymap_held(KEYMAP_A);

  // moved stays set until a report goes out, so a step between reports is still sent. Reports go
  // out at most every fifth tick.
  if (moved || aura_updated) {
    if (++send_packet_timer > REPORT_TICKS) {
      send_packet_timer = 0;
      network_send_position(x, y, aura_target);
      moved = false;
      aura_updated = false;
    }
  }

  PlayerBase::think();
}

int Player::choose_target() {
  int best = -1;
  // range is a squared distance: 1600 allows up to 40 px. For example, dx 30 and dy 20 give 1300,
  // which is within range.
  unsigned long best_d = (unsigned long)range;
  for (int i = 0; i < 256; i++) {
    Object *o = objects[i];
    if (!o || o == this || !o->targetable || !_is_in_front(o)) continue;
    long dx = o->x - x, dy = o->y - y;
    unsigned long d = (unsigned long)(dx * dx + dy * dy);
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

// The hard delay starts only when a target is found. The swing animation plays even without one,
// as long as nothing is queued.
void Player::input_attack(int attack_key) {
  if (!player_gates.combat_mode) return;
  int target = choose_target();
  if (target >= 0) {
    hard_delay = HARD_DELAY_MS;
    nlTime(&hard_time);
    unsigned char out[3];
    // The request tells the server whether the a key made the attack.
    network_send_packet(out, attack_request_encode(out, attack_key == keymap[KEYMAP_A], target));
  }
  if (anim_queue.empty()) queue_attack_animation();
}

void Player::attack(int target, Packet *attack_data) {
  // An attack with flags bit 0 costs 10 stamina, floored at 0.
  if (attack_data->length >= 4 && (attack_data->data[3] & 1)) st = st > STAMINA_A_ATTACK ? st - STAMINA_A_ATTACK : 0;
  PlayerBase::attack(target, attack_data);
}

void Player::get_dmg(unsigned int dmg, int delay, float _vx, float _vy) {
  anim_queue.push_back({FRAME_HURT, HURT_TICKS});
  // The displayed hp is lowered at once and floored at 0.
  hp = hp > dmg ? hp - dmg : 0;
  Damage *d = new Damage(dmg, COLOR_DAMAGE_LOCAL, x + 8, y, _vx, _vy);
  d->show_delay = delay;
  d->animators.push_back(new AttachAnimator(this, true));
}

void Player::set_cam() {
  // Unlike think's camera target, this moves the camera to the player at once.
  if (buf) camera_set((int)fx - buf->w / 2 + 8, (int)fy - buf->h / 2 + 8);
}

// --- module -------------------------------------------------------------------

void player_init() {
  player_sprites_init();
  actors_register_handlers();
}

void player_read_keymap() {
  for (int i : KEYMAP_READ_ORDER) keymap[i] = get_config_int("keymap", KEYMAP_NAMES[i], KEYMAP_DEFAULTS[i]);
}

// Returns null when the global player is absent or is not the local Player type.
Player *player_local() { return dynamic_cast<Player *>(player); }

void create_player(const unsigned char *playerdata, int length) {
  player_load_sprite_sets();
  // The previous local player is marked for removal and forgotten before the new one takes its
  // place.
  if (player) {
    player->remove = true;
    object_forget(player);
  }
  object_set_player(new Player(playerdata, length));
}

// snprintf truncates a long name to fit the buffer.
void player_set_login_name(const char *name) { snprintf(player_login_name, sizeof player_login_name, "%s", name); }

void player_set_gates(bool combat_mode, bool menu_active, bool console_active) {
  player_gates = PlayerGates{combat_mode, menu_active, console_active};
}

// Each other aura above 1 gives 2 points to the chosen aura while that stays at or below 100,
// which keeps the total at 100. For example, shifting to aura 2 from 33, 33, 34 gives 31, 31, 38.
void player_shift_aura(int to) {
  for (int from = 0; from < 3; from++) {
    if (from == to) continue;
    if (aura_target[from] > 1 && aura_target[to] + AURA_STEP <= AURA_MAX) {
      aura_target[from] -= AURA_STEP;
      aura_target[to] += AURA_STEP;
    }
  }
  aura_updated = true;
}

// The current aura moves one point per call toward its target.
void player_follow_aura() {
  for (int i = 0; i < 3; i++) {
    if (aura_current[i] < aura_target[i])
      aura_current[i]++;
    else if (aura_current[i] > aura_target[i])
      aura_current[i]--;
  }
}

// Returns the shared state to what a fresh session starts with.
void player_reset() {
  pvp_mode = false;
  aura_updated = false;
  player_gates = PlayerGates{false, false, false};
  regen_timer = REGEN_TICKS;
  energy = 100;
  free_statpoints = 0;
  for (int i = 0; i < 3; i++) aura_target[i] = aura_current[i] = i < 2 ? 33 : 34;
}
