// Feeds arbitrary datagrams to the position handler.
#include <cstdint>
#include <cstring>

#include "core/main.h"
#include "world/map.h"
#include "world/object.h"
#include "net/packet_handling.h"
#include "actors/player.h"

namespace {
struct Dummy : Object {
  void think() override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Packet p;
  // Longer inputs are cut to the packet buffer's size, so the copy below stays inside _data.
  if (size > sizeof p._data) size = sizeof p._data;
  game_state = GAME_PLAY;
  map_num = 1;
  objects[1] = new Dummy;
  objects[2] = new Dummy;
  objects[2]->stunlock = 5;
  // Object 1 becomes the local player before the datagram is handled.
  player = objects[1];
  memcpy(p._data, data, size);
  p.data = p._data;
  p.length = p.orig_length = (int)size;
  handle_udp_packet(&p);
  // Every slot is emptied before the list cleanup, so the next input starts with no objects.
  for (Object *&o : objects) o = nullptr;
  object_list_cleanup();
  player = nullptr;
  return 0;
}
