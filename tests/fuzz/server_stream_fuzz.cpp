// Feeds arbitrary bytes to the server's framing of the client stream, cut at
// arbitrary points, and checks that every framed message lies inside the input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "net/framing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses where the stream is cut into reads.
  size_t chunk = 1 + data[0] % 64;
  std::vector<uint8_t> buf;
  for (size_t pos = 1; pos < size;) {
    size_t n = std::min(chunk, size - pos);
    buf.insert(buf.end(), data + pos, data + pos + n);
    pos += n;
    bool final = pos >= size;
    for (;;) {
      tolvar::Frame r = tolvar::framing_next(buf.data(), buf.size(), final);
      if (r.status == tolvar::FrameStatus::Malformed) return 0;
      if (r.status == tolvar::FrameStatus::NeedMore) break;
      if (r.length == 0 || r.length > buf.size()) abort();
      if (buf[0] == CMSG_LOGIN) {
        // Whatever the bytes, an accepted login obeys the rule.
        LoginRequest req;
        if (login_request_decode(buf.data(), r.length, req) == LOGIN_OK &&
            (!login_name_valid(req.name) || !login_password_valid(req.password)))
          abort();
      }
      buf.erase(buf.begin(), buf.begin() + r.length);
    }
  }
  return 0;
}
