// The shared readers on arbitrary bytes: map files, the map index, the world table, logins and position datagrams. Nothing reads past the input, and what they accept obeys their rules.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/mapfile.h"
#include "common/mapindex.h"
#include "common/protocol.h"
#include "common/worldfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the reader; the rest is its input, copied so that a
  // read past the end is caught.
  std::vector<uint8_t> in(data + 1, data + size);
  switch (data[0] % 5) {
    case 0: {
      MapFile m;
      mapfile_read(in.data(), in.size(), m);
      if (m.w < 0 || m.w > 255 || m.h < 0 || m.h > 255 || m.tileset.size() > (size_t)MAP_NAME_LINE) abort();
      for (const auto &l : m.layers)
        if (l.size() != (size_t)m.w * m.h) abort();
      // What is written reads back the same.
      std::vector<uint8_t> again = mapfile_write(m);
      MapFile back;
      if (m.tileset.size() <= (size_t)MAP_NAME_MAX && m.tileset.find('\n') == std::string::npos &&
          (!mapfile_read(again.data(), again.size(), back) || back.layers[0] != m.layers[0]))
        abort();
      break;
    }
    case 1: {
      MapLocation entries[8];
      int n = mapindex_parse((const char *)in.data(), in.size(), entries, 8);
      if (n < 0 || n > 8) abort();
      for (int i = 0; i < n; i++)
        if (std::string(entries[i].path).size() > (size_t)MAP_INDEX_PATH_MAX) abort();
      break;
    }
    case 2: {
      std::vector<std::string> warnings;
      WorldFile w = worldfile_parse(std::string(in.begin(), in.end()), warnings);
      for (const Portal &p : w.portals)
        if (p.tx < 0 || p.tx > 255 || p.to_ty < 0 || p.to_ty > 255) abort();
      break;
    }
    case 3: {
      LoginRequest req;
      if (login_request_decode(in.data(), in.size(), req) == LOGIN_OK &&
          (!login_name_valid(req.name) || !login_password_valid(req.password)))
        abort();
      break;
    }
    case 4: {
      unsigned map;
      PositionEntry e[POSITIONS_MAX_ENTRIES];
      int n = positions_datagram_decode(in.data(), in.size(), map, e);
      if (n > POSITIONS_MAX_ENTRIES) abort();
      for (int i = 0; i < n; i++)
        if (e[i].x < POSITION_MIN || e[i].x > POSITION_MAX) abort();
      PositionDatagram d;
      if (position_datagram_decode(in.data(), in.size(), d) && (d.y < POSITION_MIN || d.y > POSITION_MAX)) abort();
      break;
    }
  }
  return 0;
}
