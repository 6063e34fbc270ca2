// Wire values of the game protocol and the sizes of its messages, shared by the client and the server.
#include "common/wire.h"

int wire_request_size(int type) {
  switch (type) {
    case CMSG_PING:
    case CMSG_DISCONNECT:
    case CMSG_PVP:
    case CMSG_SIT:
    case CMSG_REGENERATE:
      return 1;
    case CMSG_RAISE_STAT:
    case CMSG_USE_HOTKEY:
      return 2;
    case CMSG_ATTACK:
    case CMSG_USE_ITEM:
      return 3;
    case CMSG_TAKE_LOOT:
    case CMSG_SET_HOTKEY:
      return 5;
    case CMSG_LOGIN:
    case CMSG_CHAT:
      return 0;
    default:
      return -1;
  }
}

int wire_message_size(const uint8_t *m, size_t avail, int local_obj) {
  if (avail < 1) return 0;
  int size;
  switch (m[0]) {
    case SMSG_PING_REPLY:
    case SMSG_UDP_CONFIRMED:
    case SMSG_DISCONNECT:
    case SMSG_REGENERATION:
      size = 1;
      break;
    case SMSG_LOGIN_ACCEPTED:
      size = 1 + PLAYER_RECORD_SIZE;
      break;
    case SMSG_TEXT:
    case SMSG_PLAYER_ARRIVES:
      if (avail < 2) return 0;
      size = 2 + m[1];
      break;
    case SMSG_CHAT:
      if (avail < 3) return 0;
      size = 3 + m[2];
      break;
    case SMSG_MAP_CHANGE:
    case SMSG_MONSTER_ARRIVES:
      size = 7;
      break;
    case SMSG_OBJECT_REMOVED:
    case SMSG_PVP_MODE:
    case SMSG_DEATH_TOGGLE:
    case SMSG_ENERGY:
    case SMSG_TIME_OF_DAY:
    case SMSG_ITEM_DELAY:
      size = 2;
      break;
    case SMSG_ATTACK: {
      // Flags at 3: strikes in bits 5..7, push-back in bit 4; the hit mask at 4
      // says which strikes carry a u16 of damage.
      if (avail < 5) return 0;
      int strikes = m[3] >> 5;
      size = 5 + ((m[3] & 0x10) ? 2 : 0);
      for (int i = 0; i < strikes; i++)
        if (m[4] & (1 << i)) size += 2;
      break;
    }
    case SMSG_SOFT_DELAY:
    case SMSG_SIT:
    case SMSG_HOTKEY_DELAY:
      size = 3;
      break;
    case SMSG_HEALTH:
      size = 5;
      break;
    case SMSG_HEALTH_MAX:
      size = 9;
      break;
    case SMSG_RUNE:
    case SMSG_ITEM_USED:
    case SMSG_LOOT_DROP:
      size = 4;
      break;
    case SMSG_LEVEL_UP:
      if (avail < 2) return 0;
      size = m[1] == local_obj ? 4 : 2;
      break;
    case SMSG_APPEARANCE:
      size = 6;
      break;
    case SMSG_INVENTORY:
      if (avail < 5) return 0;
      size = 5 + m[2] + 4 * (m[1] + m[3] + m[4]);
      break;
    case SMSG_USE_ITEM_GAINED:
    case SMSG_ETC_ITEM_GAINED:
    case SMSG_LOOT_GAINED:
      size = 5;
      break;
    case SMSG_ITEM_LOST:
      size = 6;
      break;
    case SMSG_HOTKEY_LIST: {
      // A type byte per slot, followed by a u16 item id for type 1.
      size_t pos = 1;
      for (int slot = 0; slot < HOTKEY_SLOTS; slot++) {
        if (pos >= avail) return 0;
        pos += m[pos] == 1 ? 3 : 1;
      }
      size = (int)pos;
      break;
    }
    default:
      return -1;
  }
  return (size_t)size <= avail ? size : 0;
}
