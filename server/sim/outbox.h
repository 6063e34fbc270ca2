// Where the game's messages go: to one player, to everyone on a map, or as a datagram; the game owns no socket.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tolvar {

using PlayerId = uint64_t;

class Outbox {
 public:
  virtual ~Outbox() = default;
  // One message on the player's stream.
  virtual void send(PlayerId to, const uint8_t *msg, size_t len) = 0;
  // One message to every player on `map` except `except` (0: nobody).
  virtual void send_map(int map, PlayerId except, const uint8_t *msg, size_t len) = 0;
  // A datagram, once the player's datagram path is verified; dropped before.
  virtual void datagram(PlayerId to, const uint8_t *d, size_t len) = 0;
  // Ends the player's connection once what was sent has gone out; `why` is for
  // the log. The game has already let the player go.
  virtual void close(PlayerId who, const char *why) = 0;
};

}  // namespace tolvar
