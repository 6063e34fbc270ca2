// Framing of the client's stream: where each request ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "common/wire.h"

namespace tolvar {

enum class FrameStatus { Complete, NeedMore, Malformed };

struct Frame {
  FrameStatus status;
  size_t length;       // bytes of the message when Complete
  std::string error;   // why, when Malformed
};

// Frames the next client message at the front of `data`. Chat lines carry no
// length and no terminator: the text runs up to the first control byte (tab
// included), which starts the next message; at the end of the received bytes
// it stays open (NeedMore) unless `final` says no more is coming soon, in which
// case it ends there.
Frame framing_next(const uint8_t *data, size_t size, bool final);

}  // namespace tolvar
