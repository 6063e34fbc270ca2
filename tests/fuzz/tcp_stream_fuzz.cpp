// Feeds arbitrary bytes to the stream dispatcher in pieces, as reads would deliver
// them, keeping the unfinished tail between pieces.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "actors/player.h"
#include "core/main.h"
#include "net/network.h"
#include "net/packet_handling.h"
#include "states/states.h"
#include "world/map.h"
#include "world/object.h"
#include "world/palette.h"

namespace {
struct Dummy : Object {
  void think() override {}
};
}  // namespace

// Input: byte 0 picks the piece size (1..64) and the state; the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = false;
  if (!started) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    main_set_program(states_program());
    player_init();  // the actors' message handlers
    started = true;
  }
  if (size < 1) return 0;
  game_state = (data[0] & 0x80) ? GAME_EDIT : GAME_PLAY;
  map_loaded = true;  // a map change starts its fade instead of loading files
  network_disabled = false;
  objects[1] = new Player(nullptr, 0);
  for (int i = 1; i <= 3; i++) {
    if (i > 1) objects[i] = new Dummy;
    objects[i]->obj_num = i;
  }
  object_set_player(objects[1]);

  size_t piece = (data[0] & 63) + 1;
  static Packet p;
  int tail = 0;
  for (size_t at = 1; at < size; at += piece) {
    size_t n = size - at < piece ? size - at : piece;
    if (n > sizeof p._data - (size_t)tail) n = sizeof p._data - (size_t)tail;
    memcpy(p._data + tail, data + at, n);
    p.orig_length = tail + (int)n;
    tail = handle_tcp_chunk(&p);
    if (tail < 0 || tail >= (int)sizeof p._data || p.data < p._data || p.data > p._data + p.orig_length) abort();
  }

  objects_clear();
  object_list_cleanup();
  map_reset();
  palette_reset();
  network_reset();
  return 0;
}
