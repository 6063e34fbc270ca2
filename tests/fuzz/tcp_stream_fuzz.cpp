// Feeds arbitrary bytes to the stream dispatcher in pieces, as reads would deliver
// them, keeping the unfinished tail between pieces.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/main.h"
#include "world/map.h"
#include "net/network.h"
#include "world/object.h"
#include "net/packet_handling.h"
#include "actors/player.h"

namespace {
struct Dummy : Object {
  void think() override {}
};
void _quiet(const char *) {}
void _no_pause(int) {}
}  // namespace

// Input: byte 0 picks the piece size (1..64) and the state; the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = false;
  if (!started) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    started = true;
  }
  if (size < 1) return 0;
  message_hook = _quiet;
  network_pause = _no_pause;
  game_state = (data[0] & 0x80) ? GAME_EDIT : GAME_PLAY;
  map_loaded = true;  // a map change starts its fade instead of loading files
  network_disabled = false;
  player = new Player(nullptr, 0);
  objects[1] = player;
  for (int i = 1; i <= 3; i++) {
    if (i > 1) objects[i] = new Dummy;
    objects[i]->obj_num = i;
  }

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

  for (Object *&o : objects) o = nullptr;
  object_list_cleanup();
  player = nullptr;
  network_disabled = false;
  return 0;
}
