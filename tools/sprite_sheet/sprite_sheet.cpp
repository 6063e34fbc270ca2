// tolvar-sprite-sheet: composes player characters from the built sprite files the
// way the client does (body frame, body palette pairs in order, head at the
// frame's offset, head palette over the whole frame) and saves a scaled sheet, so
// artwork can be looked at without starting the game.
//
//   tolvar-sprite-sheet RUNTIME_DIR OUT.bmp SCALE BACKGROUND FRAMES BODYPAL:HEAD:HEADPAL...
// FRAMES is "all" or a comma list of frame numbers; each character is one row.
//   tolvar-sprite-sheet RUNTIME_DIR OUT.bmp SCALE BACKGROUND monsters
// shows the monster pictures instead, facing down and facing right per kind.
#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// One body palette: the first l pairs, at most 20, each replace colour c1 with c2.
struct BodyPalette {
  int l = 0;
  int c1[20], c2[20];
};

// Head offsets for 51 frames. All three tables start at zero, so unread entries give offset 0, no
// body replacements, and head colours 1..4 turned into 0.
static int headx[51], heady[51];
static BodyPalette body_pals[16];
static int head_pals[16][4];

// Scans every pixel on each call, so a palette of l pairs costs l full passes.
static void _replace(BITMAP *b, int from, int to) {
  for (int y = 0; y < b->h; y++)
    for (int x = 0; x < b->w; x++)
      if (getpixel(b, x, y) == from) putpixel(b, x, y, to);
}

// Only 0.def is required. The palette files are optional, and reading stops at the first entry
// that fails to parse, leaving the rest at zero.
static bool _read_defs(const std::string &dir) {
  FILE *f = fopen((dir + "/gfx/sprites/0.def").c_str(), "r");
  if (!f) return false;
  for (int i = 0; i < 51; i++)
    if (fscanf(f, "%d %d", &headx[i], &heady[i]) != 2) break;
  fclose(f);
  f = fopen((dir + "/gfx/sprites/pal0.def").c_str(), "r");
  if (f) {
    for (int p = 0; p < 16; p++) {
      int l = 0;
      if (fscanf(f, "%d", &l) != 1) break;
      for (int k = 0; k < l; k++) {
        int a, b;
        if (fscanf(f, "%d %d", &a, &b) != 2) break;
        // Pairs past 20 are still read so the next palette starts at the right place, but they are
        // dropped.
        if (k < 20) body_pals[p].c1[k] = a, body_pals[p].c2[k] = b;
      }
      body_pals[p].l = l > 20 ? 20 : l;
    }
    fclose(f);
  }
  f = fopen((dir + "/gfx/sprites/head0.def").c_str(), "r");
  if (f) {
    for (int p = 0; p < 16; p++)
      if (fscanf(f, "%d %d %d %d", &head_pals[p][0], &head_pals[p][1], &head_pals[p][2], &head_pals[p][3]) != 4) break;
    fclose(f);
  }
  return true;
}

// One composed frame, as the client builds it.
static BITMAP *_compose(DATAFILE *body, DATAFILE *head, int i, int bp, int hp) {
  BITMAP *b = create_bitmap_ex(8, 32, 32);
  clear_to_color(b, 0);
  blit((BITMAP *)body[i].dat, b, 0, 0, 0, 0, 32, 32);
  // Pairs apply in file order, so a later pair can recolour a pixel an earlier pair produced.
  for (int k = 0; k < body_pals[bp].l; k++) _replace(b, body_pals[bp].c1[k], body_pals[bp].c2[k]);
  // Frames 0..47 come in groups of 16 using heads 0, 1 and 2, and the eighth frame of each group
  // uses the head 3 higher. Frame 50 uses head 6, and frames 48 and 49 use head 0. For example,
  // frame 23 is in group 1 at position 7, so it gets head 4.
  int h = i < 48 ? i / 16 + (i % 16 == 7 ? 3 : 0) : (i == 50 ? 6 : 0);
  draw_sprite(b, (BITMAP *)head[h].dat, headx[i], heady[i]);
  // Runs after the body pairs and recolours 1..4 across the whole frame, body included.
  for (int j = 0; j < 4; j++) _replace(b, j + 1, head_pals[hp][j]);
  return b;
}

static int _monsters(const std::string &dir, const char *out, int scale, int bg, const RGB *pal) {
  DATAFILE *m = load_datafile((dir + "/gfx/sprites/particlemon.dat").c_str());
  if (!m) return 1;
  int n = 0;
  while (m[n].type != DAT_END) n++;
  BITMAP *sheet = create_bitmap_ex(8, n * 18 + 18, 20);
  clear_to_color(sheet, 254);
  for (int i = 0; i < n; i++) {
    // Cells are 18 pixels apart, with 2 more pixels after every pair, so each kind's two pictures
    // sit together.
    rectfill(sheet, i * 18 + 1 + (i / 2) * 2, 1, i * 18 + 18 + (i / 2) * 2, 18, bg);
    draw_sprite(sheet, (BITMAP *)m[i].dat, i * 18 + 2 + (i / 2) * 2, 2);
  }
  BITMAP *big = create_bitmap_ex(8, sheet->w * scale, sheet->h * scale);
  stretch_blit(sheet, big, 0, 0, sheet->w, sheet->h, 0, 0, big->w, big->h);
  save_bmp(out, big, pal);
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 6 && !strcmp(argv[5], "monsters")) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    DATAFILE *tiles = load_datafile((std::string(argv[1]) + "/gfx/tilesets/shrine.dat").c_str());
    if (!tiles) return 1;
    // Uses the palette stored as entry 0 of the shrine tileset.
    return _monsters(argv[1], argv[2], atoi(argv[3]), atoi(argv[4]), (RGB *)tiles[0].dat);
  }
  if (argc < 7) {
    fprintf(stderr, "usage: tolvar-sprite-sheet RUNTIME OUT.bmp SCALE BACKGROUND FRAMES BODYPAL:HEAD:HEADPAL...\n");
    return 2;
  }
  install_allegro(SYSTEM_NONE, &errno, atexit);
  set_color_depth(8);
  std::string dir = argv[1];
  int scale = atoi(argv[3]), bg = atoi(argv[4]);
  std::vector<int> frames;
  if (!strcmp(argv[5], "all")) {
    for (int i = 0; i < 51; i++) frames.push_back(i);
  } else {
    // strtok splits the argument in place; frame numbers are not range-checked.
    for (char *t = strtok(argv[5], ","); t; t = strtok(nullptr, ",")) frames.push_back(atoi(t));
  }
  if (!_read_defs(dir)) {
    fprintf(stderr, "no sprite definitions under %s\n", dir.c_str());
    return 1;
  }
  DATAFILE *body = load_datafile((dir + "/gfx/sprites/player_sprite.dat").c_str());
  DATAFILE *tiles = load_datafile((dir + "/gfx/tilesets/shrine.dat").c_str());
  if (!body || !tiles) {
    fprintf(stderr, "missing datafiles under %s\n", dir.c_str());
    return 1;
  }
  // 34 pixel cells hold a 32 pixel frame with a 1 pixel border on each side.
  int rows = argc - 6, cols = (int)frames.size(), cell = 34;
  BITMAP *sheet = create_bitmap_ex(8, cols * cell, rows * cell);
  clear_to_color(sheet, 254);
  for (int r = 0; r < rows; r++) {
    int bp = 0, hn = 0, hp = 0;
    // Fields that fail to parse stay 0.
    sscanf(argv[6 + r], "%d:%d:%d", &bp, &hn, &hp);
    char name[64];
    snprintf(name, sizeof name, "/gfx/sprites/head%d.dat", hn);
    DATAFILE *head = load_datafile((dir + name).c_str());
    if (!head) {
      fprintf(stderr, "missing %s\n", name);
      return 1;
    }
    for (int c = 0; c < cols; c++) {
      BITMAP *f = _compose(body, head, frames[c], bp, hp);
      rectfill(sheet, c * cell + 1, r * cell + 1, c * cell + 32, r * cell + 32, bg);
      draw_sprite(sheet, f, c * cell + 1, r * cell + 1);
      destroy_bitmap(f);
    }
    unload_datafile(head);
  }
  BITMAP *big = create_bitmap_ex(8, sheet->w * scale, sheet->h * scale);
  stretch_blit(sheet, big, 0, 0, sheet->w, sheet->h, 0, 0, big->w, big->h);
  save_bmp(argv[2], big, (RGB *)tiles[0].dat);
  return 0;
}
