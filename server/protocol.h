// Framing of the client's stream and the server's own limits; wire values are in wire.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "common/wire.h"

namespace tolvar {

enum class ParseStatus { Complete, NeedMore, Malformed };

struct ParseResult {
  ParseStatus status;
  size_t length;       // bytes of the message when Complete
  std::string error;   // why, when Malformed
};

// Frames the next client message at the front of `data`. Chat lines carry no
// length and no terminator: the text runs while bytes are printable (or tab)
// and ends at a control byte that starts the next message; at the end of the
// received bytes it stays open (NeedMore) unless `final` says no more is coming
// soon, in which case it ends there.
ParseResult parse_client_message(const uint8_t *data, size_t size, bool final);

// Splits a login request (already framed) into name and password. False when
// there is no space or the name is empty or too long.
bool split_login(const uint8_t *msg, size_t length, std::string &name, std::string &password);

// True for a login name the server accepts: 1 to 16 printable ASCII characters
// without spaces.
bool valid_login_name(const std::string &name);

// Message 2: a server text, cut to what the client's console keeps.
std::vector<uint8_t> msg_text(const std::string &text);

}  // namespace tolvar
