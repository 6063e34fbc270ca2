// Player sprite sets: body and head datafiles, head offsets, body and head palettes,
// and the composition of a character's 51 frames and head portrait.
#pragma once
#include <allegro.h>
#include <cstdio>

const int PLAYER_FRAMES = 51;       // composed pictures per character
const int PLAYER_FRAME_SIZE = 32;   // pixels, square
const int HEAD_PICTURES = 7;        // pictures per head set
const int HEAD_SIZE = 16;           // pixels, square
const int PLAYER_ROWS = 256;        // body sets, head offset rows and body palette rows
const int HEAD_ROWS = 32;           // head sets and head palette rows
const int PALETTES_PER_ROW = 16;
const int PALETTE_PAIRS = 20;       // colour replacements one body palette holds

// One body palette: colour c1[k] becomes c2[k], pair after pair.
struct PlayerPalette {
  int l;  // pairs in use, 0..20
  int c1[PALETTE_PAIRS];
  int c2[PALETTE_PAIRS];

  // Reads one entry (a count, then that many pairs) from a palette file. A count
  // above 20 keeps 20 pairs and skips the rest of the entry; a negative one keeps
  // none. A short file leaves what it does not supply unchanged. False at the end
  // of the file (nothing more can be read).
  bool read(FILE *f);
  void apply(BITMAP *bmp) const;
};

extern DATAFILE *player_sprites[PLAYER_ROWS];  // body sets; only entry 0 is loaded
extern DATAFILE *head_sprites[HEAD_ROWS];      // head sets, "gfx/sprites/head%d.dat"
extern int player_sprites_headx[PLAYER_ROWS][PLAYER_FRAMES];  // head's top-left in a frame
extern int player_sprites_heady[PLAYER_ROWS][PLAYER_FRAMES];
extern PlayerPalette player_palettes[PLAYER_ROWS][PALETTES_PER_ROW];
extern int head_palettes[HEAD_ROWS][PALETTES_PER_ROW][4];  // replacements for colours 1..4

// Empties the datafile tables and reads every definition file.
void player_sprites_init();
void player_load_defs();
// The three definition formats, each read from an open file into one row.
void player_read_head_offsets(FILE *f, int row);
void player_read_palettes(FILE *f, int row);
void player_read_head_palettes(FILE *f, int row);

// Loads the body set 0 and every head set not loaded yet. A body set that is missing
// or does not hold 51 pictures of 32 by 32 is refused with a message, and characters
// are then composed without a body.
void player_load_sprite_sets();
// Unloads every loaded body and head set and empties the slots.
void player_unload_sprite_sets();
// A datafile that holds at least `count` 8-bit pictures of w by h from object 0.
bool player_sprite_set_usable(DATAFILE *d, int count, int w, int h);

// The head picture pasted on body frame `frame`.
int player_head_picture(int frame);
// Composes the 51 frames and the head portrait (all created here) for a character.
void player_compose(BITMAP *sprites[PLAYER_FRAMES], BITMAP **head_sprite, int body, int head, int body_pal,
                    int head_pal, int job);

void _replace_pixel(BITMAP *bmp, int col1, int col2);
