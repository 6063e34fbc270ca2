// Player characters: what local and remote characters share, remote players and the
// local player with its keyboard control.
#pragma once
#include <allegro.h>
#include <list>

#include "actors/sprites.h"
#include "common/wire.h"
#include "net/nl.h"
#include "world/object.h"

class Ghost;

// Keymap slots by name.
enum KeymapSlot { KEYMAP_UP, KEYMAP_DOWN, KEYMAP_LEFT, KEYMAP_RIGHT, KEYMAP_A, KEYMAP_B, KEYMAP_L, KEYMAP_X, KEYMAP_Y, KEYMAP_R };


// Pictures within a facing group, and the absolute ones.
const int FRAME_STAND = 0;
const int FRAME_HURT = 7;
const int FRAME_ATTACK_1 = 10;
const int FRAME_ATTACK_2 = 11;
const int FRAME_SITTING = 48;
const int FRAME_DEAD = 50;

// Palette indexes of the characters' numbers and effects.
const int COLOR_DAMAGE_LOCAL = 248;
const int COLOR_DAMAGE_OTHER = 247;
const int COLOR_SLASH = 253;
const int COLOR_SPARK = 136;
const int COLOR_NAME = 255;

// One queued one-off animation.
struct _anim {
  int frame;     // 0..15 within the facing group, 48 and up absolute
  int duration;  // ticks
};

class PlayerBase : public Object {
 public:
  ObjectRef eva_1, eva_2;  // evasion after-images (Ghost), owned by the object list
  char name[PLAYER_NAME_MAX + 1];
  std::list<_anim> anim_queue;
  int move_anim_delay;  // ticks the walk animation goes on after the last step
  bool moved;
  bool die_blur;
  bool last_frame_moved;
  float fx, fy;
  int walk_anim_counter;
  int walk_anim_frame;  // 1..6
  int anim_current_frame;
  BITMAP *sprites[PLAYER_FRAMES];
  BITMAP *head_sprite;
  BITMAP *temp_sprite;  // scratch for the colour effect
  int job;              // row of the head offsets
  int colorize_color;   // 0: no colour effect
  int colorize_phase;   // 1..15 while it runs
  int colorize_speed;   // ticks per phase, less one
  int colorize_timer;

  PlayerBase();
  ~PlayerBase() override;
  void setx(int _x) override;
  void sety(int _y) override;
  void think() override;
  void draw_upper() override;
  void draw_lower() override;
  void display_name() override;
  void attack(int target, Packet *attack_data) override;
  void combat_hit(int target, Packet *attack_data, int num) override;
  void get_dmg(unsigned int dmg, int delay, float _vx, float _vy) override;
  void evade(int effect_duration) override;
  void reload_sprites(unsigned char *data) override;
  void effect_colorize(int color, int l) override;
  BITMAP *get_head() override { return head_sprite; }
  BITMAP *get_current_sprite() override { return sprites[anim_current_frame]; }
  virtual void load_sprites(int body, int head, int headgear, unsigned body_pal, unsigned head_pal,
                            unsigned headgear_pal);
  virtual void anim_select();

  bool _is_in_front(Object *o);
  void _turn_to_target(Object *o);
  BITMAP *get_front_sprite() { return sprites[0]; }
  // Queues the two attack pictures, 15 ticks each.
  void queue_attack_animation();

 protected:
  void _draw();
  void _destroy_sprites();
  void _end_evasion();
};

class OtherPlayer : public PlayerBase {
 public:
  // A record of 10 bytes or fewer makes a character without pictures or position;
  // the dispatcher does not create one from it.
  OtherPlayer(const unsigned char *data, int length);
  ~OtherPlayer() override;
  void think() override;
  void attack(int target, Packet *attack_data) override;
  void get_dmg(unsigned int dmg, int delay, float _vx, float _vy) override;
};

class Player : public PlayerBase {
 public:
  int hard_delay;  // milliseconds after an attack request; 0 when free
  int soft_delay;  // milliseconds set by the server; 0 when free
  NLtime hard_time, soft_time;
  long range;      // square of the attack reach, pixels
  unsigned hp, mhp, mp, mmp;
  unsigned st;     // stamina 0..100
  unsigned level;
  bool attack_a_pressed, attack_x_pressed;
  unsigned short stat[6];
  int stamina_regen_counter;
  int send_packet_timer;

  // playerdata: the 41-byte local player record, or none.
  Player(const unsigned char *playerdata, int length);
  ~Player() override;
  void think() override;
  void attack(int target, Packet *attack_data) override;
  void get_dmg(unsigned int dmg, int delay, float _vx, float _vy) override;
  void input_attack(int attack_key);
  // Puts the camera on the player at once.
  void set_cam();
  // The nearest targetable object in front within range, or -1.
  int choose_target();
};

// What the play state tells the local player before the objects think: whether
// combat mode is on, the main menu is open and the chat input is open.
struct PlayerGates {
  bool combat_mode;
  bool menu_active;
  bool console_active;
};

extern PlayerGates player_gates;
extern int keymap[10];   // key numbers of the ten controls, KeymapSlot order
extern float rot;        // rotation of the last attack's slash
extern long regen_timer;  // ticks until the regeneration indicator
extern char energy;
extern signed char aura_target[3];   // the aura the user sets, sent with every position
extern signed char aura_current[3];  // the aura shown, following aura_target
extern bool aura_updated;            // the aura target changed; the next position report carries it
extern unsigned free_statpoints;
extern bool pvp_mode;                // other players are targetable
// The name the user logged in with; the local player takes it.
extern char player_login_name[PLAYER_NAME_MAX + 1];

// Reads the definition files and registers the handlers of the messages that make
// and drive players and monsters (start-up).
void player_init();
// The local player (world's `player`) as a Player, or none.
Player *player_local();
// Loads the sprite sets if needed, dooms the old local player and makes a new one
// from the record (length bytes; none for the editor), which becomes `player`.
void create_player(const unsigned char *playerdata, int length);
void player_set_login_name(const char *name);
void player_set_gates(bool combat_mode, bool menu_active, bool console_active);
// Reads the ten keys of the configuration's keymap section.
void player_read_keymap();
// Whether the configured key of a slot is held (a configured number outside the
// library's key array never is).
bool keymap_held(int slot);
// Moves 2 points of the aura target to component `to` from each of the two others,
// where the source has them and `to` stays within 100; marks the aura updated.
void player_shift_aura(int to);
// aura_current moves one point towards aura_target on each component.
void player_follow_aura();
// Forgets the local player's per-session numbers (leaving play).
void player_reset();
