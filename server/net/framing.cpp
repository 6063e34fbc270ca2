// Framing of the client's stream: where each request ends.
#include "net/framing.h"

namespace tolvar {

namespace {
// The chat line carries no length, and the hotkey requests start with bytes that
// are also text ('!' 33, '"' 34). Typed text never holds control bytes, so one of
// those followed by a hotkey slot as a control byte starts a request. After slot
// 0 (the zero that may end a line), 2 (a following chat line) and 9 (a goodbye)
// the '!' or '"' stays text and the control byte starts the next message.
bool _hotkey_request_at(const uint8_t *data, size_t i, size_t size) {
  if ((data[i] != CMSG_USE_HOTKEY && data[i] != CMSG_SET_HOTKEY) || i + 1 >= size) return false;
  uint8_t slot = data[i + 1];
  return slot >= 1 && slot <= 15 && slot != CMSG_CHAT && slot != '\t';
}
}  // namespace

Frame framing_next(const uint8_t *data, size_t size, bool final) {
  if (size == 0) return {FrameStatus::NeedMore, 0, {}};
  uint8_t type = data[0];
  if (type == CMSG_LOGIN) {
    for (size_t i = 1; i < size && i < LOGIN_PACKET_SIZE; i++) {
      if (data[i] == 0) return {FrameStatus::Complete, i + 1, {}};
    }
    if (size >= LOGIN_PACKET_SIZE) return {FrameStatus::Malformed, 0, "login request without terminator"};
    return {FrameStatus::NeedMore, 0, {}};
  }
  if (type == CMSG_CHAT) {
    size_t i = 1;
    while (i < size && chat_text_byte(data[i]) && !_hotkey_request_at(data, i, size)) {
      if (i > (size_t)CHAT_MAX_CHARS) return {FrameStatus::Malformed, 0, "chat line too long"};
      // A '!' or '"' at the end of a read may yet turn out to start a request.
      if (i + 1 == size && !final && (data[i] == CMSG_USE_HOTKEY || data[i] == CMSG_SET_HOTKEY))
        return {FrameStatus::NeedMore, 0, {}};
      i++;
    }
    if (i > (size_t)CHAT_MAX_CHARS + 1) return {FrameStatus::Malformed, 0, "chat line too long"};
    if (i < size || final) {
      if (i == 1) return {FrameStatus::Malformed, 0, "empty chat line"};
      return {FrameStatus::Complete, i, {}};
    }
    return {FrameStatus::NeedMore, 0, {}};
  }
  int fixed = wire_request_size(type);
  size_t need = fixed > 0 ? (size_t)fixed : 0;
  if (need == 0) return {FrameStatus::Malformed, 0, "unknown message type " + std::to_string(type)};
  if (size < need) return {FrameStatus::NeedMore, 0, {}};
  if (type == CMSG_RAISE_STAT && data[1] > 5) return {FrameStatus::Malformed, 0, "stat index out of range"};
  if (type == CMSG_USE_HOTKEY && data[1] > 15) return {FrameStatus::Malformed, 0, "hotkey slot out of range"};
  if (type == CMSG_SET_HOTKEY && data[1] > 15) return {FrameStatus::Malformed, 0, "hotkey slot out of range"};
  return {FrameStatus::Complete, need, {}};
}

}  // namespace tolvar
