// Framing of the client's stream and small message builders.
#include "protocol.h"

namespace tolvar {

namespace {
bool _chat_byte(uint8_t c) { return c >= 32 || c == '\t'; }

// The chat line carries no length, and the hotkey requests start with bytes that
// are also text ('!' 33, '"' 34). Typed text never holds control bytes, so one of
// those followed by a hotkey slot as a control byte starts a request. Slot 0 (the
// zero that may end a line), 2 (a following chat line) and 9 (tab) stay text.
bool _hotkey_request_at(const uint8_t *data, size_t i, size_t size) {
  if ((data[i] != CMSG_USE_HOTKEY && data[i] != CMSG_SET_HOTKEY) || i + 1 >= size) return false;
  uint8_t slot = data[i + 1];
  return slot >= 1 && slot <= 15 && slot != CMSG_CHAT && slot != '\t';
}
}  // namespace

ParseResult parse_client_message(const uint8_t *data, size_t size, bool final) {
  if (size == 0) return {ParseStatus::NeedMore, 0, {}};
  uint8_t type = data[0];
  if (type == CMSG_LOGIN) {
    for (size_t i = 1; i < size && i < LOGIN_PACKET_SIZE; i++) {
      if (data[i] == 0) return {ParseStatus::Complete, i + 1, {}};
    }
    if (size >= LOGIN_PACKET_SIZE) return {ParseStatus::Malformed, 0, "login request without terminator"};
    return {ParseStatus::NeedMore, 0, {}};
  }
  if (type == CMSG_CHAT) {
    size_t i = 1;
    while (i < size && _chat_byte(data[i]) && !_hotkey_request_at(data, i, size)) {
      if (i > (size_t)CHAT_MAX_CHARS) return {ParseStatus::Malformed, 0, "chat line too long"};
      // A '!' or '"' at the end of a read may yet turn out to start a request.
      if (i + 1 == size && !final && (data[i] == CMSG_USE_HOTKEY || data[i] == CMSG_SET_HOTKEY))
        return {ParseStatus::NeedMore, 0, {}};
      i++;
    }
    if (i > (size_t)CHAT_MAX_CHARS + 1) return {ParseStatus::Malformed, 0, "chat line too long"};
    if (i < size || final) {
      if (i == 1) return {ParseStatus::Malformed, 0, "empty chat line"};
      return {ParseStatus::Complete, i, {}};
    }
    return {ParseStatus::NeedMore, 0, {}};
  }
  int fixed = wire_request_size(type);
  size_t need = fixed > 0 ? (size_t)fixed : 0;
  if (need == 0) return {ParseStatus::Malformed, 0, "unknown message type " + std::to_string(type)};
  if (size < need) return {ParseStatus::NeedMore, 0, {}};
  if (type == CMSG_RAISE_STAT && data[1] > 5) return {ParseStatus::Malformed, 0, "stat index out of range"};
  if (type == CMSG_USE_HOTKEY && data[1] > 15) return {ParseStatus::Malformed, 0, "hotkey slot out of range"};
  if (type == CMSG_SET_HOTKEY && data[1] > 15) return {ParseStatus::Malformed, 0, "hotkey slot out of range"};
  return {ParseStatus::Complete, need, {}};
}

bool split_login(const uint8_t *msg, size_t length, std::string &name, std::string &password) {
  // msg[0] is the type, msg[length - 1] the terminator.
  if (length < 3 || msg[length - 1] != 0) return false;
  std::string body((const char *)msg + 1, length - 2);
  size_t space = body.find(' ');
  if (space == std::string::npos) return false;
  name = body.substr(0, space);
  password = body.substr(space + 1);
  return valid_login_name(name) && password.size() <= LOGIN_FIELD_MAX;
}

bool valid_login_name(const std::string &name) {
  if (name.empty() || name.size() > LOGIN_FIELD_MAX) return false;
  for (unsigned char c : name) {
    if (c <= 32 || c >= 127) return false;
  }
  return true;
}

std::vector<uint8_t> msg_text(const std::string &text) {
  std::vector<uint8_t> b(2 + CONSOLE_MAX_CHARS);
  b.resize((size_t)text_message_encode(b.data(), text.data(), text.size()));
  return b;
}

}  // namespace tolvar
